// The windowed record set: the keys in list order and a few pages of rows.
// Pages of two or three rows make every move cross a page edge; each check
// compares the set with what the statement itself returns, on every backend.
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/RecordSet.h"
#include "core/db/RecordSetModel.h"
#include "core/values/Money.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace torvale;

namespace {

// Accounts 10, 20, ... with companies that repeat, balances that repeat or
// are missing, and three states.
constexpr int accountCount = 17;

void fillAccounts(Connection &c)
{
    const QStringList companies{QStringLiteral("Kilo Air"), QStringLiteral("alpha Cargo"),
                                QStringLiteral("Delta Lines"), QStringLiteral("Alpha Cargo"),
                                QStringLiteral("Echo Freight")};
    const QStringList states{QStringLiteral("TX"), QStringLiteral("CA"), QStringLiteral("NY")};
    Transaction tx(c);
    for (int i = 0; i < accountCount; ++i) {
        // Not in key order, so the table's own order is not the list's.
        const int account = ((i * 7) % accountCount + 1) * 10;
        const QVariant balance = i % 6 == 5 ? QVariant() : Money::fromCents(1000 * ((i * 5) % 7)).toVariant();
        c.exec(QStringLiteral("INSERT INTO account (account, company, balance, state, collector) "
                              "VALUES (?, ?, ?, ?, ?)"),
               {account, companies.at(i % companies.size()), balance, states.at(i % states.size()),
                i % 2 ? QStringLiteral("ABC") : QStringLiteral("XYZ")});
    }
    tx.commit();
}

const char listColumns[] = "select Account, Company, Balance, State, Collector from Account";

QString listSql(const QString &rest)
{
    return QString::fromLatin1(listColumns) + rest;
}

// The accounts the statement returns, in its order: what the set must show.
QVector<qlonglong> accountsOf(Connection &c, const QString &sql, const QVariantList &params)
{
    QVector<qlonglong> out;
    for (const QVariantList &row : c.query(sql, params).rows)
        out << row.at(0).toLongLong();
    return out;
}

// The statement with the key order a windowed set gives a list without one.
QString withKeyOrder(const QString &sql)
{
    return sql.contains(QLatin1String(" order by "), Qt::CaseInsensitive)
               ? sql
               : sql + QStringLiteral(" order by Account");
}

int keptRowsAtMost(int pageSize)
{
    return 4 * pageSize; // three pages kept besides the current row's
}

void addListRows()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<int>("pageSize");
    QTest::newRow("no order, page 2") << listSql(QString()) << QVariantList() << 2;
    QTest::newRow("by account, page 3")
        << listSql(QStringLiteral(" order by Account")) << QVariantList() << 3;
    QTest::newRow("by company, page 2")
        << listSql(QStringLiteral(" order by lower(Company), Account")) << QVariantList() << 2;
    QTest::newRow("balance descending, page 2")
        << listSql(
               QStringLiteral(" order by case when Balance is null then 1 else 0 end, Balance desc, Account"))
        << QVariantList() << 2;
    QTest::newRow("one state, page 1") << listSql(QStringLiteral(" where upper(State) = ? order by Account"))
                                       << QVariantList{QStringLiteral("TX")} << 1;
    QTest::newRow("collector by company, page 2")
        << listSql(QStringLiteral(" where upper(Collector) in (?, ?) order by Company desc, Account"))
        << QVariantList{QStringLiteral("ABC"), QStringLiteral("QQQ")} << 2;
    QTest::newRow("nothing, page 2") << listSql(QStringLiteral(" where State = 'ZZ'")) << QVariantList() << 2;
}

} // namespace

class TestRecordSetWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void walksLikeTheStatement_data() { addListRows(); }
    void walksLikeTheStatement();
    void findsForwardAndBackward_data();
    void findsForwardAndBackward();
    void bookmarksSurviveAddsAndDeletesElsewhere_data();
    void bookmarksSurviveAddsAndDeletesElsewhere();
    void changeElsewhereRereadsOnlyWhatItMust();
    void conflictAfterTheRowLeftTheWindow();
    void editingAddingDeletingAcrossPages();
    void batchKeepsChangesOutsideTheWindow();
    void gridReadsByPage();
    void statementsItCannotWindowAreReadWhole();
    void serverReadsThePageAheadInTheSameTrip();
};

