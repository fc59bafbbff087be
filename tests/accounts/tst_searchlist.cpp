// Finding a row in an open account list: numbers as numbers, names without
// regard to case and blanks, phone and fax as stored; quotes and percent
// signs are plain characters. Runs on every backend.
#include "accounts/SearchList.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/RecordSet.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace torvale;

// Registering Compare as a metatype lets addColumn<C> and QFETCH carry it as a column of the test
// data.
Q_DECLARE_METATYPE(torvale::SearchList::Compare)

namespace {

// Inserts six accounts. Ordered by Account, they sit at indexes 0 to 5 as 7, 42, 108, 215, 300,
// 410, and every expected row in findRow_data is one of these indexes.
void fill(Connection &c)
{
    struct Row
    {
        int account;
        const char *company;
        const char *address1;
        const char *address2;
        const char *phone;
        const char *email;
    };
    // Each row covers one case. Accounts 108 and 215 differ only by case and outer blanks, 42
    // holds an apostrophe and 410 a backtick, 300 holds a percent sign, and phones are stored both
    // formatted and bare. Account 300 keeps an empty address2, unlike the null ones.
    const Row rows[] = {
        {7, "Alpha Air Freight", "1 Runway Road", nullptr, "(713) 555-0101", "ap@alpha.test"},
        {42, "O'Brien Cargo", "9 Hangar Lane", "Suite 4", "7135550142", "Billing@OBrien.test"},
        {108, "Shared Name Inc", "55 Dock St", "PO Box 12", "(206) 555-0108", nullptr},
        {215, "  shared name inc ", "77 Gate Ave", "Building 9", "(305) 555-0215", "ar@shared.test"},
        {300, "Zulu 100% Freight", "3 Tower Rd", "", nullptr, "ap@zulu.test"},
        {410, "Petrakis & O`Hara Shipping Inc", "12 Pier`s End", nullptr, nullptr, "o`hara@petrakis.test"},
    };
    for (const Row &r : rows) {
        // A null pointer becomes a null QVariant, so the column is stored as SQL NULL rather than
        // as empty text.
        auto text = [](const char *s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); };
        c.exec(
            QStringLiteral("INSERT INTO account (account, company, address1, address2, phone, email) "
                           "VALUES (?, ?, ?, ?, ?, ?)"),
            {r.account, text(r.company), text(r.address1), text(r.address2), text(r.phone), text(r.email)});
    }
}

} // namespace

class TestSearchList : public QObject
{
    Q_OBJECT

private slots:
    // Global test data: every test function below runs once for each backend row the helper adds.
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void findRow_data();
    void findRow();
    void isNumber_data();
    void isNumber();
    void unknownFieldFails();
};

