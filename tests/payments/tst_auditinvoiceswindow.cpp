// The batch audit window shows each account's total as amounts show on
// every screen, two decimals and right-aligned ("250" and "0.3" were shown
// as stored), under the C locale and en_US.
#include "payments/AuditInvoicesWindow.h"
#include "ui/FlexGrid.h"

#include <QTest>

using namespace torvale;

class TestAuditInvoicesWindow : public QObject
{
    Q_OBJECT

private slots:
    // Every row sets the default locale itself, so restoring the C locale after each row keeps the
    // en_US setting from reaching later tests in this binary.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void totalsWithTwoDecimalsRightAligned_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("millions"); // QLocale::c() writes no group separators
        QTest::newRow("C") << "C"
                           << "1234567.89";
        QTest::newRow("en_US") << "en_US"
                               << "1,234,567.89";
    }

    void totalsWithTwoDecimalsRightAligned()
    {
        QFETCH(QString, locale);
        QFETCH(QString, millions);
        // The row named "C" takes QLocale::c(); any other row name is handed to QLocale as a
        // locale name, so "en_US" brings comma group separators.
        QLocale::setDefault(locale == QLatin1String("C") ? QLocale::c() : QLocale(locale));
        AuditInvoicesWindow w;
        // The cents map to the expected texts in order: 25000 gives "250.00", 30 gives "0.30",
        // 123456789 gives the row's millions text and -705 gives "-7.05".
        w.fill({{QStringLiteral("1207"), Money::fromCents(25000), 2},
                {QStringLiteral("1400"), Money::fromCents(30), 1},
                {QStringLiteral("10450"), Money::fromCents(123456789), 3},
                {QStringLiteral("10451"), Money::fromCents(-705), 1}});
        FlexGrid *grid = w.grid();
        const QStringList totals{"250.00", "0.30", millions, "-7.05"};
        // Five rows: the header row plus one for each account filled above.
        QCOMPARE(grid->rows(), 5);
        for (int r = 1; r < grid->rows(); ++r) {
            // textMatrix counts the header as row 0, so grid row r holds the total of the account
            // at index r - 1.
            QCOMPARE(grid->textMatrix(r, 1), totals.at(r - 1));
            // item() is addressed one row lower than textMatrix here, so it pairs with the same
            // account's line; columns 1 and 2 must be right-aligned and column 0 left-aligned.
            QVERIFY(grid->item(r - 1, 1)->textAlignment() & Qt::AlignRight);
            QVERIFY(grid->item(r - 1, 2)->textAlignment() & Qt::AlignRight);
            QVERIFY(grid->item(r - 1, 0)->textAlignment() & Qt::AlignLeft);
        }
        QCOMPARE(grid->textMatrix(0, 1), QStringLiteral("Total"));
    }
};

QTEST_MAIN(TestAuditInvoicesWindow)
#include "tst_auditinvoiceswindow.moc"
