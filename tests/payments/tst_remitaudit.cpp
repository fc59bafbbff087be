// New Batch writes one audit entry for the batch it closes: the archive
// table, its rows and their total; the rows leaving the work table write none.
#include "core/db/Connection.h"
#include "payments/RemitStore.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace torvale;

class TestRemitAudit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDatabase::addBackendRows(); }

    void closeWritesOneEntry()
    {
        TORVALE_FRESH_DATABASE(db, true);
        const auto c = db.open();
        const QStringList amounts{QStringLiteral("100.00"), QStringLiteral("250.25"), QStringLiteral("0.50")};
        // Three work rows with air bills 12345670 to 12345672. The amounts are given as text and
        // add up as 100.00 + 250.25 + 0.50 = 350.75.
        for (int i = 0; i < amounts.size(); ++i)
            c->exec(QStringLiteral(
                        "INSERT INTO APAYTARVIN (Account, Invoice, Airline, Origin, Destination, AirBill, "
                        "Payment, Company, Page) VALUES ('7', 'INV', 'XY', 'ORD', 'LAX', ?, ?, 'Acme', 1)"),
                    {QStringLiteral("1234567%1").arg(i), amounts.at(i)});
        // Each insert wrote one audit entry, so there are 3 entries before the close.
        const int posted = c->scalar(QStringLiteral("SELECT count(*) FROM AuditLog")).toInt();
        QCOMPARE(posted, 3);
        const QByteArray printed = RemitStore::transmissionRecords(*c).bytes();
        // The close empties the work table, yet the only new entry may be the close itself: the
        // deleted rows add none.
        QCOMPARE(RemitStore::closeBatch(*c, QStringLiteral("Remit_20260105_0900"), printed, {}, nullptr),
                 RemitStore::CloseOutcome::Closed);
        QVERIFY(RemitStore::isEmpty(*c));
        // Skipping the three lowest RecIds leaves only the entries written after the inserts,
        // provided the inserts hold those three ids.
        const QueryResult r = c->query(
            QStringLiteral("SELECT TableName, RowKey, Action, Changes FROM AuditLog WHERE RecId > (SELECT "
                           "min(RecId) + 2 FROM AuditLog)"));
        QCOMPARE(int(r.rows.size()), 1);
        const QVariantList &entry = r.rows.front();
        QCOMPARE(entry.at(0).toString(), QStringLiteral("APAYTARVIN"));
        QCOMPARE(entry.at(1).toString(), QStringLiteral("Remit_20260105_0900"));
        QCOMPARE(entry.at(2).toString(), QStringLiteral("close"));
        // Blanks are removed so the match does not depend on how Changes is spaced. Each change
        // reads as [name, old, new], here with a null old value.
        const QString changes = entry.at(3).toString().remove(QLatin1Char(' '));
        QVERIFY2(changes.contains(QLatin1String("[\"Rows\",null,3]")), qPrintable(changes));
        // The Total pattern has no closing bracket, so any digits written after 350.75 still
        // match.
        QVERIFY2(changes.contains(QLatin1String("[\"Total\",null,350.75")), qPrintable(changes));
    }
};

QTEST_GUILESS_MAIN(TestRemitAudit)
#include "tst_remitaudit.moc"
