// The collections window: the figures computed in the background, the sort
// by any column (amounts as numbers, the total row last), another series
// without a new computation, the chart, the same figures in the table, the
// CSV and the spreadsheet (a formula-looking collector inert in both),
// Cancel, a failure, a range that runs backwards, and the menu items.
#include "../accounts/AccountFixture.h"
#include "CollectionsFixture.h"
#include "support/StrayWindows.h"
#include "support/XlsxReader.h"

#include "accounts/AccountScreenMenus.h"
#include "reports/CollectionsCommands.h"
#include "reports/CollectionsWindow.h"
#include "ui/ReportChart.h"
#include "ui/ReportOutput.h"
#include "ui/ReportSpreadsheet.h"
#include "ui/ReportTableSort.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace torvale;
using Collections::Series;

namespace {

// The texts of one column of the table as shown, top to bottom.
QStringList shownColumn(const CollectionsWindow &w, int column)
{
    QStringList out;
    // Reads through the view's model, so the texts come in the order the current sort shows, with
    // the total row as the last row.
    const QAbstractItemModel *m = w.table()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, column).data().toString();
    return out;
}

// Runs the event loop until the background computation ends, for at most 20 seconds; it gives
// false on a timeout, so callers wrap it in QVERIFY instead of hanging.
bool waitComputed(CollectionsWindow &w)
{
    return QTest::qWaitFor([&] { return !w.isComputing(); }, 20000);
}

void chooseSeries(CollectionsWindow &w, Series series)
{
    // The item is found by the series value held as item data, not by its position; the window
    // follows the change of the current index, as when a user picks a series.
    auto *box = w.findChild<QComboBox *>(QStringLiteral("cboSeries"));
    box->setCurrentIndex(box->findData(int(series)));
}

QList<qint64> centsOf(const QList<Money> &amounts)
{
    // Whole cents, so chart values are compared exactly and not as decimal texts.
    QList<qint64> out;
    for (const Money &m : amounts)
        out << m.cents();
    return out;
}

// CSV fields of a line without quotes (the fixture's fields hold no comma).
QStringList fields(const QString &line)
{
    // A quoted field would keep its quotes here; the rows compared hold none, the "'=A1" cell
    // included.
    return line.split(QLatin1Char(','));
}

// The collections fixture in a database of `backend`, and a collections
// window over its months (shown when `show`), its first figures asked for.
class CollectionsWindowFixture
{
public:
    // The database is filled before the window exists, since constructing the window is what
    // starts its first computation.
    CollectionsWindowFixture(const QString &backend, bool show) : f(backend, false)
    {
        // On an invalid database no window is made; computed() then gives false and error() falls
        // back to the fixture's message, so the empty pointer is never used.
        if (!f.isValid())
            return;
        fillCollections(*f.open());
        m_window = std::make_unique<CollectionsWindow>(f.context(), f.context().connectionString(),
                                                       collectionsFixtureQuery());
        if (show)
            m_window->show();
    }

    // The database is there and the first figures were computed.
    bool computed() { return m_window && waitComputed(*m_window); }
    QString error() const { return f.isValid() ? m_window->statusText() : f.error(); }
    // Precondition: computed() has returned true; otherwise the pointer may be empty.
    CollectionsWindow &window() { return *m_window; }

    // Public so tests can reach its services (messages, the last report) and its clock.
    AccountFixture f;

private:
    // Declared after f, so it is destroyed first: the window goes before the database it reads.
    std::unique_ptr<CollectionsWindow> m_window;
};

} // namespace

class TestCollectionsWindow : public QObject
{
    Q_OBJECT

private slots:
    // Each test runs once per row added here, one per database backend.
    void initTestCase_data() { TestDatabase::addBackendRows(); }

