// The ledger book's checks and texts without a window: the order of the five
// checks of a new entry, amounts and masked dates under the C locale and
// en_US, the result page's prompts and the cash-receipt report's contents.
#include "ledger/LedgerRules.h"

#include <QTest>

using namespace torvale;
using LedgerRules::EntryField;

// Tests of LedgerRules that need no window or database; each test function builds its inputs in
// memory and compares the results with fixed texts, cents and dates.
class TestLedgerRules : public QObject
{
    Q_OBJECT

private slots:
    // Each _data slot fills the rows that Qt Test feeds, one at a time, to the slot of the same
    // name without the suffix.
    void newEntryChecks_data();
    void newEntryChecks();
    void amounts_data();
    void amounts();
    void maskedDates_data();
    void maskedDates();
    void prompts_data();
    void prompts();
    void errorTexts();
    void cashReceiptReport();
    void cashReceiptReportOfNoChecks();
    // maskedDates changes the process-wide default locale, so cleanup puts it back to C after each
    // test; otherwise a later test would run under whatever locale the last row set.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
};

void TestLedgerRules::newEntryChecks_data()
{
    QTest::addColumn<QStringList>("fields"); // name, number, check no, amount, initial
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("field"); // -1: may be saved
    QTest::addColumn<QString>("message");
    // Accepted rows carry this empty message only to fill the column; newEntryChecks returns
    // before reading it.
    const QString accepted;
    QTest::newRow("complete") << QStringList{"Atlas", "1000129", "5001", "125.50", "BK"} << "C" << -1
                              << accepted;
    QTest::newRow("all empty") << QStringList{"", "", "", "", ""} << "C" << int(EntryField::AccountName)
                               << "Enter Account Name !";
    // Only the first failing check is reported, so an empty name hides the empty check number
    // behind it.
    QTest::newRow("name and check no empty: only the name")
        << QStringList{"", "1000129", "", "125.50", "BK"} << "C" << int(EntryField::AccountName)
        << "Enter Account Name !";
    QTest::newRow("number") << QStringList{"Atlas", "", "", "", ""} << "C" << int(EntryField::AccountNumber)
                            << "Enter Account Number !";
    QTest::newRow("check no") << QStringList{"Atlas", "1", "", "", ""} << "C" << int(EntryField::CheckNo)
                              << "Enter Check Number !";
    QTest::newRow("amount") << QStringList{"Atlas", "1", "5001", "", ""} << "C"
                            << int(EntryField::CheckAmount) << "Enter Check Amount !";
    // "12" passes as an amount here, so the initial check is the one that fails.
    QTest::newRow("initial") << QStringList{"Atlas", "1", "5001", "12", ""} << "C"
                             << int(EntryField::LedgerInitial) << "Please Initial the Ledger !";
    // The checks test only for empty text, so a field of spaces counts as filled, and "10" is a
    // valid amount.
    QTest::newRow("blanks count as filled")
        << QStringList{" ", "  ", " ", "10", " "} << "C" << -1 << accepted;
    // An empty initial is reported before the amount is parsed: the order is name, number, check
    // no, empty amount, initial, then whether the amount is money.
    QTest::newRow("empty initial before a bad amount")
        << QStringList{"Atlas", "1", "5001", "12A", ""} << "C" << int(EntryField::LedgerInitial)
        << "Please Initial the Ledger !";
    QTest::newRow("12A is not money")
        << QStringList{"Atlas", "1", "5001", "12A", "BK"} << "C" << int(EntryField::CheckAmount)
        << "\"12A\" is not an amount of money. Type the check amount with digits "
           "and a decimal point, for example 1250.75.";
    // Under en_US the comma separates groups, but "125,50" has only two digits after it, so it is
    // refused as an amount.
    QTest::newRow("misplaced comma")
        << QStringList{"Atlas", "1", "5001", "125,50", "BK"} << "en_US" << int(EntryField::CheckAmount)
        << "\"125,50\" is not an amount of money. Type the check amount with digits "
           "and a decimal point, for example 1250.75.";
    // The message gives the largest amount Check Amount takes, and twelve trillion is above it.
    QTest::newRow("too large")
        << QStringList{"Atlas", "1", "5001", "12,000,000,000,000", "BK"} << "C" << int(EntryField::CheckAmount)
        << "\"12,000,000,000,000\" is too large; Check Amount takes amounts up to 9,999,999,999,999.99.";
    QTest::newRow("grouped amount en_US")
        << QStringList{"Atlas", "1", "5001", "1,250.75", "BK"} << "en_US" << -1 << accepted;
    // A comma-grouped amount is accepted under the C locale too, so grouping does not depend on
    // the locale given.
    QTest::newRow("grouped amount C")
        << QStringList{"Atlas", "1", "5001", "1,250.75", "BK"} << "C" << -1 << accepted;
}

