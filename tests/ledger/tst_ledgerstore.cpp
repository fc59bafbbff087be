// The ledger book's statements on both engines: the searches by check
// number, date, both, account number (through GreenBookSH) and amount; the
// cash receipts of a range; updates and deletes of identical entries
// together, and of entries that are gone.
#include "LedgerFixture.h"

#include "core/db/DbError.h"
#include "ledger/LedgerStore.h"

#include <QTest>

using namespace torvale;

namespace {

// The check numbers of the entries, in their order.
QStringList checkNos(const std::vector<LedgerStore::Entry> &entries)
{
    // Column 3 is the check number (see entriesHaveTheTenColumns); the entries' order is kept, so
    // cashReceipts can compare the printed order directly.
    QStringList out;
    for (const LedgerStore::Entry &e : entries)
        out << e.value(3).toString();
    return out;
}

// Taken by value so the caller's list is not touched; the searches promise no order, so their
// results are compared sorted.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Each slot runs once for every row that TestDatabase::addBackendRows adds to the global data, so
// every statement is checked on each engine.
class TestLedgerStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void entriesHaveTheTenColumns();
    void searches_data();
    void searches();
    void amountSearch_data();
    void amountSearch();
    void cashReceipts_data();
    void cashReceipts();
    void initials();
    void identicalEntriesChangeTogether();
    void identicalEntriesAreDeletedTogether();
    void goneEntryChangesNothing();
    void updateWritesEveryFieldOfTheKeyAsRead();
    void checkNumbersStoredAndSoughtTrimmed();
    void sameCheck();
};

// Reads one entry and pins down the column layout every other test relies on: 0 date received, 1
// account number, 2 account name, 3 check number, 4 amount, 5 and 7 the two initials, 6 the
// process date as text, 8 batch number, 9 split flag.
void TestLedgerStore::entriesHaveTheTenColumns()
{
    TORVALE_LEDGER_FIXTURE(true);
    const auto rows = LedgerStore::findByCheckNo(*f.open(), QStringLiteral("9009"));
    QCOMPARE(rows.size(), std::size_t(1));
    const LedgerStore::Entry &e = rows.front();
    QCOMPARE(e.size(), 10);
    QCOMPARE(e.at(0).toDate(), QDate(2026, 12, 3));
    QCOMPARE(e.at(1).toString(), QStringLiteral("1000005"));
    QCOMPARE(e.at(2).toString(), QStringLiteral("Echo Express"));
    // 150000 cents is 1500.00; the amount is compared in cents, so no floating-point rounding
    // enters the check.
    QCOMPARE(Money::fromValue(e.at(4))->cents(), 150000LL);
    QCOMPARE(e.at(5).toString(), QStringLiteral("LM"));
    QCOMPARE(e.at(6).toString(), QStringLiteral("12/04/26"));
    // An entry with no initial comes back as a null value, not as an empty string.
    QVERIFY(e.at(7).isNull());
}

void TestLedgerStore::searches_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("found"); // check numbers, sorted
    QTest::newRow("number on any day") << "number"
                                       << "5001" << QDate() << QStringList{"5001", "5001"};
    QTest::newRow("number not there") << "number"
                                      << "404" << QDate() << QStringList{};
    // The check number is matched as text: "05001" does not find the stored "5001", although both
    // read as the same number.
    QTest::newRow("number is text, not a number") << "number"
                                                  << "05001" << QDate() << QStringList{};
    // December 2 holds one 5001 and the two identical 7007 entries, so three rows come back.
    QTest::newRow("every check of a day") << "date"
                                          << "" << QDate(2026, 12, 2) << QStringList{"5001", "7007", "7007"};
    QTest::newRow("a day without checks") << "date"
                                          << "" << QDate(2026, 12, 5) << QStringList{};
    QTest::newRow("number and day") << "both"
                                    << "5001" << QDate(2026, 12, 2) << QStringList{"5001"};
    QTest::newRow("number on another day") << "both"
                                           << "5002" << QDate(2026, 12, 2) << QStringList{};
    // Account 1000001 holds 5001 (December 1) and 5003 (December 4); the other 5001 belongs to
    // another account.
    QTest::newRow("account, every day") << "account"
                                        << "1000001" << QDate() << QStringList{"5001", "5003"};
    QTest::newRow("account without checks") << "account"
                                            << "42" << QDate() << QStringList{};
}

