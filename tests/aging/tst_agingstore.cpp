// The aging run on both databases: buckets, paid marks, the matched pairs,
// repeated runs, a failing statement, and runs from two connections at once.
#include "AgingFixture.h"

#include "aging/AgingStore.h"
#include "core/db/DbError.h"
#include "demo/DemoData.h"
#include "support/TestDatabase.h"

#include <QMutex>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace torvale;

namespace {

// Runs the aging against each database backend and checks what a run leaves behind: which bucket
// table holds each invoice and container line, the paid dates, the AgeMatched pairs, the marker
// naming the account and run number, and what loadAgingGrids reads back for a window. The helper
// age runs AgingRun for one account as of agingToday(). It can pass a callback that AgingRun calls
// between its steps, which the tests use to count steps, sleep or commit writes of their own in
// the middle of a run. bucketContents flattens the five buckets into a five-entry list, one
// comma-joined string per bucket. When a view takes a bucket table's name, the run throws DbError,
// leaves no transaction open, keeps the callback's commits and leaves no account in the marker. A
// view under a name that is only dropped is passed over.
void age(Connection &c, qlonglong account, const std::function<void()> &between = {})
{
    AgingRun(c, between).run(account, agingToday());
}

// The invoice numbers in each of the five invoice buckets, or the serial
// numbers in the container buckets.
QStringList bucketContents(Connection &c, bool container)
{
    // There is one entry per bucket in AgingRules order, and an empty bucket gives an empty
    // string. That is why QStringList(5) stands for five empty buckets.
    QStringList out;
    for (const AgingBucket &b : AgingRules::buckets()) {
        // Container tables are read by the waybill serial and invoice tables by the invoice
        // number.
        const QString table = container ? b.containerTable : b.invoiceTable;
        out << columnOf(c, table,
                        container ? QStringLiteral("ItemSerialNumber") : QStringLiteral("InvoiceNumber"))
                   .join(QLatin1Char(','));
    }
    return out;
}

} // namespace

class TestAgingStore : public QObject
{
    Q_OBJECT

private slots:
    // Every test below runs once for each backend row.
    void initTestCase_data() { TestDatabase::addBackendRows(); }

    void agesLandInTheirBucket_data()
    {
        QTest::addColumn<int>("daysBefore");
        QTest::addColumn<bool>("dated");
        QTest::addColumn<int>("bucket"); // -1: none
        QTest::addColumn<int>("reason"); // why none
        const int later = int(AgingRules::UnagedReason::BilledTodayOrLater);
        const int older = int(AgingRules::UnagedReason::OlderThanLastBand);
        const int undated = int(AgingRules::UnagedReason::NoDate);
        // days counts back from agingToday(), so -1 is tomorrow. reason is read only for rows
        // whose bucket is -1, and the rest carry 0.
        const struct
        {
            const char *name;
            int days;
            bool dated;
            int bucket;
            int reason;
        } rows[] = {{"today", 0, true, -1, later},
                    {"1", 1, true, 0, 0},
                    {"30", 30, true, 0, 0},
                    {"31", 31, true, 1, 0},
                    {"60", 60, true, 1, 0},
                    {"61", 61, true, 2, 0},
                    {"90", 90, true, 2, 0},
                    {"91", 91, true, 3, 0},
                    {"120", 120, true, 3, 0},
                    {"121", 121, true, 4, 0},
                    {"2999", 2999, true, 4, 0},
                    {"3000", 3000, true, -1, older},
                    {"tomorrow", -1, true, -1, later},
                    {"no date", 0, false, -1, undated}};
        for (const auto &r : rows)
            QTest::newRow(r.name) << r.days << r.dated << r.bucket << r.reason;
    }

