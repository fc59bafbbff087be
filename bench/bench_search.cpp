// How long the account search takes in a list of 100,000 accounts.
//
//   torvale-admin demo --size large --data /tmp/torvale-large
//   bench_search --data /tmp/torvale-large [--repeat 7]
//   bench_search [--accounts 100000] [--repeat 7]   (fills a database of its own)
//
// Opens the account screen's full list into a record set, as the screen
// does, then times each search kind over it (the median of the repeats).
// The main figure is the company search that finds the last account of the
// list: the last row whose company no earlier row shares, so the search has
// to walk the whole list.

// The search is QtCore code of the accounts library; it is built in here so
// the benchmark links the data layer only.
#include "../src/accounts/SearchList.cpp"
#include "core/platform/Clock.h"

#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "core/db/RecordSet.h"
#include "core/db/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace torvale;

namespace {

using Clock = std::chrono::steady_clock;

// The search cases below read Company, Account, Phone, ADDRESS1 and ADDRESS2 by name through
// fieldIndex, so those columns must stay in this select.
const char kAccountList[] =
    "select COM,Account,Company,ADDRESS1, ADDRESS2, CITY, STATE, ZIP, Phone, Fax, "
    "Status,Balance, Notes,start,WatchStatus,WatchReason,Collector,HVNotes,Email,Contact,"
    "LastWorked from Account";
const char kUsage[] = "usage: bench_search [--data DIR] [--accounts N] [--repeat N]";

// Used for bad arguments and for a search that returns an unexpected row, so a wrong result ends
// the run with status 1 instead of printing a time.
[[noreturn]] void die(const std::string &text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    std::exit(1);
}

// The steady clock is used so that changes to the wall clock cannot shift a measured interval.
double millisecondsOf(const std::function<void()> &work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy and sorts it; for an even count it returns the upper middle, e.g. {3,1,4,2} sorts
// to 1,2,3,4 and gives index 2, value 3. The vector must not be empty, which repeat >= 1 ensures.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A database of `count` accounts whose companies repeat every 997 rows, the
// last one's excepted.
void fill(Connection &conn, int count)
{
    Schema::init(conn);
    // All inserts run in one transaction, committed after the loop.
    Transaction tx(conn);
    for (int i = 1; i <= count; ++i) {
        // Rows i and i+997 share a company, e.g. rows 1 and 998 are both "Company 1 Air Freight".
        // The last row alone is "Last Cargo Company", so lastUniqueCompanyRow returns the last
        // row.
        const QString company = i == count ? QStringLiteral("Last Cargo Company")
                                           : QStringLiteral("Company %1 Air Freight").arg(i % 997);
        conn.exec(QStringLiteral("INSERT INTO account (account, company, address1, address2, phone, email) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"),
                  {i, company, QStringLiteral("%1 Runway Road").arg(i), QStringLiteral("Suite %1").arg(i),
                   QStringLiteral("(713) 555-%1").arg(i % 10000, 4, 10, QLatin1Char('0')),
                   QStringLiteral("ap%1@example.test").arg(i)});
    }
    tx.commit();
}

// The last row whose company no earlier row has.
int lastUniqueCompanyRow(const RecordSet &list)
{
    // Companies are counted by trimmed, lowercased text, so names differing only in case or outer
    // spaces count as shared. The backward walk then returns the highest row counted once, or -1
    // when every company repeats.
    const int field = list.fieldIndex(QStringLiteral("Company"));
    QHash<QString, int> seen;
    for (int row = 0; row < list.recordCount(); ++row)
        seen[list.valueAt(row, field).toString().trimmed().toLower()] += 1;
    for (int row = list.recordCount() - 1; row >= 0; --row) {
        if (seen.value(list.valueAt(row, field).toString().trimmed().toLower()) == 1)
            return row;
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    torvale::pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    QString folder;
    int accountCount = 100000;
    int repeat = 7;
    const QStringList args = QCoreApplication::arguments();
    // Each flag takes the next argument as its value. An unknown argument, or a flag with nothing
    // after it, stops with the usage text. toInt gives 0 for non-numbers, which std::max raises to
    // 1.
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--data") && hasValue)
            folder = args.at(++i);
        else if (a == QLatin1String("--accounts") && hasValue)
            accountCount = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--repeat") && hasValue)
            repeat = std::max(1, args.at(++i).toInt());
        else
            die(kUsage);
    }

    try {
        QTemporaryDir scratch;
        // scratch is declared before conn, so conn is destroyed first and the connection closes
        // before the temporary folder is removed.
        std::shared_ptr<Connection> conn;
        if (folder.isEmpty()) {
            if (!scratch.isValid())
                die("cannot make a temporary folder");
            std::printf("Filling a database of %d accounts...\n", accountCount);
            conn = Connection::open(ConnectionString::forDataFolder(scratch.path()),
                                    Connection::OpenMode::Create);
            fill(*conn, accountCount);
        } else {
            const QString connStr = ConnectionString::forDataFolder(folder);
            // A missing database file stops the run with the usage text instead of opening the
            // connection.
            if (!QFileInfo(ConnectionString::parse(connStr).dataSource()).isFile())
                die("no database in " + folder.toStdString() + "\n" + kUsage);
            conn = Connection::open(connStr);
        }

        RecordSet list;
        // Opening the list is timed once, not repeated.
        const double openMs = millisecondsOf([&] {
            list.open(conn, QString::fromLatin1(kAccountList), {}, LockType::Optimistic,
                      QStringLiteral("Account"));
        });
        const int rows = list.recordCount();
        if (rows == 0)
            die("the database holds no accounts");
        const int target = lastUniqueCompanyRow(list);
        if (target < 0)
            die("every company of the list is shared");
        auto text = [&](int row, const char *field) {
            return list.valueAt(row, list.fieldIndex(QString::fromLatin1(field))).toString();
        };
        const int last = rows - 1;

        struct Case
        {
            const char *name;
            QStringList fields;
            QString value;
            SearchList::Compare how;
            // A 0-based row, compared with what findRow returns.
            int expected; // -1: not found
        };
        using C = SearchList::Compare;
        // The run dies unless the uppercased company is found at target by C::Text, and the
        // account number with "000" in front is found at the last row by C::Number.
        const std::vector<Case> cases{
            {"company, the last account",
             {QStringLiteral("Company")},
             text(target, "Company").toUpper(),
             C::Text,
             target},
            {"company, not found",
             {QStringLiteral("Company")},
             QStringLiteral("No Such Company's 100%"),
             C::Text,
             -1},
            {"account number, the last",
             {QStringLiteral("Account")},
             QStringLiteral("000") + text(last, "Account"),
             C::Number,
             last},
            {"phone, not found", {QStringLiteral("Phone")}, QStringLiteral("(000) 000-0000"), C::Exact, -1},
            {"street, not found (2 lines)",
             {QStringLiteral("ADDRESS1"), QStringLiteral("ADDRESS2")},
             QStringLiteral("No Such Street 1"),
             C::Text,
             -1},
        };

        std::printf("%d accounts; the list opened in %.1f ms\n", rows, openMs);
        std::printf("%-28s %10s %10s\n", "search", "row found", "median ms");
        for (const Case &c : cases) {
            std::vector<double> times;
            int found = -1;
            for (int r = 0; r < repeat; ++r) {
                times.push_back(millisecondsOf([&] {
                    // found is reset on each repeat. The fields are tried in order and the first
                    // hit ends the loop, so the street case searches both ADDRESS1 and ADDRESS2
                    // before reporting -1.
                    found = -1;
                    for (const QString &field : c.fields) {
                        found = SearchList::findRow(list, field, c.value, c.how);
                        if (found >= 0)
                            break;
                    }
                    // Moving to the result, 1-based, or back to the first record on a miss, is
                    // included in the timed work.
                    if (found >= 0)
                        list.setAbsolutePosition(found + 1);
                    else
                        list.moveFirst();
                }));
            }
            if (found != c.expected)
                die(std::string("unexpected result for ") + c.name);
            // The printed row is 1-based; a miss prints 0.
            std::printf("%-28s %10d %10.2f\n", c.name, found + 1, median(times));
        }
        // target differs from last only when the list's final company also appears earlier, e.g.
        // in a database given with --data.
        if (target != last)
            std::printf("(the last account shares its company with an earlier one; row %d is the last with a "
                        "company of its own)\n",
                        target + 1);
    } catch (const DbError &e) {
        die(e.description().toStdString());
    }
    return 0;
}
