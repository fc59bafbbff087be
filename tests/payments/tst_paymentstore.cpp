// The statements of the payment screen and the invoice viewer on both
// databases: the three searches, the paid check, posting with the key that
// refuses a second row of an air waybill (also from a second workstation),
// pages and the viewer's account search.
#include "PaymentFixture.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "demo/DemoData.h"
#include "payments/PaymentStore.h"

#include <QTest>

using namespace torvale;
using PaymentStore::SearchBy;

namespace {

// Column 6 of a grid line holds the item serial (searchGivesTheGridTexts shows it). Sorting makes
// the comparison ignore the order the search returns rows in. Duplicates are kept, so an item
// billed on two lines appears twice.
QStringList serials(const QVector<QStringList> &lines)
{
    QStringList out;
    for (const QStringList &l : lines)
        out << l.at(6);
    out.sort();
    return out;
}

// Every posted row shares the account, invoice, route and company. Only the air bill, the amount
// in cents and the page vary, and the air bill is the value postPayment refuses to post twice.
PaymentStore::WorkRow workRow(const QString &airBill, qint64 cents, int page)
{
    PaymentStore::WorkRow row;
    row.account = QStringLiteral("10");
    row.invoice = QStringLiteral("00123");
    row.airline = QStringLiteral("006");
    row.origin = QStringLiteral("IAH");
    row.destination = QStringLiteral("ORD");
    row.airBill = airBill;
    row.payment = Money::fromCents(cents);
    row.company = QStringLiteral("Alpha Air Freight");
    row.page = page;
    return row;
}

} // namespace

class TestPaymentStore : public QObject
{
    Q_OBJECT

private slots:
    // The backend rows are global data, so QtTest runs every test below once per database.
    void initTestCase_data() { TestDatabase::addBackendRows(); }

    // The search kind travels as an int and is turned back into SearchBy inside search(). Each
    // found list is written already sorted, because serials() sorts what the search returns.
    void search_data()
    {
        QTest::addColumn<int>("by");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("account of three lines")
            << int(SearchBy::Account) << qint64(10) << QStringList{"11111111", "22222222", "33333333"};
        QTest::newRow("account without lines") << int(SearchBy::Account) << qint64(40) << QStringList();
        // The search is by number, not text: 123 finds the four lines of invoice 123, and one of
        // them (33333333) shows its invoice as "00123" in the grid.
        QTest::newRow("invoice 123 whatever its leading zeros")
            << int(SearchBy::Invoice) << qint64(123)
            << QStringList{"11111111", "22222222", "33333333", "44444444"};
        QTest::newRow("invoice 901") << int(SearchBy::Invoice) << qint64(901) << QStringList{"55555555"};
        QTest::newRow("item") << int(SearchBy::Item) << qint64(44444444) << QStringList{"44444444"};
        // Serial 55555555 sits on two invoice lines, so both come back, and serials() keeps both.
        QTest::newRow("item billed twice")
            << int(SearchBy::Item) << qint64(55555555) << QStringList{"55555555", "55555555"};
        QTest::newRow("item unknown") << int(SearchBy::Item) << qint64(12345678) << QStringList();
    }
    void search()
    {
        TORVALE_FRESH_DATABASE(db, true);
        QFETCH(int, by);
        QFETCH(qint64, number);
        QFETCH(QStringList, found);
        auto c = db.open();
        fillAccounts(*c);
        fillInvoices(*c);
        QCOMPARE(serials(PaymentStore::findInvoiceLines(*c, SearchBy(by), number)), found);
    }