void TestRecordSetWindow::walksLikeTheStatement()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    QFETCH(int, pageSize);
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fillAccounts(*c);
    const QVector<qlonglong> expected = accountsOf(*c, withKeyOrder(sql), params);

    RecordSet rs;
    rs.openWindowed(c, sql, params, LockType::Optimistic, QStringLiteral("Account"), pageSize);
    QVERIFY(rs.isWindowed());
    QCOMPARE(rs.recordCount(), int(expected.size()));
    if (expected.isEmpty()) {
        QVERIFY(rs.bof() && rs.eof());
        QVERIFY_THROWS_EXCEPTION(DbError, rs.moveLast());
        return;
    }

    // Forward, one row at a time, with the position at every step.
    QVector<qlonglong> seen;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        QCOMPARE(rs.absolutePosition(), int(seen.size()) + 1);
        seen << rs.value(QStringLiteral("Account")).toLongLong();
        QVERIFY(rs.rowsInMemory() <= keptRowsAtMost(pageSize));
    }
    QCOMPARE(seen, expected);

    // MoveLast, then back to BOF.
    seen.clear();
    for (rs.moveLast(); !rs.bof(); rs.movePrevious())
        seen.prepend(rs.value(0).toLongLong());
    QCOMPARE(seen, expected);
    QCOMPARE(rs.absolutePosition(), 0);
    QVERIFY_THROWS_EXCEPTION(DbError, rs.movePrevious());

    // Jumps far in both directions, and the other fields of the rows.
    const QueryResult rows = c->query(withKeyOrder(sql), params);
    for (int position : {int(expected.size()), 1, int(expected.size()) / 2 + 1, int(expected.size()) - 1}) {
        if (position < 1)
            continue;
        rs.setAbsolutePosition(position);
        const QVariantList &row = rows.rows.at(size_t(position - 1));
        for (int f = 0; f < rs.fieldCount(); ++f)
            QCOMPARE(rs.value(f).toString(), row.at(f).toString());
    }
    QVERIFY(rs.rowsInMemory() <= keptRowsAtMost(pageSize));

    // Requery reads the list again and starts at its first row.
    rs.moveLast();
    rs.requery();
    QCOMPARE(rs.absolutePosition(), 1);
    QCOMPARE(rs.recordCount(), int(expected.size()));
}

void TestRecordSetWindow::findsForwardAndBackward_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("from"); // position to start at, from 1
    QTest::addColumn<bool>("forward");
    QTest::newRow("company forward from the start")
        << QStringLiteral("Company") << QVariant(QStringLiteral("Echo Freight")) << 1 << true;
    QTest::newRow("company forward from the middle")
        << QStringLiteral("Company") << QVariant(QStringLiteral("Kilo Air")) << 9 << true;
    QTest::newRow("company backward from the end")
        << QStringLiteral("Company") << QVariant(QStringLiteral("Kilo Air")) << 17 << false;
    QTest::newRow("company backward from the middle")
        << QStringLiteral("Company") << QVariant(QStringLiteral("Delta Lines")) << 8 << false;
    QTest::newRow("case matters") << QStringLiteral("Company") << QVariant(QStringLiteral("ALPHA CARGO")) << 1
                                  << true;
    QTest::newRow("amount forward") << QStringLiteral("Balance") << QVariant(QStringLiteral("30")) << 4
                                    << true;
    QTest::newRow("amount backward") << QStringLiteral("Balance") << QVariant(QStringLiteral("30.00")) << 15
                                     << false;
    QTest::newRow("account forward") << QStringLiteral("Account") << QVariant(120) << 1 << true;
    QTest::newRow("account backward, behind") << QStringLiteral("Account") << QVariant(170) << 5 << false;
    QTest::newRow("account forward, behind") << QStringLiteral("Account") << QVariant(10) << 3 << true;
}