void TestLedgerStore::searches()
{
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QFETCH(QStringList, found);
    TORVALE_LEDGER_FIXTURE(true);
    auto c = f.open();
    std::vector<LedgerStore::Entry> rows;
    // Any kind other than number, date or both falls through to the account search.
    if (kind == QLatin1String("number"))
        rows = LedgerStore::findByCheckNo(*c, typed);
    else if (kind == QLatin1String("date"))
        rows = LedgerStore::findByDateReceived(*c, date);
    else if (kind == QLatin1String("both"))
        rows = LedgerStore::findByCheckNoAndDate(*c, typed, date);
    else
        rows = LedgerStore::findByAccountNumber(*c, typed);
    QCOMPARE(sorted(checkNos(rows)), found);
}

void TestLedgerStore::amountSearch_data()
{
    QTest::addColumn<qlonglong>("cents");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("100.10") << 10010LL << QStringList{"5001", "5001"};
    QTest::newRow("75") << 7500LL << QStringList{"5002"};
    QTest::newRow("1500") << 150000LL << QStringList{"9009"};
    // One cent off finds nothing, so the amount is matched exactly, not rounded.
    QTest::newRow("a cent more") << 10011LL << QStringList{};
    // Same digits in another order: 100.01 is 10001 cents, not 10010.
    QTest::newRow("100.01 is not 100.10") << 10001LL << QStringList{};
}

void TestLedgerStore::amountSearch()
{
    QFETCH(qlonglong, cents);
    QFETCH(QStringList, found);
    TORVALE_LEDGER_FIXTURE(true);
    QCOMPARE(sorted(checkNos(LedgerStore::findByAmount(*f.open(), Money::fromCents(cents)))), found);
}

void TestLedgerStore::cashReceipts_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QStringList>("found"); // in the order printed
    // Both ends of the range are included: the December 2 and December 3 entries, but not the ones
    // of December 1 or 4.
    QTest::newRow("both ends included")
        << QDate(2026, 12, 2) << QDate(2026, 12, 3) << QStringList{"5001", "7007", "7007", "9009"};
    QTest::newRow("one day") << QDate(2026, 12, 4) << QDate(2026, 12, 4) << QStringList{"5003"};
    // Ordered by date received: 5001 and 5002 of December 1, then 5001, 7007, 7007 of December 2,
    // 9009 of December 3, 5003 of December 4.
    QTest::newRow("all, by date") << QDate(2026, 11, 1) << QDate(2026, 12, 31)
                                  << QStringList{"5001", "5002", "5001", "7007", "7007", "9009", "5003"};
    QTest::newRow("no checks") << QDate(2026, 12, 5) << QDate(2026, 12, 31) << QStringList{};
    // A first day after the last gives no rows; the range is not swapped.
    QTest::newRow("reversed range") << QDate(2026, 12, 3) << QDate(2026, 12, 1) << QStringList{};
}

void TestLedgerStore::cashReceipts()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QStringList, found);
    TORVALE_LEDGER_FIXTURE(true);
    const auto rows = LedgerStore::cashReceipts(*f.open(), first, last);
    // Compared unsorted, since the report prints in this order; the loop below also checks that
    // dates never go backwards.
    QCOMPARE(checkNos(rows), found);
    for (std::size_t i = 1; i < rows.size(); ++i)
        QVERIFY(rows[i - 1].at(0).toDate() <= rows[i].at(0).toDate());
}

void TestLedgerStore::initials()
{
    TORVALE_LEDGER_FIXTURE(true);
    auto c = f.open();
    // Gives 9009 a processing initial, so processInitials has exactly one value to return.
    c->exec(QStringLiteral("UPDATE greenbook SET pinitial = 'PR' WHERE checkno = '9009'"));
    QStringList ledger = LedgerStore::ledgerInitials(*c);
    ledger.sort();
    // The entry without an initial adds nothing; each initial once.
    QCOMPARE(ledger, (QStringList{"BK", "LM", "PR"}));
    QCOMPARE(LedgerStore::processInitials(*c), QStringList{"PR"});
}