    void searchGivesTheGridTexts()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        fillInvoices(*c);
        const QVector<QStringList> lines = PaymentStore::findInvoiceLines(*c, SearchBy::Item, 33333333);
        // A line is nine texts in this order: the company name, the invoice as stored, the
        // account, the airline, the origin, the destination, the serial, the amount with two
        // decimals and no grouping, and an empty last text.
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0), (QStringList{"Alpha Air Freight", "00123", "10", "006", "IAH", "JFK",
                                           "33333333", "1234.56", ""}));
    }

    // A null processed date in a row means the check must return nothing at all.
    void paidCheck_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<qint64>("account");
        QTest::addColumn<QDate>("processed"); // null: not paid
        QTest::newRow("paid by the account") << "22222222" << qint64(10) << paidProcessDate();
        // Serial 11111111 was paid by account 50, not 10. A payment counts only for the account
        // that asks, so account 10 gets no date and account 50 gets it.
        QTest::newRow("paid by another account") << "11111111" << qint64(10) << QDate();
        QTest::newRow("the other account's payment") << "11111111" << qint64(50) << paidProcessDate();
        QTest::newRow("never paid") << "33333333" << qint64(10) << QDate();
    }
    void paidCheck()
    {
        TORVALE_FRESH_DATABASE(db, true);
        QFETCH(QString, serial);
        QFETCH(qint64, account);
        QFETCH(QDate, processed);
        auto c = db.open();
        fillInvoices(*c);
        const std::optional<QDate> date = PaymentStore::paidProcessDate(*c, serial, account);
        // Presence is compared first. The dates are compared only when one came back, because
        // dereferencing an empty optional is undefined.
        QCOMPARE(date.has_value(), processed.isValid());
        if (date)
            QCOMPARE(*date, processed);
    }

    void postingKeepsEveryValueExact()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        // Amounts of 10 and 20 cents, both posted on page 3.
        QCOMPARE(PaymentStore::postPayment(*c, workRow(QStringLiteral("11111111"), 10, 3)),
                 PaymentStore::PostOutcome::Posted);
        QCOMPARE(PaymentStore::postPayment(*c, workRow(QStringLiteral("22222222"), 20, 3)),
                 PaymentStore::PostOutcome::Posted);
        const QueryResult r = c->query(PaymentStore::workTableSql());
        // The asserts below read these column positions: 5 the air bill, 6 the payment, 8 the page
        // and 9 the adjustment, twelve columns in all.
        QCOMPARE(int(r.rows.size()), 2);
        QCOMPARE(r.columns.size(), 12);
        const QVariantList &row = r.rows.front();
        QCOMPARE(row.at(5).toString(), QStringLiteral("11111111"));
        // Reading the value back through Money must give exactly 10 cents, with nothing lost to
        // rounding.
        QCOMPARE(Money::fromValue(row.at(6))->cents(), qint64(10));
        QCOMPARE(row.at(8).toInt(), 3);
        QCOMPARE(Money::fromValue(row.at(9))->cents(), qint64(0)); // the adjustment carries 0
        // Both rows are on page 3, so the highest page is 3.
        QCOMPARE(PaymentStore::maxPage(*c), std::optional<int>(3));
    }

    // Two workstations post the same air waybill: the database refuses the
    // second, and the first row stays as it was.
    void secondWorkstationIsRefused()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto first = db.open();
        auto second = db.open();
        QCOMPARE(PaymentStore::postPayment(*first, workRow(QStringLiteral("44444444"), 25000, 1)),
                 PaymentStore::PostOutcome::Posted);
        // The second connection stands for another workstation. Its clash comes back as Duplicate
        // rather than as a thrown error, and its 99 cents and page 7 must not reach the stored
        // row.
        QCOMPARE(PaymentStore::postPayment(*second, workRow(QStringLiteral("44444444"), 99, 7)),
                 PaymentStore::PostOutcome::Duplicate);
        const QueryResult r = first->query(QStringLiteral("SELECT payment, page FROM apaytarvin"));
        QCOMPARE(int(r.rows.size()), 1);
        QCOMPARE(Money::fromValue(r.rows.front().at(0))->cents(), qint64(25000));
        QCOMPARE(r.rows.front().at(1).toInt(), 1);
        // The refusing workstation can go on posting.
        QCOMPARE(PaymentStore::postPayment(*second, workRow(QStringLiteral("55555555"), 9999, 7)),
                 PaymentStore::PostOutcome::Posted);
    }

    void otherRefusalsAreNoDuplicate()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        // This installs a trigger named stop_post that refuses inserts into apaytarvin with the
        // given text, so the refusal does not come from the duplicate key.
        refuseChanges(*c, QStringLiteral("stop_post"), QStringLiteral("apaytarvin"), QStringLiteral("INSERT"),
                      QStringLiteral("The batch is closed"));
        // A refusal that is not a duplicate must surface as a DbError carrying the database's
        // text. If postPayment returns any outcome instead, Duplicate included, the test reaches
        // QFAIL.
        try {
            PaymentStore::postPayment(*c, workRow(QStringLiteral("11111111"), 10, 0));
            QFAIL("the refusal was taken for a duplicate");
        } catch (const DbError &e) {
            QVERIFY2(e.description().contains(QStringLiteral("The batch is closed")),
                     qPrintable(e.description()));
        }
    }

    void pages()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        // With no rows at all, the highest page is an empty optional, not 0.
        QCOMPARE(PaymentStore::maxPage(*c), std::optional<int>());
        // Five distinct air bills, 10000000 to 10000004, land on pages 0, 1, 0, 1, 0: three on
        // page 0 and two on page 1.
        for (int i = 0; i < 5; ++i)
            PaymentStore::postPayment(*c, workRow(QString::number(10000000 + i), 100, i % 2));
        QCOMPARE(PaymentStore::maxPage(*c), std::optional<int>(1));
        // Deleting page 1 returns the 2 rows it removed, which leaves page 0 as the highest.
        // Deleting page 5, which holds nothing, returns 0, and 3 rows remain.
        QCOMPARE(PaymentStore::deletePage(*c, 1), 2);
        QCOMPARE(PaymentStore::maxPage(*c), std::optional<int>(0));
        QCOMPARE(PaymentStore::deletePage(*c, 5), 0);
        QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM apaytarvin")).toInt(), 3);
    }

    void viewerLines_data()
    {
        // The account is matched as exact text. "010", " 10", letters and the empty text all find
        // nothing, even where the number they stand for is 10.
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("lines");
        QTest::newRow("account 10") << "10" << 3;
        QTest::newRow("account 20") << "20" << 1;
        QTest::newRow("account 40") << "40" << 0;
        QTest::newRow("leading zero is another text") << "010" << 0;
        QTest::newRow("blank around is another text") << " 10" << 0;
        QTest::newRow("letters") << "ten" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void viewerLines()
    {
        TORVALE_FRESH_DATABASE(db, true);
        QFETCH(QString, account);
        QFETCH(int, lines);
        auto c = db.open();
        fillInvoices(*c);
        QCOMPARE(PaymentStore::viewerLines(*c, account).size(), lines);
    }

    void viewerLineTexts()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        fillInvoices(*c);
        const QVector<QStringList> lines = PaymentStore::viewerLines(*c, QStringLiteral("20"));
        QCOMPARE(lines.size(), 1);
        // The twelve texts come back as stored. The leading blank and the double space inside the
        // name are kept, and empty fields stay empty strings.
        QCOMPARE(lines.at(0), (QStringList{"INV-123", " Far  Away Freight", "9 Pier Rd", "", "Houston", "TX",
                                           "77001", "US", "(713) 555-0120", "", "", ""}));
    }

    // The demo's showcase lines: found all three ways, one flagged paid,
    // and serials no other line or payment carries.
    void demoPaymentCases()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        // Only the accounts are filled. Every invoice line comes from the demo, apart from the one
        // inserted below.
        fillAccounts(*c);
        // A line and a payment already on the first serials tried.
        c->exec(
            QStringLiteral("INSERT INTO invoice (account, invoicenumber, itemserialnumber) VALUES (50, '1', "
                           "31415900)"));
        // Serial 31415900 is already taken by an invoice line and 31415901 by a payment. The loop
        // below checks that none of the demo's shared-invoice lines reuses either of them.
        c->exec(QStringLiteral("INSERT INTO paid (account, itemserialnumber) VALUES (50, 31415901)"));
        const DemoData::PaymentCases cases = DemoData::fillPaymentCases(*c, QDate(2026, 5, 1));
        QCOMPARE(cases.sharedInvoiceAccount, qint64(10));
        QCOMPARE(cases.twiceBilledAccount, qint64(20));
        // The shared invoice is stored as "00047110" and is found by the number 47110.
        QCOMPARE(cases.sharedInvoice, QStringLiteral("00047110"));
        const QVector<QStringList> shared = PaymentStore::findInvoiceLines(*c, SearchBy::Invoice, 47110);
        QCOMPARE(shared.size(), 3);
        QCOMPARE(PaymentStore::findInvoiceLines(*c, SearchBy::Account, 10).size(), 3);
        int paid = 0;
        for (const QStringList &line : shared) {
            QVERIFY(line.at(6) != QLatin1String("31415900") && line.at(6) != QLatin1String("31415901"));
            // The paid check is made for account 10, the shared invoice's account. Exactly one
            // line may report a paid date, and that line must carry cases.paidSerial.
            if (PaymentStore::paidProcessDate(*c, line.at(6), 10)) {
                ++paid;
                QCOMPARE(line.at(6), QString::number(cases.paidSerial));
            }
        }
        QCOMPARE(paid, 1);
        QCOMPARE(PaymentStore::findInvoiceLines(*c, SearchBy::Item, cases.twiceBilledSerial).size(), 2);
        QCOMPARE(PaymentStore::viewerLines(*c, QStringLiteral("20")).size(), 2);
        // With fewer than two accounts there is nobody to give the lines to.
        TestDatabase empty(backend);
        // The second database uses the same backend but gets no accounts. fillPaymentCases then
        // reports account 0 and writes no invoice lines.
        QVERIFY(empty.isValid());
        auto e = empty.open();
        QCOMPARE(DemoData::fillPaymentCases(*e, QDate(2026, 5, 1)).sharedInvoiceAccount, qint64(0));
        QCOMPARE(e->scalar(QStringLiteral("SELECT count(*) FROM invoice")).toInt(), 0);
    }
};

// The GUI-less main is enough here because these tests open no windows.
QTEST_GUILESS_MAIN(TestPaymentStore)
#include "tst_paymentstore.moc"