    void showsSortsAndSwitchesSeries()
    {
        TORVALE_BACKEND();
        CollectionsWindowFixture shown(backend, true);
        QVERIFY2(shown.computed(), qPrintable(shown.error()));
        AccountFixture &f = shown.f;
        CollectionsWindow &w = shown.window();
        // Before any sort the collectors come in text order ('(' and '=' before letters) with the
        // total row last; columns 1 to 4 are November to February and column 5 the row total, e.g.
        // 58.50 + 5.00 + 150.35 + 337.59 = 551.44.
        QCOMPARE(shownColumn(w, 0),
                 (QStringList{QStringLiteral("(none)"), QStringLiteral("=A1"), QStringLiteral("ANN"),
                              QStringLiteral("BOB"), QStringLiteral("Total")}));
        QCOMPARE(w.table()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("2025-11"));
        QCOMPARE(w.table()->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("2026-02"));
        QCOMPARE(shownColumn(w, 5),
                 (QStringList{QStringLiteral("58.50"), QStringLiteral("5.00"), QStringLiteral("150.35"),
                              QStringLiteral("337.59"), QStringLiteral("551.44")}));
        // Column 3 is January: only (none) and BOB collected, 47.00 + 250.00 = 297.00, the same
        // figure as January's point on the chart's total line (29700 cents).
        QCOMPARE(shownColumn(w, 3),
                 (QStringList{QStringLiteral("47.00"), QStringLiteral("0.00"), QStringLiteral("0.00"),
                              QStringLiteral("250.00"), QStringLiteral("297.00")}));

        // By the total, largest first: as numbers (as texts "58.50" would
        // come before "337.59"), and the total row stays last.
        w.table()->sortByColumn(5, Qt::DescendingOrder);
        QCOMPARE(shownColumn(w, 0),
                 (QStringList{QStringLiteral("BOB"), QStringLiteral("ANN"), QStringLiteral("(none)"),
                              QStringLiteral("=A1"), QStringLiteral("Total")}));
        w.table()->sortByColumn(5, Qt::AscendingOrder);
        QCOMPARE(shownColumn(w, 0).first(), QStringLiteral("=A1"));
        QCOMPARE(shownColumn(w, 0).last(), QStringLiteral("Total"));

        // The client's payments alone: the same computation, other figures,
        // the order kept by the same column.
        chooseSeries(w, Series::Payments);
        // The new series is answered from figures already computed: no computation starts, and the
        // ascending sort on column 5 is applied to the new amounts, so =A1 with 0.00 comes first
        // and ANN with 50.05 last.
        QVERIFY(!w.isComputing());
        QCOMPARE(shownColumn(w, 5),
                 (QStringList{QStringLiteral("0.00"), QStringLiteral("8.50"), QStringLiteral("12.34"),
                              QStringLiteral("50.05"), QStringLiteral("70.89")}));
        QCOMPARE(shownColumn(w, 0),
                 (QStringList{QStringLiteral("=A1"), QStringLiteral("(none)"), QStringLiteral("BOB"),
                              QStringLiteral("ANN"), QStringLiteral("Total")}));

        // The chart: a bar per month of the series shown, and the agency's
        // total as a line.
        chooseSeries(w, Series::Both);
        const ReportChart &chart = w.chartView()->reportChart();
        QCOMPARE(chart.categories, (QStringList{QStringLiteral("2025-11"), QStringLiteral("2025-12"),
                                                QStringLiteral("2026-01"), QStringLiteral("2026-02")}));
        // With both series: checks and payments as stacked bars plus the total line, whose values
        // are their sum month by month, e.g. November 11000 + 1234 = 12234 cents.
        QCOMPARE(chart.series.size(), 3);
        QCOMPARE(chart.series.at(0).name, QStringLiteral("Ledger checks"));
        QCOMPARE(centsOf(chart.series.at(0).values), (QList<qint64>{11000, 30, 29000, 8025}));
        QCOMPARE(chart.series.at(1).name, QStringLiteral("Client payments"));
        QCOMPARE(centsOf(chart.series.at(1).values), (QList<qint64>{1234, 2150, 700, 3005}));
        QCOMPARE(chart.series.at(2).kind, ReportChart::Kind::Line);
        QCOMPARE(centsOf(chart.series.at(2).values), (QList<qint64>{12234, 2180, 29700, 11030}));
        QCOMPARE(chart.bars, ReportChart::Bars::Stacked);
        // With checks alone the chart keeps two series, the bars and the line; the line then
        // equals the checks, 11000, 30, 29000 and 8025 cents, which add up to the 480.55 total of
        // the printed report below.
        chooseSeries(w, Series::Checks);
        QCOMPARE(w.chartView()->reportChart().series.size(), 2);
        QCOMPARE(centsOf(w.chartView()->reportChart().series.at(1).values),
                 (QList<qint64>{11000, 30, 29000, 8025}));

        // The printed report follows the order shown, with the total row and the chart.
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdPrint")), Qt::LeftButton);
        // Printed while checks are shown and column 5 sorted ascending: checks per collector are
        // =A1 5.00, (none) 50.00, ANN 100.30 and BOB 325.25, so =A1 leads; the total row is held
        // apart from the four rows.
        const auto report = f.services.lastReport();
        QVERIFY(report);
        QCOMPARE(report->title, QStringLiteral("Collections 2025-11 to 2026-02: ledger checks"));
        QCOMPARE(report->rows.size(), 4);
        QCOMPARE(report->rows.at(0).at(0).toString(), QStringLiteral("=A1"));
        QCOMPARE(report->totalRow.at(5).value<Money>(), Money::fromCents(48055));
        QVERIFY(report->landscape);
        QCOMPARE(report->chart.series.size(), 2);
        w.close();
        // No top-level window may stay visible once the window is closed, whatever the print
        // opened.
        QCOMPARE(visibleTopLevelWindows(), QStringList());
    }