void TestRecordSetWindow::findsForwardAndBackward()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(int, from);
    QFETCH(bool, forward);
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fillAccounts(*c);
    const QString sql = listSql(QStringLiteral(" order by lower(Company), Account"));
    const QueryResult rows = c->query(sql);
    const int col = int(
        QStringList{QStringLiteral("Account"), QStringLiteral("Company"), QStringLiteral("Balance")}.indexOf(
            column));

    // What the rows of the statement say, compared the way Find compares.
    auto same = [&](const QVariant &v) {
        if (v.isNull())
            return false;
        if (column == QLatin1String("Balance"))
            return Money::fromValue(v) == Money::parse(value.toString());
        if (column == QLatin1String("Account"))
            return v.toLongLong() == value.toLongLong();
        return v.toString() == value.toString();
    };
    int expected = -1;
    for (int i = from - 1; forward ? i < int(rows.rows.size()) : i >= 0; i += forward ? 1 : -1) {
        if (same(rows.rows.at(size_t(i)).at(col))) {
            expected = i + 1;
            break;
        }
    }

    RecordSet rs;
    rs.openWindowed(c, sql, {}, LockType::Optimistic, QStringLiteral("Account"), 2);
    rs.setAbsolutePosition(from);
    const bool found =
        rs.find(column, value, Qt::CaseSensitive,
                forward ? RecordSet::SearchDirection::Forward : RecordSet::SearchDirection::Backward);
    QCOMPARE(found, expected > 0);
    if (found) {
        QCOMPARE(rs.absolutePosition(), expected);
        QVERIFY(same(rs.value(column)));
    } else {
        QVERIFY(forward ? rs.eof() : rs.bof());
    }
    QVERIFY(rs.rowsInMemory() <= keptRowsAtMost(2));
}

void TestRecordSetWindow::bookmarksSurviveAddsAndDeletesElsewhere_data()
{
    addListRows();
}

void TestRecordSetWindow::bookmarksSurviveAddsAndDeletesElsewhere()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    QFETCH(int, pageSize);
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    auto theirs = db.open();
    fillAccounts(*c);
    RecordSet rs;
    rs.openWindowed(c, sql, params, LockType::Optimistic, QStringLiteral("Account"), pageSize);
    const int count = rs.recordCount();

    // Bookmarks taken across the pages hold across other pages.
    QHash<RecordSet::Bookmark, qlonglong> marks;
    for (int position = 1; position <= count; position += 3) {
        rs.setAbsolutePosition(position);
        marks.insert(rs.bookmark(), rs.value(0).toLongLong());
    }
    const int current = count > 0 ? count / 2 + 1 : 0;
    qlonglong shown = 0;
    if (current > 0) {
        rs.setAbsolutePosition(current);
        shown = rs.value(0).toLongLong();
    }

    // Another statement adds two accounts (one that sorts first, one
    // that may or may not belong to the list) and deletes one; the shown
    // account stays shown through it all.
    theirs->exec(QStringLiteral("INSERT INTO account (account, company, balance, state, collector) "
                                "VALUES (5, 'AAA First', 99, 'TX', 'ABC')"));
    theirs->exec(QStringLiteral("INSERT INTO account (account, company, balance, state, collector) "
                                "VALUES (1000, 'Zulu Last', null, 'NV', 'XYZ')"));
    rs.keyAdded(5);
    rs.keyAdded(1000);
    const QVector<qlonglong> before = accountsOf(*c, withKeyOrder(sql), params);
    qlonglong gone = 0;
    for (qlonglong account : before) {
        if (account != shown && account != 5 && account != 1000)
            gone = account; // the last such one
    }
    if (gone != 0) {
        theirs->exec(QStringLiteral("DELETE FROM account WHERE account = ?"), {gone});
        rs.keyDeleted(gone);
        marks.remove(gone);
    }
    if (current > 0) {
        QCOMPARE(rs.value(0).toLongLong(), shown);
        QCOMPARE(rs.absolutePosition(), int(accountsOf(*c, withKeyOrder(sql), params).indexOf(shown)) + 1);
    }

    const QVector<qlonglong> expected = accountsOf(*c, withKeyOrder(sql), params);
    QCOMPARE(rs.recordCount(), int(expected.size()));
    QVector<qlonglong> seen;
    for (int position = 1; position <= rs.recordCount(); ++position) {
        rs.setAbsolutePosition(position);
        seen << rs.value(0).toLongLong();
    }
    QCOMPARE(seen, expected);
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        QVERIFY(rs.isValidBookmark(it.key()));
        rs.setBookmark(it.key());
        QCOMPARE(rs.value(0).toLongLong(), it.value());
        QCOMPARE(rs.absolutePosition(), int(expected.indexOf(it.value())) + 1);
    }
    if (gone != 0)
        QVERIFY(!rs.isValidBookmark(gone));
}