void TestLedgerStore::identicalEntriesChangeTogether()
{
    TORVALE_LEDGER_FIXTURE(true);
    auto c = f.open();
    // The key is account number, check number and date received; two entries share it here.
    const LedgerStore::EntryKey key{QStringLiteral("1000004"), QStringLiteral("7007"), QDate(2026, 12, 2)};
    const LedgerStore::Processing data{Money::fromCents(1243),      QStringLiteral("12/05/26"),
                                       QStringLiteral("LM"),        QStringLiteral("PR"),
                                       QStringLiteral("261205-01"), QStringLiteral("y")};
    const LedgerStore::EntryEdit edit{QDate(2026, 12, 2), QStringLiteral("Charlie Lines"),
                                      QStringLiteral("1000004"), QStringLiteral("7007"), data};
    // The count before the update matches the number of rows the update then writes.
    QCOMPARE(LedgerStore::countEntries(*c, key), 2);
    QCOMPARE(LedgerStore::updateEntries(*c, key, edit), 2);
    const auto rows = LedgerStore::findByCheckNo(*c, QStringLiteral("7007"));
    QCOMPARE(rows.size(), std::size_t(2));
    for (const LedgerStore::Entry &e : rows) {
        QCOMPARE(e.at(0).toDate(), QDate(2026, 12, 2)); // not changed
        QCOMPARE(e.at(2).toString(), QStringLiteral("Charlie Lines"));
        QCOMPARE(Money::fromValue(e.at(4))->cents(), 1243LL);
        QCOMPARE(e.at(5).toString(), QStringLiteral("PR"));
        QCOMPARE(e.at(6).toString(), QStringLiteral("12/05/26"));
        QCOMPARE(e.at(7).toString(), QStringLiteral("LM"));
        QCOMPARE(e.at(8).toString(), QStringLiteral("261205-01"));
        QCOMPARE(e.at(9).toString(), QStringLiteral("Y")); // in capitals
    }
    // Nothing else changed.
    QCOMPARE(f.count(QStringLiteral("processdate IS NOT NULL")), 3);
}

void TestLedgerStore::identicalEntriesAreDeletedTogether()
{
    TORVALE_LEDGER_FIXTURE(true);
    auto c = f.open();
    QCOMPARE(LedgerStore::deleteEntries(
                 *c, {QStringLiteral("1000004"), QStringLiteral("7007"), QDate(2026, 12, 2)}),
             2);
    // 7 entries less the 2 identical ones leaves 5.
    QCOMPARE(f.count(), 5);
    QCOMPARE(f.count(QStringLiteral("checkno = '7007'")), 0);
}

void TestLedgerStore::goneEntryChangesNothing()
{
    TORVALE_LEDGER_FIXTURE(true);
    auto c = f.open();
    // The same check number on another account or day is another entry.
    const LedgerStore::EntryKey other{QStringLiteral("1000003"), QStringLiteral("5001"), QDate(2026, 12, 1)};
    QCOMPARE(LedgerStore::countEntries(*c, other), 0);
    // The update over a key that matches nothing writes no row and reports 0.
    QCOMPARE(LedgerStore::updateEntries(*c, other,
                                        {QDate(2026, 12, 1),
                                         QStringLiteral("x"),
                                         QStringLiteral("1000003"),
                                         QStringLiteral("5001"),
                                         {Money::fromCents(1), {}, {}, {}, {}, {}}}),
             0);
    QCOMPARE(LedgerStore::deleteEntries(*c, other), 0);
    // All 7 entries are still there, and so are both entries of 100.10 (10010 cents), which share
    // the check number 5001 with the key.
    QCOMPARE(f.count(), 7);
    QCOMPARE(f.count(QStringLiteral("checkamount = ?"), {Money::fromCents(10010).toVariant()}), 2);
}