    void agesLandInTheirBucket()
    {
        // Each data row gets a fresh database, so earlier rows' work tables cannot leak into this
        // one.
        TORVALE_FRESH_DATABASE(db, true);
        QFETCH(int, daysBefore);
        QFETCH(bool, dated);
        QFETCH(int, bucket);
        QFETCH(int, reason);
        auto c = db.open();
        // An invalid QDate stands for a line stored without a date.
        const QDate day = dated ? agingToday().addDays(-daysBefore) : QDate();
        addInvoice(*c, 10, QStringLiteral("501"), day, 11111111);
        addContainerLine(*c, 10, day, 22222222);
        // Another account's line of the same age stays out.
        addInvoice(*c, 20, QStringLiteral("999"), day, 33333333);
        age(*c, 10);
        // Five empty strings to start with. Only the expected bucket gets the invoice number.
        QStringList expected(5);
        if (bucket >= 0)
            expected[bucket] = QStringLiteral("501");
        QCOMPARE(bucketContents(*c, false), expected);
        // The same list is reused, with only that bucket's entry switched to the container line's
        // serial.
        if (bucket >= 0)
            expected[bucket] = QStringLiteral("22222222");
        QCOMPARE(bucketContents(*c, true), expected);

        // The bucket's total holds both lines' charges (100.00 and 75.00); a
        // line in no bucket is counted with its reason instead.
        const AgingGrids grids = loadAgingGrids(*c, 10);
        QVERIFY(grids.holdsAccount);
        // 17500 cents is 100.00 plus 75.00. Both lines share the day, so they share a bucket or a
        // reason, and an unaged reason counts 2 lines.
        std::array<Money, AgingRules::bucketCount> totals{};
        AgingRules::UnagedSummary unaged{};
        if (bucket >= 0)
            totals[std::size_t(bucket)] = Money::fromCents(17500);
        else
            unaged[std::size_t(reason)] = {2, Money::fromCents(17500)};
        // Whole arrays are compared, so every other bucket and reason must stay zero.
        QVERIFY(grids.bucketTotals == totals);
        QVERIFY(grids.unaged == unaged);
    }