    void tableCsvAndSpreadsheetGiveTheSameFigures()
    {
        TORVALE_BACKEND();
        CollectionsWindowFixture shown(backend, false);
        QVERIFY2(shown.computed(), qPrintable(shown.error()));
        CollectionsWindow &w = shown.window();
        // Sorted by December, largest first, so the order compared below is the sort's and not the
        // computation's.
        w.table()->sortByColumn(2, Qt::DescendingOrder);
        const ReportDocument doc = w.report();
        const QStringList csv = ReportOutput::csvLines(doc);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("collections.xlsx"));
        QString error;
        QVERIFY2(ReportSpreadsheet::write(doc, path, &error), qPrintable(error));
        // Cells keyed by reference such as "A7", each with its kind ("n" number, "f" formula) and
        // its stored text.
        const QMap<QString, XlsxCell> sheet = xlsxCells(path);
        QVERIFY(!sheet.isEmpty());

        const QAbstractItemModel *m = w.table()->model();
        QCOMPARE(m->rowCount(), 5);
        QCOMPARE(csv.size(), 1 + 4); // the titles and the rows; the total row is the document's own
        for (int r = 0; r < m->rowCount(); ++r) {
            // The total row has no CSV line, so only its sheet cells are checked.
            const bool total = r == m->rowCount() - 1;
            const QStringList line = total ? QStringList() : fields(csv.at(r + 1));
            const int sheetRow = ReportSpreadsheet::firstDataRow + r + 1;
            for (int c = 0; c < m->columnCount(); ++c) {
                // Column letters are built as 'A' + c, enough for the six columns here (A to F)
                // but not past Z.
                const QString ref = QChar(QLatin1Char('A').unicode() + c) + QString::number(sheetRow);
                const QByteArray where = ref.toUtf8();
                const XlsxCell cell = sheet.value(ref);
                if (c == 0) {
                    const QString shown = m->index(r, 0).data().toString();
                    // The collector column must stay text in the sheet, neither a number nor a
                    // formula, so "=A1" is never evaluated.
                    QVERIFY2(cell.kind != QLatin1String("n") && cell.kind != QLatin1String("f"),
                             where.constData());
                    QCOMPARE(cell.value, shown);
                    if (!total)
                        QCOMPARE(line.at(0), ReportOutput::csvCell(shown));
                    continue;
                }
                // Amounts are taken as whole cents from the sort role, not parsed back from the
                // shown text.
                const qint64 cents = m->index(r, c).data(ReportTableSort::sortRole).toLongLong();
                const Money amount = Money::fromCents(cents);
                if (!total)
                    QCOMPARE(line.at(c), amount.toDecimalString());
                QCOMPARE(cell.kind, QStringLiteral("n"));
                // The number nearest the exact amount, not one within a tolerance.
                QVERIFY2(cell.value.toDouble() == amount.toDecimalString().toDouble(), where.constData());
            }
        }
        // The formula-looking collector: inert in the CSV, a text cell in the sheet.
        QVERIFY(csv.contains(QStringLiteral("'=A1,0.00,0.00,0.00,5.00,5.00")));
    }

    void cancelKeepsTheFiguresShownBefore()
    {
        TORVALE_BACKEND();
        CollectionsWindowFixture shown(backend, false);
        QVERIFY2(shown.computed(), qPrintable(shown.error()));
        AccountFixture &f = shown.f;
        CollectionsWindow &w = shown.window();
        // The figures of the completed November to February run, to compare after the cancel.
        const QStringList before = shownColumn(w, 5);
        w.findChild<QDateEdit *>(QStringLiteral("dtpFrom"))->setDate(QDate(2025, 12, 1));
        // Refresh starts the computation in the background and returns at once, so it is still
        // running when cancel() comes.
        w.refresh();
        QVERIFY(w.isComputing());
        w.cancel();
        QVERIFY(waitComputed(w));
        QVERIFY2(w.statusText().startsWith(QStringLiteral("Cancelled")), qPrintable(w.statusText()));
        // A cancelled run replaces nothing: the table and shownQuery() keep the last completed
        // range, though the From box already says December.
        QCOMPARE(shownColumn(w, 5), before);
        QCOMPARE(w.shownQuery().from, QDate(2025, 11, 1));
        // The next Show works: December to February.
        w.refresh();
        QVERIFY(waitComputed(w));
        QCOMPARE(w.shownQuery().from, QDate(2025, 12, 1));
        // Three months now: the name column, December to February, and the total.
        QCOMPARE(w.model()->columnCount(), 1 + 3 + 1);
        // 429.10 is 551.44 less November's 122.34 (12234 cents on the chart's line).
        QCOMPARE(shownColumn(w, 4).last(), QStringLiteral("429.10"));
        // Neither the cancel nor the second run records a message.
        QVERIFY(f.services.messages().isEmpty());
    }

    void aFailureAndABackwardsRangeAreShown()
    {
        TORVALE_BACKEND();
        AccountFixture f(backend, false);
        QVERIFY2(f.isValid(), qPrintable(f.error()));
        // Dropping Paid makes the window's first computation fail.
        f.open()->exec(QStringLiteral("DROP TABLE Paid"));
        CollectionsWindow w(f.context(), f.context().connectionString(), collectionsFixtureQuery());
        QVERIFY(waitComputed(w));
        // The failure gives exactly one message, an empty table and a status line saying so.
        QCOMPARE(f.services.messages().size(), 1);
        QCOMPARE(w.model()->rowCount(), 0);
        QCOMPARE(w.statusText(), QStringLiteral("The collections could not be added up."));

        w.findChild<QDateEdit *>(QStringLiteral("dtpFrom"))->setDate(QDate(2026, 3, 1));
        // A first month of March 2026 comes after the query's last month, February: refresh
        // refuses at once, starts no computation and records a second message naming both months.
        w.refresh();
        QVERIFY(!w.isComputing());
        QCOMPARE(f.services.messages().size(), 2);
        QCOMPARE(f.services.messages().last(),
                 QStringLiteral("The first month (2026-03) comes after the last (2026-02)."));
    }

    void menuItemsOpenTheLastTwelveMonths()
    {
        TORVALE_BACKEND();
        AccountFixture f(backend);
        QVERIFY2(f.isValid(), qPrintable(f.error()));
        fillCollections(*f.open());
        QVERIFY(f.loadScreen());
        // Calling it again returns the object of the first install.
        CollectionsCommands *commands = installCollections(*f.screen);
        QCOMPARE(installCollections(*f.screen), commands);
        const AccountScreenMenus &menus = f.screen->menus();
        QAction *item = menus.mnuSupervisor->findChild<QAction *>(QStringLiteral("mnuCollections"));
        QVERIFY(item);
        QVERIFY(menus.mnuSupervisor->actions().contains(item));
        QCOMPARE(item->text(), QStringLiteral("&Collections..."));
        // The Reports item is looked for among the menu's own actions, by object name.
        QAction *reportItem = nullptr;
        for (QAction *a : menus.mnuReports->actions())
            if (a->objectName() == QLatin1String("mnuReportCollections"))
                reportItem = a;
        QVERIFY(reportItem);
        QCOMPARE(reportItem->text(), QStringLiteral("&Collections..."));
        QVERIFY(menus.mnuReports->menuAction()->isVisible());

        item->trigger();
        // showCollections() is called after each trigger; getting the same pointer after the
        // second item shows the open window is reused.
        CollectionsWindow *w = commands->showCollections();
        QVERIFY(w);
        reportItem->trigger();
        QCOMPARE(commands->showCollections(), w); // one window, brought forward
        // The default range ends with the first day of the fixture clock's current month and
        // starts eleven months earlier, giving twelve month columns between the name and the
        // total.
        const QDate month(f.clock.today().year(), f.clock.today().month(), 1);
        QCOMPARE(w->shownQuery().to, month);
        QCOMPARE(w->shownQuery().from, month.addMonths(-11));
        QVERIFY(waitComputed(*w));
        QCOMPARE(w->model()->columnCount(), 1 + 12 + 1);
        w->close();
        f.screen->close();
        QCOMPARE(visibleTopLevelWindows(), QStringList());
    }
};

QTEST_MAIN(TestCollectionsWindow)
#include "tst_collectionswindow.moc"