// The key is the entry as read; the edit may change each of its fields,
// the check number stored without surrounding blanks.
void TestLedgerStore::updateWritesEveryFieldOfTheKeyAsRead()
{
    TORVALE_LEDGER_FIXTURE(true);
    auto c = f.open();
    // The key of the 5002 check received on December 1.
    const LedgerStore::EntryKey key{QStringLiteral("1000002"), QStringLiteral("5002"), QDate(2026, 12, 1)};
    const LedgerStore::EntryEdit edit{
        QDate(2026, 12, 9),
        QStringLiteral("Alpha Air Cargo"),
        QStringLiteral("1000012"),
        QStringLiteral(" 5012 "),
        {Money::fromCents(7510), QString(), QString(), QStringLiteral("LM"), QString(), QStringLiteral("n")}};
    // Exactly one entry matches the key and is rewritten.
    QCOMPARE(LedgerStore::updateEntries(*c, key, edit), 1);
    const auto rows = LedgerStore::findByCheckNo(*c, QStringLiteral("5012"));
    QCOMPARE(rows.size(), std::size_t(1));
    const LedgerStore::Entry &e = rows.front();
    QCOMPARE(e.at(0).toDate(), QDate(2026, 12, 9));
    QCOMPARE(e.at(1).toString(), QStringLiteral("1000012"));
    QCOMPARE(e.at(2).toString(), QStringLiteral("Alpha Air Cargo"));
    // " 5012 " was stored without its blanks.
    QCOMPARE(e.at(3).toString(), QStringLiteral("5012"));
    QCOMPARE(Money::fromValue(e.at(4))->cents(), 7510LL);
    // The split flag "n" is stored as "N".
    QCOMPARE(e.at(9).toString(), QStringLiteral("N"));
    // Nothing answers to the old key any more, since account, number and date all moved.
    QCOMPARE(LedgerStore::countEntries(*c, key), 0);
    // Still 7 rows: the update moved the entry rather than adding a new one.
    QCOMPARE(f.count(), 7);
}

void TestLedgerStore::checkNumbersStoredAndSoughtTrimmed()
{
    TORVALE_LEDGER_FIXTURE(true);
    auto c = f.open();
    // The blanks around the sought number are dropped before the search.
    QCOMPARE(checkNos(LedgerStore::findByCheckNo(*c, QStringLiteral(" 9009 "))), QStringList{"9009"});
    QCOMPARE(LedgerStore::findByCheckNoAndDate(*c, QStringLiteral("9009 "), QDate(2026, 12, 3)).size(),
             std::size_t(1));
}

// A check already in the book: same account, check number and amount.
void TestLedgerStore::sameCheck()
{
    TORVALE_LEDGER_FIXTURE(true);
    auto c = f.open();
    // The trailing blank in "7007 " still finds both identical entries of 12.34.
    const auto twice = LedgerStore::findSameCheck(*c, QStringLiteral("1000004"), QStringLiteral("7007 "),
                                                  Money::fromCents(1234));
    QCOMPARE(twice.size(), std::size_t(2));
    // "100.1" parses to 10010 cents and matches the stored 100.10; only one of the two 5001
    // entries of that amount is on account 1000001.
    QCOMPARE(LedgerStore::findSameCheck(*c, QStringLiteral("1000001"), QStringLiteral("5001"),
                                        *Money::parse(u"100.1"))
                 .size(),
             std::size_t(1));
    // Another amount, account or number is another check.
    QVERIFY(LedgerStore::findSameCheck(*c, QStringLiteral("1000001"), QStringLiteral("5001"),
                                       Money::fromCents(10011))
                .empty());
    // Check 5003 belongs to account 1000001, so on account 1000003 it is not the same check.
    QVERIFY(LedgerStore::findSameCheck(*c, QStringLiteral("1000003"), QStringLiteral("5003"),
                                       Money::fromCents(25000))
                .empty());
}

// Creates the application, runs the slots for each backend row, and sets the exit code.
QTEST_MAIN(TestLedgerStore)
#include "tst_ledgerstore.moc"