void TestRecordSetWindow::changeElsewhereRereadsOnlyWhatItMust()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fillAccounts(*c);
    const QString sql = listSql(QStringLiteral(" where upper(Collector) = ? order by Account"));
    const QVariantList params{QStringLiteral("ABC")};
    RecordSet rs;
    rs.openWindowed(c, sql, params, LockType::Optimistic, QStringLiteral("Account"), 2);
    rs.setAbsolutePosition(3);
    const qlonglong shown = rs.value(0).toLongLong();
    rs.moveFirst();
    const qlonglong first = rs.value(0).toLongLong();

    // A column the list neither filters nor orders by: the row shows the
    // new value, the list stays as it was.
    c->exec(QStringLiteral("UPDATE account SET company = 'Renamed' WHERE account = ?"), {first});
    rs.keyChanged(first, {QStringLiteral("Company")});
    QCOMPARE(rs.value(QStringLiteral("Company")).toString(), QStringLiteral("Renamed"));

    // The collector: the account leaves the list, the shown one stays shown.
    rs.setAbsolutePosition(3);
    c->exec(QStringLiteral("UPDATE account SET collector = 'XYZ' WHERE account = ?"), {first});
    rs.keyChanged(first, {QStringLiteral("Collector")});
    QCOMPARE(rs.value(0).toLongLong(), shown);
    QCOMPARE(rs.absolutePosition(), 2);
    QCOMPARE(rs.recordCount(), int(accountsOf(*c, sql, params).size()));
    QVERIFY(!rs.isValidBookmark(first));
}

void TestRecordSetWindow::conflictAfterTheRowLeftTheWindow()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto mine = db.open();
    auto theirs = db.open();
    fillAccounts(*mine);
    RecordSet rs;
    rs.openWindowed(mine, listSql(QStringLiteral(" order by Account")), {}, LockType::Optimistic,
                    QStringLiteral("Account"), 2);
    rs.moveFirst();
    // The row leaves the window (every row after it is read); meanwhile
    // someone changes it.
    for (; !rs.eof(); rs.moveNext())
        QVERIFY(!rs.value(0).isNull());
    theirs->exec(QStringLiteral("UPDATE account SET company = 'Theirs' WHERE account = 10"));
    rs.moveFirst();
    QCOMPARE(rs.value(QStringLiteral("Company")).toString(), QStringLiteral("Theirs"));
    // Changed again while it is shown: the write must not overwrite it.
    theirs->exec(QStringLiteral("UPDATE account SET company = 'Theirs again' WHERE account = 10"));
    rs.setValue(QStringLiteral("Company"), QStringLiteral("Mine"));
    try {
        rs.update();
        QFAIL("another user's change was overwritten");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(DbError::Conflict));
    }
    rs.cancelUpdate();
    QCOMPARE(mine->scalar(QStringLiteral("select company from account where account = 10")).toString(),
             QStringLiteral("Theirs again"));

    // A row removed while it was out of the window cannot be deleted or saved.
    rs.moveLast();
    const qlonglong last = rs.value(0).toLongLong();
    for (rs.moveLast(); !rs.bof(); rs.movePrevious())
        QVERIFY(!rs.value(0).isNull());
    theirs->exec(QStringLiteral("DELETE FROM account WHERE account = ?"), {last});
    rs.moveLast();
    try {
        rs.deleteRecord();
        QFAIL("deleting a removed row succeeded");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(DbError::Conflict));
        QVERIFY(e.description().contains(QLatin1String("removed")));
    }
}