void TestSearchList::findRow_data()
{
    using C = SearchList::Compare;
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<C>("how");
    QTest::addColumn<int>("fromRow");
    // The index follows the "order by Account" list, so 0 is account 7 and 5 is account 410.
    QTest::addColumn<int>("row"); // -1: none

    QTest::newRow("account") << "Account"
                             << "42" << C::Number << 0 << 1;
    // Number compares by value, so "00042" and " 215.0 " reach 42 and 215.
    QTest::newRow("account with leading zeros") << "Account"
                                                << "00042" << C::Number << 0 << 1;
    QTest::newRow("account with blanks and decimals") << "Account"
                                                      << " 215.0 " << C::Number << 0 << 3;
    // "42A" fails the number rule, so no row matches, even though account 42 exists.
    QTest::newRow("account with a letter") << "Account"
                                           << "42A" << C::Number << 0 << -1;
    QTest::newRow("account missing") << "Account"
                                     << "43" << C::Number << 0 << -1;
    QTest::newRow("company, other case") << "Company"
                                         << "o'brien CARGO" << C::Text << 0 << 1;
    // fromRow is the first index looked at. From 0 the search stops at 108 (index 2). From 3 it
    // skips that row and finds 215, whose stored "  shared name inc " matches once case and outer
    // blanks are ignored.
    QTest::newRow("company shared: the first in the list") << "Company"
                                                           << "Shared Name Inc" << C::Text << 0 << 2;
    QTest::newRow("company shared: stored blanks ignored") << "Company"
                                                           << "Shared Name Inc" << C::Text << 3 << 3;
    QTest::newRow("company apostrophe missing") << "Company"
                                                << "O'Neil" << C::Text << 0 << -1;
    QTest::newRow("percent is a character") << "Company"
                                            << "Zulu 100% Freight" << C::Text << 0 << 4;
    // If % worked as a wildcard, this would find index 4. -1 shows it is taken literally.
    QTest::newRow("percent is no wildcard") << "Company"
                                            << "Zulu%" << C::Text << 0 << -1;
    // A double quote is not treated like an apostrophe, so O'Brien at index 1 is not found.
    QTest::newRow("quote is a character") << "Company"
                                          << "O\"Brien Cargo" << C::Text << 0 << -1;
    // Apostrophe and backtick match each other in both directions, and in address and Exact
    // searches too.
    QTest::newRow("apostrophe finds the stored backtick")
        << "Company"
        << "Petrakis & O'Hara Shipping Inc" << C::Text << 0 << 5;
    QTest::newRow("apostrophe, other case, blanks")
        << "Company"
        << " petrakis & o'hara shipping inc " << C::Text << 0 << 5;
    QTest::newRow("backtick as stored") << "Company"
                                        << "Petrakis & O`Hara Shipping Inc" << C::Text << 0 << 5;
    QTest::newRow("backtick finds a stored apostrophe") << "Company"
                                                        << "O`Brien Cargo" << C::Text << 0 << 1;
    QTest::newRow("apostrophe in an address") << "ADDRESS1"
                                              << "12 Pier's End" << C::Text << 0 << 5;
    QTest::newRow("apostrophe in an exact search") << "Email"
                                                   << "o'hara@petrakis.test" << C::Exact << 0 << 5;
    // Exact compares the stored text unchanged: bare digits miss a formatted number, and a leading
    // blank also misses.
    QTest::newRow("phone in the stored shape") << "Phone"
                                               << "(713) 555-0101" << C::Exact << 0 << 0;
    QTest::newRow("phone as bare digits") << "Phone"
                                          << "7135550101" << C::Exact << 0 << -1;
    QTest::newRow("phone stored bare") << "Phone"
                                       << "7135550142" << C::Exact << 0 << 1;
    QTest::newRow("phone exact ignores no blanks") << "Phone"
                                                   << " (713) 555-0101" << C::Exact << 0 << -1;
    QTest::newRow("email, other case") << "Email"
                                       << "billing@obrien.test" << C::Text << 0 << 1;
    QTest::newRow("second address line") << "ADDRESS2"
                                         << "po box 12" << C::Text << 0 << 2;
    // Field names are matched without regard to case, so "address1" finds the ADDRESS1 column.
    QTest::newRow("field names ignore case") << "address1"
                                             << "77 Gate Ave" << C::Text << 0 << 3;
}

void TestSearchList::findRow()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(SearchList::Compare, how);
    QFETCH(int, fromRow);
    QFETCH(int, row);
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fill(*c);
    RecordSet list;
    list.open(c,
              QStringLiteral(
                  "select Account, Company, ADDRESS1, ADDRESS2, Phone, Email from Account order by Account"),
              {}, LockType::Optimistic, QStringLiteral("Account"));
    // The cursor is put on the last row before searching, so the check after the search can tell
    // whether findRow moved it.
    list.moveLast();
    QCOMPARE(SearchList::findRow(list, field, value, how, fromRow), row);
    QCOMPARE(list.currentIndex(), 5); // looking does not move the list
}

void TestSearchList::isNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    // Accepted: digits with an optional sign, a decimal point and blanks around them.
    QTest::newRow("digits") << "1234" << true;
    QTest::newRow("leading zeros") << "000123" << true;
    QTest::newRow("blanks around") << "  77 " << true;
    QTest::newRow("sign") << "-5" << true;
    QTest::newRow("decimal") << "12.50" << true;
    QTest::newRow("letter") << "12a4" << false;
    // Rejected: an exponent, "nan", an inner blank, empty text and a lone sign.
    QTest::newRow("exponent letter") << "1e3" << false;
    QTest::newRow("not a number word") << "nan" << false;
    QTest::newRow("blank inside") << "12 34" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("sign alone") << "+" << false;
}

void TestSearchList::isNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QCOMPARE(SearchList::isNumber(text), number);
}

// "Fax" is not among the two selected columns, and a RecordSet never opened cannot be searched.
// Both calls throw DbError, and both leave out fromRow, which must therefore have a default.
void TestSearchList::unknownFieldFails()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fill(*c);
    RecordSet list;
    list.open(c, QStringLiteral("select Account, Company from Account"));
    QVERIFY_THROWS_EXCEPTION(DbError, SearchList::findRow(list, QStringLiteral("Fax"), QStringLiteral("1"),
                                                          SearchList::Compare::Exact));
    RecordSet closed;
    QVERIFY_THROWS_EXCEPTION(DbError, SearchList::findRow(closed, QStringLiteral("Company"),
                                                          QStringLiteral("x"), SearchList::Compare::Text));
}

// Runs without a widget application, since nothing here is shown on screen.
QTEST_GUILESS_MAIN(TestSearchList)
#include "tst_searchlist.moc"
