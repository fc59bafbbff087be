// How long closing a batch of 10,000 payments takes.
//
//   bench_remit [--rows 10000] [--repeat 5] [--pg CONNECTION-STRING]
//
// Fills the payment work table of a database of its own (SQLite in a
// temporary folder; with --pg, the PostgreSQL database named, which must be a
// throwaway one whose work table is empty), then times, as medians:
//  - Print Report: the work table read through the program and its four files
//    written (records checked, GO.DAT read back, every file replaced whole),
//    beside the same bytes written from one raw query through the engine's C
//    library (SQLite's C interface, libpq) with plain stdio writes, once
//    truncating each file in place and once writing each beside, syncing it
//    and renaming it over the old one (the program's contract: a file is
//    replaced whole or not at all, and QSaveFile syncs it before the rename);
//    the three take turns at going first;
//  - New Batch: the batch's rows appended to the undo file and synced, the
//    copy into the archive table and the deletion in one transaction, and
//    the batch's closing line appended and synced after it, beside the same
//    two statements in one transaction through the C library.
// It prints each time and the ratio program / raw, and checks that both
// wrote the same bytes. The files go to a temporary folder under TMPDIR: its
// file system's cost of replacing files weighs on every side.
//
// Freed memory stays with the process (no trimming of the heap), so that no
// side pays the page faults of memory another side just gave back.

// The file builders and the store are QtCore code of the payments library;
// they are built in here so the benchmark links the data layer only.
#include "../src/payments/PaymentCodes.cpp"
#include "../src/payments/RemitFiles.cpp"
#include "../src/payments/RemitStore.cpp"
#include "../src/payments/UndoFile.cpp"

#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "core/db/Schema.h"
#include "core/platform/Clock.h"

#include "BenchTiming.h"

#include "BenchLibpq.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace torvale;
using bench::die;
using bench::median;
using bench::millisecondsOf;

namespace {

const char kUsage[] = "usage: bench_remit [--rows N] [--repeat N] [--pg CONNECTION-STRING]";

// The raw side: the engine's C library, one query, values as text.
class Raw
{
public:
    virtual ~Raw() = default;
    // AirBill, Airline, Origin, Payment of every work-table row in the order the program reads them.
    virtual std::vector<std::vector<std::string>> rows() = 0;
    virtual void exec(const char *sql) = 0;
};

class RawSqlite final : public Raw
{
public:
    explicit RawSqlite(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            die("cannot open " + path.toStdString());
    }
    ~RawSqlite() override { sqlite3_close(m_db); }
    std::vector<std::vector<std::string>> rows() override
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db,
                               "SELECT AirBill, Airline, Origin, Payment FROM apaytarvin ORDER BY rowid", -1,
                               &st, nullptr) != SQLITE_OK)
            die(sqlite3_errmsg(m_db));
        std::vector<std::vector<std::string>> out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> r(4);
            for (int c = 0; c < 4; ++c) {
                const unsigned char *t = sqlite3_column_text(st, c);
                r[size_t(c)] = t ? reinterpret_cast<const char *>(t) : "";
            }
            out.push_back(std::move(r));
        }
        sqlite3_finalize(st);
        return out;
    }
    void exec(const char *sql) override
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK)
            die(error ? error : "sqlite3_exec failed");
    }

private:
    sqlite3 *m_db = nullptr;
};