void TestLedgerRules::newEntryChecks()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, locale);
    QFETCH(int, field);
    QFETCH(QString, message);
    // The five texts go into NewEntryTexts in column order: name, number, check no, amount,
    // initial.
    const LedgerRules::NewEntryTexts entry{fields.at(0), fields.at(1), fields.at(2), fields.at(3),
                                           fields.at(4)};
    // checkNewEntry yields nothing when the entry may be saved, or else the first failing field
    // with its message.
    const auto problem = LedgerRules::checkNewEntry(entry, QLocale(locale));
    if (field < 0) {
        // If an entry meant to pass is refused, the refusal's message shows in the failure output.
        QVERIFY2(!problem, problem ? qPrintable(problem->message) : "");
        return;
    }
    QVERIFY(problem);
    QCOMPARE(int(problem->field), field);
    QCOMPARE(problem->message, message);
}

void TestLedgerRules::amounts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qlonglong>("cents"); // -1: refused
    // Each row is added once per locale with the same expected cents, so parseAmount must give one
    // result under both.
    for (const char *locale : {"C", "en_US"}) {
        const QByteArray l(locale);
        QTest::newRow(l + " trailing zeros") << locale << "100.10" << 10010LL;
        // A single decimal digit counts as tenths: 100.1 is 10010 cents, the same as 100.10.
        QTest::newRow(l + " no trailing zeros") << locale << "100.1" << 10010LL;
        QTest::newRow(l + " whole") << locale << "100" << 10000LL;
        QTest::newRow(l + " grouped") << locale << "12,345.67" << 1234567LL;
        QTest::newRow(l + " letter") << locale << "12A" << -1LL;
        QTest::newRow(l + " two points") << locale << "1.2.3" << -1LL;
        QTest::newRow(l + " empty") << locale << "" << -1LL;
        QTest::newRow(l + " misplaced comma") << locale << "125,50" << -1LL;
        QTest::newRow(l + " commas without groups") << locale << "1,2,3" << -1LL;
        // The largest amount read: 9,999,999,999,999.99 is 999,999,999,999,999 cents.
        QTest::newRow(l + " largest typed") << locale << "9999999999999.99" << 999999999999999LL;
        // One cent more than the largest accepted amount is refused, even when typed as a whole
        // number.
        QTest::newRow(l + " beyond what is read back exactly") << locale << "10000000000000" << -1LL;
    }
}

void TestLedgerRules::amounts()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(qlonglong, cents);
    // parseAmount returns an empty result on refusal, so the test checks for emptiness before
    // reading cents.
    const auto amount = LedgerRules::parseAmount(typed, QLocale(locale));
    if (cents < 0) {
        QVERIFY(!amount);
        return;
    }
    QVERIFY(amount);
    QCOMPARE(amount->cents(), cents);
}