void TestRecordSetWindow::editingAddingDeletingAcrossPages()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fillAccounts(*c);
    const QString sql = listSql(QStringLiteral(" order by Account"));
    RecordSet rs;
    rs.openWindowed(c, sql, {}, LockType::Optimistic, QStringLiteral("Account"), 2);

    // Leaving a changed row for a far page writes it.
    rs.setAbsolutePosition(2);
    rs.setValue(QStringLiteral("Company"), QStringLiteral("Written"));
    rs.moveLast();
    QCOMPARE(c->scalar(QStringLiteral("select company from account where account = 20")).toString(),
             QStringLiteral("Written"));

    // An added row goes to the end; cancelling goes back to the row before.
    rs.setAbsolutePosition(5);
    rs.addNew();
    QCOMPARE(rs.recordCount(), accountCount + 1);
    QCOMPARE(rs.absolutePosition(), accountCount + 1);
    rs.cancelUpdate();
    QCOMPARE(rs.absolutePosition(), 5);
    QCOMPARE(rs.recordCount(), accountCount);

    // Written, it is known by its key.
    rs.addNew();
    rs.setValue(QStringLiteral("Account"), 15);
    rs.setValue(QStringLiteral("Company"), QStringLiteral("Added"));
    rs.update();
    const RecordSet::Bookmark added = rs.bookmark();
    rs.moveFirst();
    rs.setBookmark(added);
    QCOMPARE(rs.value(QStringLiteral("Company")).toString(), QStringLiteral("Added"));
    QCOMPARE(rs.absolutePosition(), accountCount + 1);

    // Delete: the next row becomes reachable with MoveNext.
    rs.setAbsolutePosition(4);
    const qlonglong next = rs.value(0).toLongLong();
    rs.setAbsolutePosition(3);
    rs.deleteRecord();
    QCOMPARE(rs.absolutePosition(), 0);
    rs.moveNext();
    QCOMPARE(rs.value(0).toLongLong(), next);
    QCOMPARE(rs.recordCount(), accountCount);
    QCOMPARE(c->scalar(QStringLiteral("select count(*) from account")).toInt(), accountCount);
}

void TestRecordSetWindow::batchKeepsChangesOutsideTheWindow()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto mine = db.open();
    auto theirs = db.open();
    fillAccounts(*mine);
    RecordSet rs;
    rs.openWindowed(mine, listSql(QStringLiteral(" order by Account")), {}, LockType::BatchOptimistic,
                    QStringLiteral("Account"), 2);
    rs.moveFirst();
    rs.setValue(QStringLiteral("Company"), QStringLiteral("Batch 10"));
    rs.setAbsolutePosition(9);
    rs.setValue(QStringLiteral("Company"), QStringLiteral("Batch 90"));
    rs.moveLast();
    rs.setAbsolutePosition(5);
    QCOMPARE(rs.pendingCount(), 2);
    // The changes outlive their pages.
    rs.moveFirst();
    QCOMPARE(rs.value(QStringLiteral("Company")).toString(), QStringLiteral("Batch 10"));
    rs.moveLast();

    // Someone changes the first row meanwhile: the batch is refused whole.
    theirs->exec(QStringLiteral("UPDATE account SET company = 'Theirs' WHERE account = 10"));
    try {
        rs.updateBatch();
        QFAIL("the batch overwrote another user's change");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(DbError::Conflict));
    }
    QCOMPARE(rs.pendingCount(), 2);
    QCOMPARE(mine->scalar(QStringLiteral("select count(*) from account where company like 'Batch%'")).toInt(),
             0);

    // Without the conflicting change it goes through.
    rs.moveFirst();
    rs.cancelUpdate();
    rs.cancelBatch();
    QCOMPARE(rs.pendingCount(), 0);
    rs.setAbsolutePosition(9);
    rs.setValue(QStringLiteral("Company"), QStringLiteral("Batch 90"));
    rs.moveFirst();
    rs.deleteRecord();
    rs.moveLast();
    rs.updateBatch();
    QCOMPARE(mine->scalar(QStringLiteral("select company from account where account = 90")).toString(),
             QStringLiteral("Batch 90"));
    QCOMPARE(mine->scalar(QStringLiteral("select count(*) from account")).toInt(), accountCount - 1);
}

void TestRecordSetWindow::gridReadsByPage()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fillAccounts(*c);
    const QString sql = listSql(QStringLiteral(" order by lower(Company), Account"));
    RecordSet rs;
    rs.openWindowed(c, sql, {}, LockType::Optimistic, QStringLiteral("Account"), 3);
    RecordSetModel model;
    model.setRecordSet(&rs);
    const QueryResult rows = c->query(sql);
    QCOMPARE(model.rowCount(), int(rows.rows.size()));
    QCOMPARE(model.columnCount(), 5);
    // From the bottom up, as a grid scrolled to its end paints.
    for (int r = model.rowCount() - 1; r >= 0; --r) {
        for (int f = 0; f < model.columnCount(); ++f)
            QCOMPARE(model.data(model.index(r, f), Qt::EditRole).toString(),
                     rows.rows.at(size_t(r)).at(f).toString());
    }
    QVERIFY(rs.rowsInMemory() <= keptRowsAtMost(3));
    QVERIFY(model.setData(model.index(10, 1), QStringLiteral("edited in grid")));
    QCOMPARE(rs.absolutePosition(), 11);
    rs.moveFirst();
    QCOMPARE(
        c->scalar(QStringLiteral("select count(*) from account where company = 'edited in grid'")).toInt(),
        1);
}