class RawPg final : public Raw
{
public:
    explicit RawPg(const QString &connectionString) { m_conn = bench::connectLibpq(connectionString); }
    ~RawPg() override { PQfinish(m_conn); }
    std::vector<std::vector<std::string>> rows() override
    {
        PGresult *r = PQexec(m_conn, "SELECT AirBill, Airline, Origin, Payment FROM apaytarvin");
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            die(PQerrorMessage(m_conn));
        std::vector<std::vector<std::string>> out;
        const int n = PQntuples(r);
        out.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            out.push_back(
                {PQgetvalue(r, i, 0), PQgetvalue(r, i, 1), PQgetvalue(r, i, 2), PQgetvalue(r, i, 3)});
        PQclear(r);
        return out;
    }
    void exec(const char *sql) override
    {
        PGresult *r = PQexec(m_conn, sql);
        const ExecStatusType s = PQresultStatus(r);
        PQclear(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
            die(PQerrorMessage(m_conn));
    }

private:
    PGconn *m_conn = nullptr;
};

// Whole cents of a stored decimal text ("12.5", "12.5000"), half away from zero.
long long centsOf(const std::string &text)
{
    long long whole = 0, frac = 0;
    int digits = 0;
    bool negative = false, point = false;
    int third = 0;
    for (char ch : text) {
        if (ch == '-')
            negative = true;
        else if (ch == '.')
            point = true;
        else if (ch >= '0' && ch <= '9') {
            if (!point)
                whole = whole * 10 + (ch - '0');
            else if (digits < 2) {
                frac = frac * 10 + (ch - '0');
                ++digits;
            } else if (digits == 2) {
                third = ch - '0';
                ++digits;
            }
        }
    }
    while (digits < 2) {
        frac *= 10;
        ++digits;
    }
    long long cents = whole * 100 + frac + (third >= 5 ? 1 : 0);
    return negative ? -cents : cents;
}

std::string padRight(std::string s, size_t width)
{
    if (s.size() < width)
        s.append(width - s.size(), ' ');
    return s;
}

std::string dollarsWithSign(long long cents)
{
    // "$1,234.56" for positive amounts, as en_US writes them.
    std::string whole = std::to_string(cents / 100);
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(size_t(i), ",");
    char tail[8];
    std::snprintf(tail, sizeof tail, ".%02lld", cents % 100);
    return "$" + whole + tail;
}

std::string plain(long long cents)
{
    std::string s = std::to_string(cents / 100);
    const long long c = cents % 100;
    if (c != 0) {
        char tail[8];
        std::snprintf(tail, sizeof tail, c % 10 == 0 ? ".%lld" : ".%02lld", c % 10 == 0 ? c / 10 : c);
        s += tail;
    }
    return s;
}

// Writes a file in place, or beside it, synced and renamed over it (as
// QSaveFile, under the program's files, does).
void writeFile(const std::string &path, const std::string &bytes, bool beside)
{
    const std::string target = beside ? path + ".new" : path;
    FILE *f = std::fopen(target.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fflush(f) != 0 ||
        (beside && ::fdatasync(fileno(f)) != 0) || std::fclose(f) != 0)
        die("cannot write " + target);
    if (beside && std::rename(target.c_str(), path.c_str()) != 0)
        die("cannot rename " + target);
}

// The four files from one raw query, for positive amounts of valid rows.
void rawPrintReport(Raw &raw, const std::string &folder, const QDate &today, bool beside)
{
    const std::string xs(49, 'X');
    std::string go, report;
    long long total = 0;
    report = "Remit Report\r\n\r\n" + today.toString(QStringLiteral("MM-dd-yyyy")).toStdString() +
             "\r\n\r\nAIRBILL    PAYMENT\r\n" + std::string(80, '-') + "\r\n";
    for (const std::vector<std::string> &r : raw.rows()) {
        const long long cents = centsOf(r[3]);
        total += cents;
        const std::string amount =
            cents % 100 == 0 ? std::to_string(cents / 100) + "00" : std::to_string(cents);
        go += "C 000   " + r[1] + r[2] + r[0] + "X" + padRight(amount, 8) + xs + "\r\n";
        const std::string money = dollarsWithSign(cents);
        report += r[0] + " " + std::string(money.size() < 10 ? 10 - money.size() : 0, ' ') + money + "\r\n";
    }
    char day[4];
    std::snprintf(day, sizeof day, "%03d", today.dayOfYear());
    const std::string header =
        std::string("B ") + day + "055000   00000000 " + padRight(std::to_string(total), 8) + xs + "\r\n";
    report += std::string(80, '-') + "\r\n" + std::string(22, ' ') + " " + plain(total) + " \r\n";
    writeFile(folder + "/GO.DAT", go, beside);
    writeFile(folder + "/HEADER.TXT", header, beside);
    writeFile(folder + "/Done.dat", header + go, beside);
    writeFile(folder + "/REPORT.DAT", report, beside);
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Amounts of $1 to $19: the header holds a batch total below $1,000,000.
void fill(Connection &db, int rows)
{
    Transaction t(db);
    const QString insert = QStringLiteral("INSERT INTO APAYTARVIN (Account, Invoice, Airline, Origin, "
                                          "Destination, AirBill, Payment, Company, Page) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    static const char *const origins[] = {"ORD", "JFK", "SEA", "DFW", "ATL", "MIA", "LAX"};
    for (int i = 0; i < rows; ++i) {
        const Money amount = Money::fromCents(100 + qint64(i) * 37 % 1800);
        db.exec(insert, {QString::number(1000 + i % 700),
                         QStringLiteral("%1").arg(i / 4, 6, 10, QLatin1Char('0')), QStringLiteral("001"),
                         QString::fromLatin1(origins[i % 7]), QString::fromLatin1(origins[(i + 3) % 7]),
                         QStringLiteral("%1").arg(10000000 + i * 7, 8, 10, QLatin1Char('0')),
                         amount.toVariant(), QStringLiteral("Freight Customer %1").arg(i % 700), i / 25});
    }
    t.commit();
}

void run(const char *engine, Connection &db, Raw &raw, int rows, int repeat)
{
    if (!RemitStore::isEmpty(db))
        die(std::string(engine) + ": the work table is not empty; use a throwaway database");
    fill(db, rows);
    const QDate today(2026, 12, 15);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    QTemporaryDir programFolder, rawFolder, rawBesideFolder;

    std::vector<double> program, direct, directBeside;
    const std::function<void()> sides[] = {
        [&] {
            program.push_back(millisecondsOf([&] {
                const RemitFiles::WriteOutcome out = RemitFiles::writeRemitFiles(
                    programFolder.path(), RemitStore::transmissionRecords(db), today, us);
                if (!out.ok())
                    die(out.error.toStdString());
            }));
        },
        [&] {
            direct.push_back(
                millisecondsOf([&] { rawPrintReport(raw, rawFolder.path().toStdString(), today, false); }));
        },
        [&] {
            directBeside.push_back(millisecondsOf(
                [&] { rawPrintReport(raw, rawBesideFolder.path().toStdString(), today, true); }));
        }};
    for (int r = 0; r < repeat; ++r)
        for (int s = 0; s < 3; ++s)
            sides[(r + s) % 3]();
    bool same = true;
    for (const char *name : {"GO.DAT", "HEADER.TXT", "Done.dat", "REPORT.DAT"}) {
        const QString file = QString::fromLatin1(name);
        const QByteArray bytes = bytesOf(QDir(programFolder.path()).filePath(file));
        same = same && bytes == bytesOf(QDir(rawFolder.path()).filePath(file)) &&
               bytes == bytesOf(QDir(rawBesideFolder.path()).filePath(file));
    }
    std::printf("%-10s Print Report, %d rows: program %8.1f ms, raw %8.1f ms, ratio %.2f (target <= 2), "
                "same bytes: %s\n",
                engine, rows, median(program), median(direct), median(program) / median(direct),
                same ? "yes" : "NO");
    std::printf("%-10s   raw files written beside, synced and renamed: raw %8.1f ms, ratio %.2f\n", engine,
                median(directBeside), median(program) / median(directBeside));

    std::vector<double> close, closeRaw;
    for (int r = 0; r < repeat; ++r) {
        const QString name = QStringLiteral("bench-%1").arg(r);
        close.push_back(millisecondsOf([&] {
            // The records the report printed, then the close, which compares
            // them and writes the batch's rows to the undo file inside its
            // lock, and its closing line after the commit.
            const QByteArray printed = RemitStore::transmissionRecords(db).bytes();
            const QString undoPath = QDir(programFolder.path()).filePath(QStringLiteral("undo.bak"));
            QVector<RemitRow> closed;
            const auto writeUndo = [&](const QVector<RemitRow> &workRows) {
                QString error = UndoFile::rowsProblem(workRows);
                if (error.isEmpty())
                    UndoFile::append(undoPath, UndoFile::openingLines(name, workRows), &error);
                closed = workRows;
                return error;
            };
            QString error;
            if (RemitStore::closeBatch(db, name, printed, writeUndo, &error) !=
                RemitStore::CloseOutcome::Closed)
                die("the batch was not closed " + error.toStdString());
            if (!UndoFile::append(undoPath,
                                  {UndoFile::closingLine(name, closed.size(),
                                                         UndoFile::totalOf(closed).value_or(Money()))},
                                  &error))
                die("the undo file was not written " + error.toStdString());
        }));
        db.exec(db.dialect().dropTableIfExists(db.dialect().ident(name)));
        fill(db, rows);
        const std::string rawName = "\"raw-" + std::to_string(r) + "\"";
        closeRaw.push_back(millisecondsOf([&] {
            raw.exec("BEGIN");
            raw.exec(("CREATE TABLE " + rawName + " AS SELECT * FROM apaytarvin").c_str());
            raw.exec("DELETE FROM apaytarvin");
            raw.exec("COMMIT");
        }));
        raw.exec(("DROP TABLE " + rawName).c_str());
        if (r + 1 < repeat)
            fill(db, rows);
    }
    std::printf("%-10s New Batch, %d rows:    program %8.1f ms, raw %8.1f ms, ratio %.2f "
                "(the program also appends and syncs the undo file, twice)\n",
                engine, rows, median(close), median(closeRaw), median(close) / median(closeRaw));
}

} // namespace

int main(int argc, char *argv[])
{
    // Freed memory stays with the process: see the top of this file.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
    torvale::pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    int rows = 10000;
    int repeat = 5;
    QString pg;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--rows") && hasValue)
            rows = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--repeat") && hasValue)
            repeat = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--pg") && hasValue)
            pg = args.at(++i);
        else
            die(kUsage);
    }
    try {
        QTemporaryDir scratch;
        if (!scratch.isValid())
            die("cannot make a temporary folder");
        {
            auto db = Connection::open(ConnectionString::forDataFolder(scratch.path()),
                                       Connection::OpenMode::Create);
            Schema::init(*db);
            RawSqlite raw(ConnectionString::parse(db->connectionString()).dataSource());
            run("SQLite", *db, raw, rows, repeat);
        }
        if (!pg.isEmpty()) {
            auto db = Connection::open(pg);
            Schema::init(*db);
            RawPg raw(pg);
            run("PostgreSQL", *db, raw, rows, repeat);
        }
    } catch (const DbError &e) {
        die(e.description().toStdString());
    }
    return 0;
}