void TestLedgerRules::maskedDates_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    // True when the text holds no date at all, which is not the same as an invalid date.
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QDate>("date"); // invalid: not a date
    for (const char *locale : {"C", "en_US"}) {
        const QByteArray l(locale);
        // Both the bare mask and empty text count as empty and give no date.
        QTest::newRow(l + " empty mask") << locale << "__/__/__" << true << QDate();
        QTest::newRow(l + " empty text") << locale << "" << true << QDate();
        QTest::newRow(l + " 2026") << locale << "12/01/26" << false << QDate(2026, 12, 1);
        // Two-digit years 00 to 29 fall in the 2000s and 30 to 99 in the 1900s, as this row and
        // the next three show.
        QTest::newRow(l + " 00 is 2000") << locale << "01/15/00" << false << QDate(2000, 1, 15);
        QTest::newRow(l + " 29 is 2029") << locale << "12/31/29" << false << QDate(2029, 12, 31);
        QTest::newRow(l + " 30 is 1930") << locale << "01/01/30" << false << QDate(1930, 1, 1);
        QTest::newRow(l + " 99 is 1999") << locale << "07/04/99" << false << QDate(1999, 7, 4);
        // Dates that do not exist are not empty yet give no date, so a caller can tell a bad entry
        // from a blank one.
        QTest::newRow(l + " Feb 30 does not exist") << locale << "02/30/26" << false << QDate();
        QTest::newRow(l + " month 13") << locale << "13/01/26" << false << QDate();
        QTest::newRow(l + " leap day") << locale << "02/29/28" << false << QDate(2028, 2, 29);
        QTest::newRow(l + " no leap day") << locale << "02/29/27" << false << QDate();
        // A partly filled mask is neither empty nor a date.
        QTest::newRow(l + " partly filled") << locale << "12/__/26" << false << QDate();
    }
}

void TestLedgerRules::maskedDates()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, empty);
    QFETCH(QDate, date);
    // The masked-date functions take no locale, so the row's locale is set as the default to show
    // they read and write the same text under both.
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(LedgerRules::isEmptyMaskedDate(text), empty);
    const auto parsed = LedgerRules::parseMaskedDate(text);
    QCOMPARE(parsed.has_value(), date.isValid());
    if (date.isValid()) {
        QCOMPARE(*parsed, date);
        // Formatting the parsed date gives back the typed text, zero-padded as MM/dd/yy, so a
        // round trip loses nothing.
        QCOMPARE(LedgerRules::maskedDateText(date), text);
    }
}

void TestLedgerRules::prompts_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<int>("search");
    QTest::newRow("account") << "Account Number"
                             << "Enter Account No" << int(LedgerRules::CheckSearch::AccountNumber);
    QTest::newRow("check") << "Check Number"
                           << "Enter Check No" << int(LedgerRules::CheckSearch::CheckNumber);
    QTest::newRow("amount") << "Check Amount"
                            << "Enter Check Amt" << int(LedgerRules::CheckSearch::CheckAmount);
    // A field name outside the three, or an empty one, falls back to the Account Number prompt and
    // no check search.
    QTest::newRow("other") << "Invoice"
                           << "Account Number" << int(LedgerRules::CheckSearch::None);
    QTest::newRow("empty") << ""
                           << "Account Number" << int(LedgerRules::CheckSearch::None);
}

void TestLedgerRules::prompts()
{
    QFETCH(QString, field);
    QFETCH(QString, prompt);
    QFETCH(int, search);
    QCOMPARE(LedgerRules::promptFor(field), prompt);
    QCOMPARE(int(LedgerRules::checkSearchFromField(field)), search);
}

void TestLedgerRules::errorTexts()
{
    // The error text puts the number and the description on two lines and adds the third argument
    // as a last line.
    QCOMPARE(LedgerRules::errorText(7, QStringLiteral("Bad value"),
                                    QStringLiteral("while trying to Add the new "
                                                   "Record to the Database")),
             QStringLiteral(
                 "An Error no: 7 was encountered!\nWith Description : Bad value\nwhile trying to Add the "
                 "new Record to the Database"));
    // Without a third argument the text ends after the description, with no trailing line break.
    QCOMPARE(LedgerRules::errorText(1, QStringLiteral("x")),
             QStringLiteral("An Error no: 1 was encountered!\nWith Description : x"));
}