    void accountWithoutInvoicesGivesTenEmptyTables()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        // Only account 20 has lines. Account 10 has none.
        addInvoice(*c, 20, QStringLiteral("1"), agingToday().addDays(-5), 1);
        addContainerLine(*c, 20, agingToday().addDays(-5), 2);
        // Aging an account with nothing to age still makes all ten bucket tables, each empty.
        age(*c, 10);
        for (const AgingBucket &b : AgingRules::buckets()) {
            QVERIFY(c->tableExists(b.invoiceTable));
            QVERIFY(c->tableExists(b.containerTable));
            QCOMPARE(rowsOf(*c, b.invoiceTable), 0);
            QCOMPARE(rowsOf(*c, b.containerTable), 0);
        }
        // The marker names account 10 even though nothing was aged, so a window of account 10
        // still holds its (empty) grids.
        QCOMPARE(readAgingMarker(*c).account, std::optional<qlonglong>(10));
        const AgingGrids grids = loadAgingGrids(*c, 10);
        QVERIFY(grids.holdsAccount);
        for (int k = 0; k < 5; ++k) {
            QVERIFY(grids.invoiceRows[std::size_t(k)].isEmpty());
            QVERIFY(grids.containerRows[std::size_t(k)].isEmpty());
        }
    }

    void droppedNamesAreNeverMade()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        // Each never-made name is first created as a plain table. The run's drops must remove it
        // and no later step may make it again.
        for (const QString &t : AgingRules::agedNeverMade())
            c->exec(QStringLiteral("CREATE TABLE %1 (x INTEGER)").arg(t));
        age(*c, 10);
        for (const QString &t : AgingRules::agedNeverMade())
            QVERIFY2(!c->tableExists(t), qPrintable(t));
    }

    void paidInvoicesCarryTheCashDate()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        const QDate today = agingToday();
        // Passed with invoice 3 as the pay date it is loaded with.
        const QDate loadedPay(2026, 1, 2);
        addInvoice(*c, 10, QStringLiteral("1"), today.addDays(-10), 100);            // two payments
        addInvoice(*c, 10, QStringLiteral("2"), today.addDays(-40), 200);            // one payment
        addInvoice(*c, 10, QStringLiteral("3"), today.addDays(-70), 300, loadedPay); // none, pay as loaded
        addInvoice(*c, 10, QStringLiteral("4"), today.addDays(-70), 400);            // none
        addPayment(*c, 10, 100, QDate(2026, 2, 10));
        addPayment(*c, 10, 100, QDate(2026, 2, 20));
        addPayment(*c, 10, 200, QDate(2026, 2, 25));
        addPayment(*c, 10, 900, QDate(2026, 2, 26)); // no invoice for this waybill
        age(*c, 10);
        // Reads one bucket table's Pay for an invoice number as text. startsWith below leaves room
        // for a time part after the date.
        const auto payOf = [&](const char *table, const char *number) {
            return c
                ->scalar(
                    QStringLiteral("SELECT Pay FROM %1 WHERE InvoiceNumber = ?").arg(QLatin1String(table)),
                    {QString::fromLatin1(number)})
                .toString();
        };
        // Invoice 1 has two payments and either date may be taken, so both are accepted.
        const QString first = payOf("DAYS0", "1");
        QVERIFY2(first.startsWith(QLatin1String("2026-02-10")) ||
                     first.startsWith(QLatin1String("2026-02-20")),
                 qPrintable(first));
        QVERIFY(payOf("DAYS30", "2").startsWith(QLatin1String("2026-02-25")));
        // Invoice 3 has no payment row and keeps the pay date it was loaded with.
        QVERIFY(payOf("DAYS60", "3").startsWith(QLatin1String("2026-01-02")));
        QVERIFY(payOf("DAYS60", "4").isEmpty());
        // The payment without an invoice adds nothing to the buckets.
        QCOMPARE(bucketContents(*c, false), (QStringList{"1", "2", "3,4", "", ""}));
        // All four of the account's payments are kept, the one without an invoice included.
        QCOMPARE(rowsOf(*c, QStringLiteral("AgePaid")), 4);

        // The window's rows: the PAID cell shows the date, empty when unpaid.
        const AgingGrids grids = loadAgingGrids(*c, 10);
        QVERIFY(grids.holdsAccount);
        QCOMPARE(grids.invoiceRows[2].size(), 2);
        for (const QString &row : grids.invoiceRows[2]) {
            const QStringList cells = row.split(QLatin1Char('\t'));
            // Cell 1 is the invoice number. The PAID cell (10) must be empty for invoice 4 alone.
            QCOMPARE(cells.at(10).isEmpty(), cells.at(1) == QLatin1String("4"));
        }
    }

    void matchedPairs()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        const QDate day = agingToday().addDays(-12);
        // Two invoice rows of one waybill, and two rows alike in every column.
        addInvoice(*c, 10, QStringLiteral("1"), day, 100, QVariant(), 10000);
        addInvoice(*c, 10, QStringLiteral("2"), day, 100, QVariant(), 20000);
        // Invoice 3 is added twice with identical values.
        addInvoice(*c, 10, QStringLiteral("3"), day, 300);
        addInvoice(*c, 10, QStringLiteral("3"), day, 300);
        addPayment(*c, 10, 100, QDate(2026, 2, 1));
        addPayment(*c, 10, 300, QDate(2026, 2, 2));
        addPayment(*c, 20, 300, QDate(2026, 2, 3)); // another account's payment of the same serial
        age(*c, 10);
        // Invoices 1 and 2 both match the payment of serial 100. The two identical rows of invoice
        // 3 appear once, and account 20's payment for 300 adds nothing.
        QCOMPARE(columnOf(*c, QStringLiteral("AgeMatched"), QStringLiteral("InvoiceNumber")),
                 (QStringList{"1", "2", "3"}));
        const QueryResult r = c->query(QStringLiteral("SELECT * FROM AgeMatched"));
        QStringList names;
        // Names are lowered so the check holds whatever case a backend reports them in.
        for (const ResultColumn &col : r.columns)
            names << col.name.toLower();
        QCOMPARE(names,
                 (QStringList{"invoicenumber", "account", "invoicedate", "customername", "itemserialnumber",
                              "totalcharge", "accountname", "cashdate", "customerpaymentamount"}));
        // The bucket lists the two identical rows once in the window.
        const AgingGrids grids = loadAgingGrids(*c, 10);
        QCOMPARE(grids.invoiceRows[0].size(), 3);
        // DAYS0 keeps all four rows, the duplicate included, while the window shows three.
        QCOMPARE(rowsOf(*c, QStringLiteral("DAYS0")), 4);
    }

    // A payment is paired with its invoice line by the waybill's serial
    // number, and the line's paid date comes from the payment of the same
    // reference number: rows whose serial and reference disagree tell the
    // two apart.
    void serialPairsAndReferenceMarksPaid()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        const QDate day = agingToday().addDays(-12);
        addInvoice(*c, 10, QStringLiteral("1"), day, 100, QVariant(), 10000, 5000);
        addPayment(*c, 10, 100, QDate(2026, 2, 1), 5000, 6000); // same serial, other reference
        addInvoice(*c, 10, QStringLiteral("2"), day, 200, QVariant(), 10000, 7000);
        addPayment(*c, 10, 999, QDate(2026, 2, 2), 5000, 7000); // other serial, same reference
        age(*c, 10);
        // Only invoice 1 shares a serial with a payment, so only it is paired.
        QCOMPARE(columnOf(*c, QStringLiteral("AgeMatched"), QStringLiteral("InvoiceNumber")),
                 (QStringList{"1"}));
        const auto payOf = [&](const char *number) {
            return c
                ->scalar(QStringLiteral("SELECT Pay FROM DAYS0 WHERE InvoiceNumber = ?"),
                         {QString::fromLatin1(number)})
                .toString();
        };
        // Invoice 1 is paired but no payment has its reference, so it has no Pay. Invoice 2 is
        // unpaired yet takes 2026-02-02 from the payment with the same reference.
        QVERIFY(payOf("1").isEmpty());
        QVERIFY2(payOf("2").startsWith(QLatin1String("2026-02-02")), qPrintable(payOf("2")));
    }

    void runningAgainAndForAnotherAccount()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        addInvoice(*c, 10, QStringLiteral("10"), agingToday().addDays(-5), 10);
        addInvoice(*c, 10, QStringLiteral("11"), agingToday().addDays(-95), 11);
        addContainerLine(*c, 10, agingToday().addDays(-5), 12);
        addInvoice(*c, 20, QStringLiteral("20"), agingToday().addDays(-45), 20);
        // Pays invoice 11, the one 95 days old.
        addPayment(*c, 10, 11, QDate(2026, 2, 1));
        age(*c, 10);
        const QStringList first = bucketContents(*c, false);
        const QStringList firstAc = bucketContents(*c, true);
        const qlonglong firstRun = readAgingMarker(*c).runNumber;
        // A second run of the same account gives the same buckets and one AgePaid row, not two,
        // and the run number goes up by one.
        age(*c, 10);
        QCOMPARE(bucketContents(*c, false), first);
        QCOMPARE(bucketContents(*c, true), firstAc);
        QCOMPARE(rowsOf(*c, QStringLiteral("AgePaid")), 1);
        QCOMPARE(readAgingMarker(*c).runNumber, firstRun + 1);

        // Aging account 20 replaces everything: invoice 20, at 45 days, lands in bucket 1. Account
        // 20 has no container lines and no payments.
        age(*c, 20);
        QCOMPARE(bucketContents(*c, false), (QStringList{"", "20", "", "", ""}));
        QCOMPARE(bucketContents(*c, true), QStringList(5));
        QCOMPARE(rowsOf(*c, QStringLiteral("AgePaid")), 0);
        QCOMPARE(rowsOf(*c, QStringLiteral("AgeInvoice")), 1);
        QCOMPARE(readAgingMarker(*c).account, std::optional<qlonglong>(20));
        QCOMPARE(readAgingMarker(*c).agedOn, agingToday());
        // A window of account 10 no longer gets rows.
        const AgingGrids stale = loadAgingGrids(*c, 10);
        QVERIFY(!stale.holdsAccount);
        // heldAccount tells a window which account the tables hold now.
        QCOMPARE(stale.heldAccount, std::optional<qlonglong>(20));
        for (int k = 0; k < 5; ++k)
            QVERIFY(stale.invoiceRows[std::size_t(k)].isEmpty());
    }

    void aFailedStepKeepsWorkDoneMeanwhile()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        addInvoice(*c, 10, QStringLiteral("10"), agingToday().addDays(-5), 10);
        // This first run leaves the tables and marker holding account 10.
        age(*c, 10);
        // A view where a bucket table goes: neither dropped nor replaced.
        c->exec(QStringLiteral("DROP TABLE DAYS60"));
        c->exec(QStringLiteral("CREATE VIEW DAYS60 AS SELECT * FROM AgeInvoice"));
        bool wrote = false;
        // Commits one Recall row, in a Transaction of its own, on the first call only. The checks
        // below require that row to outlive the run's failure.
        const auto recallTimer = [&] {
            if (wrote)
                return;
            wrote = true;
            Transaction t(*c, {QStringLiteral("Recall")});
            c->exec(QStringLiteral("INSERT INTO Recall (RecallDate, RecallTime, Collector, Account, Status) "
                                   "VALUES (?, ?, ?, ?, ?)"),
                    {agingToday(), QTime(10, 0), QStringLiteral("TRV"), 10, QStringLiteral("open")});
            t.commit();
        };
        bool failed = false;
        try {
            // Aging account 20 fails when it reaches the DAYS60 view.
            age(*c, 20, recallTimer);
        } catch (const DbError &e) {
            failed = true;
            QVERIFY(!e.description().isEmpty());
        }
        QVERIFY(failed);
        // The throw leaves no transaction open on the run's connection.
        QCOMPARE(c->transactionDepth(), 0);
        QVERIFY(wrote);
        // A new connection sees the callback's row, so its commit was not undone with the run.
        QCOMPARE(db.open()->scalar(QStringLiteral("SELECT count(*) FROM Recall")).toInt(), 1);
        const AgingMarker marker = readAgingMarker(*db.open());
        // After the failed run the marker names no account, so windows of neither account 10 nor
        // account 20 get rows.
        QVERIFY(!marker.account.has_value());
        QVERIFY(!loadAgingGrids(*c, 10).holdsAccount);
        QVERIFY(!loadAgingGrids(*c, 20).holdsAccount);
    }

    void everyWriteBetweenStepsOutlivesAFailedStep()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        addInvoice(*c, 10, QStringLiteral("10"), agingToday().addDays(-5), 10);
        // A bucket table that cannot be made: its name is taken by a view.
        c->exec(QStringLiteral("CREATE VIEW DAYS60 AS SELECT * FROM Invoice"));
        // The recall timer writes at every turn, the last one just before
        // the step that fails.
        int turns = 0;
        // Each call stores its turn number as Account, so MAX(Account) equal to turns shows that
        // the last call's row was kept as well.
        const auto recallTimer = [&] {
            ++turns;
            Transaction t(*c, {QStringLiteral("Recall")});
            c->exec(QStringLiteral("INSERT INTO Recall (RecallDate, RecallTime, Collector, Account, Status) "
                                   "VALUES (?, ?, ?, ?, ?)"),
                    {agingToday(), QTime(10, 0), QStringLiteral("TRV"), turns, QStringLiteral("open")});
            t.commit();
        };
        QString description;
        try {
            age(*c, 20, recallTimer);
        } catch (const DbError &e) {
            description = e.description();
        }
        // The description names the failing table, in whatever case.
        QVERIFY2(description.contains(QLatin1String("DAYS60"), Qt::CaseInsensitive), qPrintable(description));
        // It names the step as the run states it.
        QVERIFY2(!description.contains(QLatin1String("SAVEPOINT"), Qt::CaseInsensitive),
                 qPrintable(description));
        QCOMPARE(c->transactionDepth(), 0);
        // The drops and the steps before the failed one each had their turn.
        QVERIFY(turns > 20);
        auto other = db.open();
        QCOMPARE(other->scalar(QStringLiteral("SELECT count(*) FROM Recall")).toInt(), turns);
        // The count and the maximum together show that every call's row, up to the last, was
        // committed.
        QCOMPARE(other->scalar(QStringLiteral("SELECT MAX(Account) FROM Recall")).toInt(), turns);
        // The failed run leaves no account in the marker.
        QVERIFY(!readAgingMarker(*other).account.has_value());
        // The steps before the failure are kept with them.
        QCOMPARE(rowsOf(*other, QStringLiteral("DAYS30")), 0);
        QCOMPARE(rowsOf(*other, QStringLiteral("AgeInvoice")), 0);
    }

    void aDropThatFailsIsPassedOver_data()
    {
        QTest::addColumn<QString>("name");
        // One dropped-only name from the invoice side and one from the container side.
        QTest::newRow("invoice side") << QStringLiteral("AGED");
        QTest::newRow("container side") << QStringLiteral("AgeACMatched");
    }

    void aDropThatFailsIsPassedOver()
    {
        TORVALE_FRESH_DATABASE(db, true);
        QFETCH(QString, name);
        auto c = db.open();
        addInvoice(*c, 10, QStringLiteral("10"), agingToday().addDays(-5), 10);
        addInvoice(*c, 10, QStringLiteral("11"), agingToday().addDays(-100), 11);
        addContainerLine(*c, 10, agingToday().addDays(-40), 12);
        // A name the run drops but never makes is a view: the drop fails.
        c->exec(QStringLiteral("CREATE VIEW %1 AS SELECT * FROM Invoice").arg(name));
        int turns = 0;
        // A failed drop does not stop the run: no DbError reaches the test here.
        age(*c, 10, [&] { ++turns; });
        // One call per drop, 18 as in the rules test with the failed drop included, plus 15 for
        // the run's later steps.
        QCOMPARE(turns, 18 + 15);
        QCOMPARE(c->transactionDepth(), 0);
        auto other = db.open();
        QCOMPARE(readAgingMarker(*other).account, std::optional<qlonglong>(10));
        QCOMPARE(bucketContents(*other, false), (QStringList{"10", "", "", "11", ""}));
        QCOMPARE(bucketContents(*other, true), (QStringList{"", "12", "", "", ""}));
        // The view still stands and still shows the two Invoice rows it selects.
        QCOMPARE(rowsOf(*other, name), 2);
    }

    void demoBoundaryAccountLandsAsTheBucketsSay()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        // The demo data is built as of the same day the run ages from, so the boundary ages hold
        // exactly.
        DemoData::fill(*c, DemoSize::scaled(20), agingToday());
        // The account is the one that owns the first boundary invoice.
        const qlonglong account =
            c->scalar(QStringLiteral("SELECT Account FROM Invoice WHERE InvoiceNumber = ?"),
                      {QString::number(DemoData::boundaryInvoiceNumber(0))})
                .toLongLong();
        QVERIFY(account > 0);
        age(*c, account);
        // Ages 0, 1, 30, 31, 60, 61, 90, 91, 120, 121, 2999, 3000, tomorrow, no date.
        const int expected[] = {-1, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, -1, -1, -1};
        for (int i = 0; i < 14; ++i) {
            const QString number = QString::number(DemoData::boundaryInvoiceNumber(i));
            int found = -1;
            // A boundary invoice may be in at most one bucket table, and found stays -1 when it is
            // in none.
            for (int k = 0; k < 5; ++k) {
                const QString table = AgingRules::buckets()[std::size_t(k)].invoiceTable;
                if (c->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE InvoiceNumber = ?").arg(table),
                              {number})
                        .toInt() == 1) {
                    QCOMPARE(found, -1);
                    found = k;
                }
            }
            QVERIFY2(found == expected[i], qPrintable(QStringLiteral("%1 in %2").arg(number).arg(found)));
        }
        // The waybill 31 days old has two payments, the one 91 days old one.
        const auto payOf = [&](const char *table, int index) {
            return c->scalar(
                QStringLiteral("SELECT Pay FROM %1 WHERE InvoiceNumber = ?").arg(QLatin1String(table)),
                {QString::number(DemoData::boundaryInvoiceNumber(index))});
        };
        // The 31-day waybill's two payments are 10 and 5 days old, and either date may be taken.
        const QString paid31 = payOf("DAYS30", 3).toString();
        QVERIFY2(paid31.startsWith(agingToday().addDays(-10).toString(Qt::ISODate)) ||
                     paid31.startsWith(agingToday().addDays(-5).toString(Qt::ISODate)),
                 qPrintable(paid31));
        QVERIFY(payOf("DAYS90", 7).toString().startsWith(agingToday().addDays(-20).toString(Qt::ISODate)));
        // A payment whose waybill has no invoice is among the account's payments.
        QVERIFY(c->scalar(QStringLiteral("SELECT count(*) FROM AgePaid WHERE ItemSerialNumber NOT IN "
                                         "(SELECT ItemSerialNumber FROM AgeInvoice)"))
                    .toInt() >= 1);
        // The boundary lines in no bucket (ages 0 and tomorrow, 3000, no
        // date) are counted with their charges; the generated lines of the
        // account lie in the buckets.
        const AgingGrids grids = loadAgingGrids(*c, account);
        QVERIFY(grids.holdsAccount);
        // The first reason counts the lines aged 0 and tomorrow, 100.00 + 115.00. The second
        // counts the 3000-day line (113.75) and the third the line without a date (116.25).
        QCOMPARE(grids.unaged[0].lines, 2);
        QCOMPARE(grids.unaged[0].amount, Money::fromCents(10000 + 11500));
        QCOMPARE(grids.unaged[1].lines, 1);
        QCOMPARE(grids.unaged[1].amount, Money::fromCents(11375));
        QCOMPARE(grids.unaged[2].lines, 1);
        QCOMPARE(grids.unaged[2].amount, Money::fromCents(11625));
        // Each bucket's total is the sum of the charges in its two tables
        // (every demo line has a serial of its own, so no row is listed once
        // for two).
        for (int k = 0; k < AgingRules::bucketCount; ++k) {
            const AgingBucket &b = AgingRules::buckets()[std::size_t(k)];
            Money sum;
            for (const QString &table : {b.invoiceTable, b.containerTable}) {
                for (const QVariantList &row :
                     c->query(QStringLiteral("SELECT TotalCharge FROM %1").arg(table)).rows)
                    sum += Money::fromValue(row.at(0)).value_or(Money());
            }
            // Every bucket must hold some charge, so an empty bucket cannot pass as a zero total.
            QVERIFY(!sum.isZero());
            QCOMPARE(grids.bucketTotals[std::size_t(k)], sum);
        }
        // Container lines of 15, 45 and 130 days.
        QCOMPARE(rowsOf(*c, QStringLiteral("DAYSAC0 WHERE ItemSerialNumber = 99000051")), 1);
        QCOMPARE(rowsOf(*c, QStringLiteral("DAYSAC30 WHERE ItemSerialNumber = 99000052")), 1);
        QCOMPARE(rowsOf(*c, QStringLiteral("DAYSAC120 WHERE ItemSerialNumber = 99000053")), 1);
    }

    void runsFromTwoConnectionsNeverMix()
    {
        TORVALE_FRESH_DATABASE(db, true);
        {
            auto c = db.open();
            // Account 10's invoices "100" to "105" are 5, 35, …, 155 days old. Account 20's
            // invoices "200" to "205" are 7, 37, …, 157 days old, and the serials are 1000+i and
            // 2000+i.
            for (int i = 0; i < 6; ++i) {
                addInvoice(*c, 10, QStringLiteral("10%1").arg(i), agingToday().addDays(-(5 + 30 * i)),
                           1000 + i);
                addInvoice(*c, 20, QStringLiteral("20%1").arg(i), agingToday().addDays(-(7 + 30 * i)),
                           2000 + i);
            }
            addContainerLine(*c, 10, agingToday().addDays(-3), 1100);
            addContainerLine(*c, 20, agingToday().addDays(-3), 2100);
            addPayment(*c, 10, 1001, QDate(2026, 2, 1));
            addPayment(*c, 20, 2002, QDate(2026, 2, 2));
        }
        // Each worker thread opens its own connection from this string.
        const QString connectionString = db.connectionString();
        QMutex mutex;
        QStringList problems;
        // The reader keeps going until both workers have finished and it has read at least once.
        std::atomic<int> running{2};
        const auto worker = [&](qlonglong account) {
            try {
                auto c = Connection::open(connectionString);
                for (int i = 0; i < 4; ++i)
                    AgingRun(*c, [] { QThread::msleep(2); }).run(account, agingToday());
            } catch (const std::exception &e) {
                // Errors become text under the mutex so the main thread can report them after the
                // join.
                QMutexLocker lock(&mutex);
                problems << QStringLiteral("run %1: %2").arg(account).arg(QString::fromUtf8(e.what()));
            }
            // The count goes down after the catch, so the reader's loop ends even when a worker
            // fails.
            --running;
        };
        std::unique_ptr<QThread> a(QThread::create(worker, qlonglong(10)));
        std::unique_ptr<QThread> b(QThread::create(worker, qlonglong(20)));
        a->start();
        b->start();
        // Meanwhile a window of account 10 reads: it shows account 10's rows
        // or none, never account 20's.
        auto reader = db.open();
        int reads = 0;
        while (running > 0 || reads == 0) {
            const AgingGrids grids = loadAgingGrids(*reader, 10);
            ++reads;
            for (int k = 0; k < 5; ++k) {
                for (const QString &row :
                     grids.invoiceRows[std::size_t(k)] + grids.containerRows[std::size_t(k)]) {
                    const QStringList cells = row.split(QLatin1Char('\t'));
                    // A row belongs to account 10 when its invoice number starts with "10"
                    // (invoices "100" to "105") or its cell 3 starts with "11" (container serial
                    // 1100). Account 20's values start with "20" or "21".
                    const bool ours = cells.at(1).startsWith(QLatin1String("10")) ||
                                      cells.at(3).startsWith(QLatin1String("11"));
                    if (!ours)
                        problems << QStringLiteral("window of 10 showed: ") + row;
                }
            }
        }
        a->wait();
        b->wait();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QVERIFY(reads > 0);

        // The tables are one account's, the one the marker names.
        auto c = db.open();
        const std::optional<qlonglong> held = readAgingMarker(*c).account;
        QVERIFY(held == 10 || held == 20);
        // Two workers with four runs each make eight runs on one shared counter.
        QCOMPARE(readAgingMarker(*c).runNumber, qlonglong(8));
        // Every listed table holds only the account the marker names.
        for (const char *table : {"AgeInvoice", "AgePaid", "AgeACInvoice", "DAYS0", "DAYS30", "DAYS60",
                                  "DAYS90", "DAYS120", "DAYSAC0"}) {
            const QueryResult r =
                c->query(QStringLiteral("SELECT DISTINCT Account FROM %1").arg(QLatin1String(table)));
            for (const QVariantList &row : r.rows)
                QCOMPARE(row.at(0).toLongLong(), *held);
        }
        // Both accounts were seeded with six invoices and one payment, so these counts hold
        // whichever account ran last.
        QCOMPARE(rowsOf(*c, QStringLiteral("AgeInvoice")), 6);
        QCOMPARE(rowsOf(*c, QStringLiteral("AgePaid")), 1);
    }
};

QTEST_GUILESS_MAIN(TestAgingStore)
#include "tst_agingstore.moc"