void TestRecordSetWindow::statementsItCannotWindowAreReadWhole()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fillAccounts(*c);
    const QStringList whole{
        QStringLiteral("select Collector, count(*) as n from Account group by Collector"),
        QStringLiteral("select a.Account, n.Note from Account a join Notes n on n.Account = a.Account"),
        QStringLiteral("select distinct State from Account"),
    };
    for (const QString &sql : whole) {
        RecordSet rs;
        rs.openWindowed(c, sql, {}, LockType::ReadOnly, QStringLiteral("Account"), 2);
        QVERIFY2(!rs.isWindowed(), qPrintable(sql));
        QCOMPARE(rs.recordCount(), int(c->query(sql).rows.size()));
    }
    // A set without a table to fetch by key from is read whole too.
    RecordSet rs;
    rs.openWindowed(c, listSql(QString()), {}, LockType::ReadOnly, QString(), 2);
    QVERIFY(!rs.isWindowed());
    QCOMPARE(rs.recordCount(), accountCount);
}

void TestRecordSetWindow::serverReadsThePageAheadInTheSameTrip()
{
    // On a server the page after the one asked for, in the direction of
    // travel, comes in the same round trip: its rows are what the database
    // held then, which a change made elsewhere afterwards shows. SQLite
    // reads in-process and reads nothing ahead.
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fillAccounts(*c);
    auto other = db.open();
    const bool server = c->provider() == Provider::Postgres;
    auto changeElsewhere = [&other](int account) {
        other->exec(QStringLiteral("UPDATE Account SET Company = 'Changed' WHERE Account = ?"), {account});
    };
    RecordSet rs;
    rs.openWindowed(c, listSql(QStringLiteral(" order by Account")), {}, LockType::Optimistic,
                    QStringLiteral("Account"), 2);

    // A jump to row 5 reads rows 5-6, and rows 7-8 with them.
    rs.setAbsolutePosition(5);
    QCOMPARE(rs.value(0).toLongLong(), 50);
    QCOMPARE(rs.rowsInMemory(), server ? 6 : 4);
    changeElsewhere(70);
    rs.setAbsolutePosition(7);
    QCOMPARE(rs.value(0).toLongLong(), 70);
    QCOMPARE(rs.value(1).toString() == QLatin1String("Changed"), !server);

    // At the end of the list the page ahead is the one before.
    rs.moveLast();
    QCOMPARE(rs.value(0).toLongLong(), 170);
    changeElsewhere(150);
    rs.movePrevious();
    rs.movePrevious();
    QCOMPARE(rs.value(0).toLongLong(), 150);
    QCOMPARE(rs.value(1).toString() == QLatin1String("Changed"), !server);
    QVERIFY(rs.rowsInMemory() <= keptRowsAtMost(2));

    // Walking back from there goes on backwards: row 14 reads rows 13-14,
    // and rows 11-12 with them.
    rs.movePrevious();
    QCOMPARE(rs.value(0).toLongLong(), 140);
    changeElsewhere(110);
    rs.movePrevious();
    rs.movePrevious();
    rs.movePrevious();
    QCOMPARE(rs.value(0).toLongLong(), 110);
    QCOMPARE(rs.value(1).toString() == QLatin1String("Changed"), !server);

    // Inside a transaction a server answers each query alone: nothing is read ahead.
    if (server) {
        Transaction t(*c);
        rs.setAbsolutePosition(1);
        changeElsewhere(30);
        rs.setAbsolutePosition(3);
        QCOMPARE(rs.value(1).toString(), QStringLiteral("Changed"));
    }
}

QTEST_GUILESS_MAIN(TestRecordSetWindow)
#include "tst_recordsetwindow.moc"
