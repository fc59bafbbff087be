// The aging window shows charges as amounts show on every screen: two
// decimals with the locale's separators, right-aligned ("0.1" and "110" were
// shown as stored).
#include "../accounts/AccountFixture.h"
#include "AgingFixture.h"
#include "support/StrayWindows.h"

#include "aging/AgingStore.h"
#include "aging/AgingWindow.h"
#include "ui/FlexGrid.h"

#include <QApplication>
#include <QTest>

using namespace torvale;

// Checks, once for each database backend and each locale, that the aging window's charge column
// shows stored amounts with two decimals, the default locale's separators and right alignment. The
// test seeds four lines for account 10 and runs the aging in a connection of its own. It then
// opens the window, loads its tables and reads the first grid's charge cells. cleanup restores the
// C locale after every row and allows at most one visible top-level window.
class TestAgingAmounts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        QVERIFY(visibleTopLevelWindows().size() <= 1);
    }

    void chargesWithTwoDecimalsRightAligned_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("millions"); // QLocale::c() writes no group separators
        QTest::newRow("C") << "C"
                           << "1234567.80";
        // en_US groups thousands with commas, so the same 1234567.80 reads 1,234,567.80.
        QTest::newRow("en_US") << "en_US"
                               << "1,234,567.80";
    }

    void chargesWithTwoDecimalsRightAligned()
    {
        QFETCH(QString, locale);
        QFETCH(QString, millions);
        // The "C" row selects QLocale::c() directly. Every other name goes through the QLocale
        // string constructor.
        QLocale::setDefault(locale == QLatin1String("C") ? QLocale::c() : QLocale(locale));
        TORVALE_BACKEND();
        AccountFixture f(backend);
        QVERIFY2(f.isValid(), qPrintable(f.error()));
        const QDate today = agingToday();
        {
            // The inner scope ends the seeding connection before the window opens connections of
            // its own through the lambda below.
            auto c = f.open();
            // The last argument is the charge in cents: 10, 11000 and 123456780 must show as 0.10,
            // 110.00 and 1234567.80.
            addInvoice(*c, 10, QStringLiteral("101"), today.addDays(-3), 1001, QVariant(), 10);
            addInvoice(*c, 10, QStringLiteral("102"), today.addDays(-4), 1002, QVariant(), 11000);
            addInvoice(*c, 10, QStringLiteral("103"), today.addDays(-5), 1003, QVariant(), 123456780);
            addContainerLine(*c, 10, today.addDays(-4), 1901);
            AgingRun(*c).run(10, today);
        }
        f.clock.setAutoAdvanceMs(50);
        AgingWindow w(f.context(), 10, [&] { return f.open(); });
        w.show();
        w.LoadAgingTables();
        FlexGrid *grid = w.msfDataGrid(0);
        // Column 9 is the charge, the same tenth cell AgingRules puts the charge in when it builds
        // a row text.
        const int charge = 9;
        QStringList shown;
        // Row 0 of textMatrix is the header, so data starts at row 1, while item() counts rows
        // without it, hence r - 1 for the same cell.
        for (int r = 1; r < grid->rows(); ++r) {
            shown << grid->textMatrix(r, charge);
            QVERIFY(grid->item(r - 1, charge)->textAlignment() & Qt::AlignRight);
        }
        // Three invoice lines and the container line (75.00).
        shown.sort();
        QStringList expected{"0.10", millions, "110.00", "75.00"};
        // Sorting both sides compares the cells whatever order the window lists the buckets' rows
        // in.
        expected.sort();
        QCOMPARE(shown, expected);
        // Closing the window here lets cleanup's check on visible windows pass.
        w.reject();
    }
};

QTEST_MAIN(TestAgingAmounts)
#include "tst_agingamounts.moc"