void TestLedgerRules::cashReceiptReport()
{
    // Three entries of which one has no amount; the sum of 0.10 + 0.20 +
    // 1,000,000.07 would drift in binary floating point.
    const std::vector<LedgerStore::Entry> entries{
        {QDate(2026, 12, 1), "1000129", "Atlas Trading", "5001", Money::fromCents(10).toVariant(), "BK",
         "12/03/26", "LM", "261203-01", "N"},
        {QDate(2026, 12, 1), "1000130", "Birch Cargo", "5002", Money::fromCents(20).toVariant(), "PR",
         QVariant(), QVariant(), QVariant(), QVariant()},
        {QDate(2026, 12, 15), "1000131", "Cedar Freight", "77", Money::fromCents(100000007).toVariant(), "LM",
         "", "", "", ""},
        {QDate(2026, 12, 15), "1000131", "Cedar Freight", "78", QVariant(), "LM", "", "", "", ""}};
    // The print time passes through unchanged to printedAt.
    const QDateTime printed(QDate(2026, 12, 16), QTime(8, 30));
    const ReportDocument r =
        LedgerRules::cashReceiptReport(entries, QDate(2026, 12, 1), QDate(2026, 12, 15), printed);
    QCOMPARE(r.title, QStringLiteral("Cash Receipt Report"));
    QVERIFY(r.landscape);
    QCOMPARE(r.printedAt, printed);
    QCOMPARE(r.columnTitles, (QStringList{"Date Received", "Account No", "Account Name", "Check No", "Amount",
                                          "Initials", "Process Date", "Batch", "Split"}));
    // The period label writes both dates as M/d/yy without leading zeros.
    QCOMPARE(r.labels.value(QStringLiteral("lblPeriod")), QStringLiteral("12/1/26 to 12/15/26"));
    // Only column 4, Amount, is treated as money.
    QCOMPARE(r.amountColumns, QList<int>{4});
    // The entry with no amount still gets a row; each row keeps nine of the entry's ten values and
    // leaves out the eighth, as the first row's comparison shows.
    QCOMPARE(r.rows.size(), 4);
    // The columns in the printed order, values untouched.
    QCOMPARE(r.rows.at(0),
             (QVariantList{QDate(2026, 12, 1), "1000129", "Atlas Trading", "5001",
                           Money::fromCents(10).toVariant(), "BK", "12/03/26", "261203-01", "N"}));
    // The check number stays text, so "77" is not turned into a number.
    QCOMPARE(r.rows.at(2).at(3).toString(), QStringLiteral("77"));
    // The total row has five cells: "Total" in the first and the sum under Amount.
    QCOMPARE(r.totalRow.size(), 5);
    QCOMPARE(r.totalRow.at(0).toString(), QStringLiteral("Total"));
    // 10 + 20 + 100000007 cents gives 100000037; the entry without an amount adds nothing, and the
    // sum stays exact in cents.
    QCOMPARE(Money::fromValue(r.totalRow.at(4))->cents(), 100000037LL);
}

void TestLedgerRules::cashReceiptReportOfNoChecks()
{
    // An empty entry list and an invalid print time are accepted.
    const ReportDocument r =
        LedgerRules::cashReceiptReport({}, QDate(2026, 7, 4), QDate(2026, 7, 4), QDateTime());
    QVERIFY(r.rows.isEmpty());
    QCOMPARE(r.labels.value(QStringLiteral("lblPeriod")), QStringLiteral("7/4/26 to 7/4/26"));
    // With no rows the total cell still exists and holds zero cents.
    QCOMPARE(Money::fromValue(r.totalRow.at(4))->cents(), 0LL);
}

// Runs the tests with a core application only, since nothing here needs a window.
QTEST_GUILESS_MAIN(TestLedgerRules)
#include "tst_ledgerrules.moc"
