// The report facility: the report made from a record set, the cell texts and
// CSV lines, the PDF that a direct print writes on a machine without a
// printer, and the preview with its two extra commands.
#include "core/db/Connection.h"
#include "core/db/RecordSet.h"
#include "core/values/Money.h"
#include "support/FakeDesktopServices.h"
#include "support/TestDatabase.h"
#include "ui/QtDesktopServices.h"
#include "ui/ReportOutput.h"
#include "ui/ReportPreviewDialog.h"
#include "ui/ReportRenderer.h"
#include "ui/ReportSource.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using namespace torvale;

namespace {

// Fixed print time shared by the helpers and most tests. The expected file name part "2026-01-05
// 09-30" and the "9:30 AM" in the printed line both come from it.
const QDateTime printedAt(QDate(2026, 1, 5), QTime(9, 30));

// A report of `rows` accounts with an amount column and a total.
ReportDocument accounts(int rows)
{
    ReportDocument report;
    report.title = QStringLiteral("Balance Report");
    report.columnTitles = {QStringLiteral("Account"), QStringLiteral("Company"), QStringLiteral("Balance")};
    report.amountColumns = {2};
    Money total;
    for (int i = 0; i < rows; ++i) {
        // Row i gets 100050 + 100·i cents, so rows 0, 1 and 2 hold 1,000.50, 1,001.50 and
        // 1,002.50. Those are the amounts the preview test expects in its CSV, next to accounts
        // 1000, 1001 and 1002.
        const Money balance = Money::fromCents(100050 + 100 * i);
        report.rows << QVariantList{1000 + i, QStringLiteral("Company %1, Inc.").arg(i), balance.toVariant()};
        total += balance;
    }
    // The total row leaves the Company cell as an invalid QVariant. The CSV tests show that this
    // row is not written as a CSV line.
    report.totalRow = {QStringLiteral("Total"), QVariant(), total.toVariant()};
    // longReportsRunOverPages clears these labels from its copy before it compares page images.
    report.labels.insert(QStringLiteral("lblColID"), QStringLiteral("JKL"));
    report.landscape = true;
    report.printedAt = printedAt;
    return report;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An unreadable file yields an empty array. A missing golden file therefore fails the isEmpty
    // check and cannot match an empty export by accident.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pages of a PDF written by Qt: one "/Type /Page" object per page.
int pdfPages(const QByteArray &pdf)
{
    // The negative lookahead stops the page-tree node "/Type /Pages" from being counted as a page.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    // Latin-1 maps every byte to one character, so binary streams in the PDF cannot break the
    // decoding before the search.
    return int(QString::fromLatin1(pdf).count(page));
}

// The page size in points of the first page.
QSizeF mediaBox(const QByteArray &pdf)
{
    // Captures the width and height of the first MediaBox whose origin is 0 0. An empty QSizeF
    // comes back when there is none, which fails the size comparisons.
    static const QRegularExpression box(
        QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)"));
    const QRegularExpressionMatch m = box.match(QString::fromLatin1(pdf));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

bool noPrinter()
{
    // A null default printer means that none is configured. The direct-print tests run only in
    // that case and skip otherwise.
    return QPrinterInfo::defaultPrinter().isNull();
}

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

private slots:
    // US English as the default locale gives amounts like 1,234.50 and dates like 3/4/26.
    // printedLineFollowsTheDateRule changes it only for a moment and then restores it.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup();

    void reportFromRecordSet();
    void cellText_data();
    void cellText();
    void csvLines_data();
    void csvLines();
    void csvTitlesAreNeutralisedToo();
    void csvFileMatchesGolden();
    void printedLineFollowsTheDateRule_data();
    void printedLineFollowsTheDateRule();
    void directPrintWithoutPrinterWritesPdf();
    void printWithoutAPrinterReturnsThePdf();
    void longReportsRunOverPages();
    void wideTablesAreSetInSmallerType_data();
    void wideTablesAreSetInSmallerType();
    void pdfNamesDoNotOverwrite();
    void previewOffersPdfAndCsv();
    void previewAsksForFilesThroughTheServices();
};

void TestReport::cleanup()
{
    // After every test no top-level widget may still be visible. This catches a dialog that a
    // timer callback failed to close, and the failure names its class.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), w->metaObject()->className());
}

void TestReport::reportFromRecordSet()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    auto c = db.open();
    // Inserts accounts 10, 20 and 30 with balances 12.5, 25 and 37.5.
    for (int i = 1; i <= 3; ++i)
        c->exec(QStringLiteral("INSERT INTO Account (Account, Company, Balance) VALUES (?, ?, ?)"),
                {i * 10, QStringLiteral("Company %1").arg(i), 12.5 * i});
    RecordSet rs;
    // The descending order puts account 30 first. The row checks below depend on that order, not
    // on insertion order.
    rs.open(c, QStringLiteral("select Account, Company, Balance from Account order by Account desc"));
    // Moves the set off its starting record. The position check at the end then shows that
    // building the report reads all rows but leaves the current record where it was.
    rs.moveNext();

    const ReportDocument report = ::torvale::reportFromRecordSet(
        rs, QStringLiteral("Payments"), printedAt, {{QStringLiteral("lblAcc"), QStringLiteral("30")}});
    QCOMPARE(report.title, QStringLiteral("Payments"));
    QCOMPARE(report.columnTitles, (QStringList{"Account", "Company", "Balance"}));
    QCOMPARE(report.rows.size(), 3);
    QCOMPARE(report.rows.at(0).at(0).toInt(), 30); // the set's order
    QCOMPARE(report.rows.at(2).at(1).toString(), QStringLiteral("Company 1"));
    // Row 1 is account 20, so its balance of 25.0 must come back as Money of 2500 cents, not as a
    // double.
    QCOMPARE(report.rows.at(1).at(2), Money::fromCents(2500).toVariant());
    QCOMPARE(report.amountColumns, QList<int>{2});
    QCOMPARE(report.labels.value(QStringLiteral("lblAcc")), QStringLiteral("30"));
    QVERIFY(report.landscape);
    QCOMPARE(report.printedAt, printedAt);
    QCOMPARE(rs.absolutePosition(), 2); // the set did not move
}

void TestReport::cellText_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    // Column 2 is the amount column in accounts(), so it gets grouping and exactly two decimals.
    // The text "17" is read as an amount too, and an empty value gives an empty cell.
    QTest::newRow("amount with cents and grouping") << 2 << QVariant(1234.5) << "1,234.50";
    QTest::newRow("amount given as text") << 2 << QVariant(QStringLiteral("17")) << "17.00";
    QTest::newRow("empty amount") << 2 << QVariant() << "";
    // Columns that are not amount columns are formatted by the value's type: a date in US short
    // form, a bool as Yes.
    QTest::newRow("date") << 0 << QVariant(QDate(2026, 3, 4)) << "3/4/26";
    QTest::newRow("yes/no") << 0 << QVariant(true) << "Yes";
    QTest::newRow("text") << 1 << QVariant(QStringLiteral("O`Neil")) << "O`Neil";
}

void TestReport::cellText()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    // accounts(0) supplies only the column layout; the cell text depends on the column index and
    // the value.
    const ReportRenderer renderer(accounts(0), printedAt);
    QCOMPARE(renderer.cellText(column, value), text);
}

void TestReport::csvLines_data()
{
    QTest::addColumn<QVariantList>("row");
    QTest::addColumn<QString>("line");

    // Header plus one data line per row. Amounts get two decimals but no grouping, unlike on the
    // page.
    QTest::newRow("plain") << QVariantList{7, QStringLiteral("Acme"), 5.0} << "7,Acme,5.00";
    QTest::newRow("comma quoted") << QVariantList{7, QStringLiteral("Acme, Inc."), 1234.5}
                                  << "7,\"Acme, Inc.\",1234.50";
    // An embedded quote is doubled and forces quoting. The empty amount becomes an empty last
    // field, so the line ends with a comma.
    QTest::newRow("quote doubled") << QVariantList{7, QStringLiteral("The \"Big\" One"), QVariant()}
                                   << "7,\"The \"\"Big\"\" One\",";
    QTest::newRow("line break quoted") << QVariantList{7, QStringLiteral("a\nb"), 1.0} << "7,\"a\nb\",1.00";
    // A text that a spreadsheet would take for a formula gets an apostrophe
    // in front; numbers (a negative amount included) stay numbers.
    QTest::newRow("equals sign") << QVariantList{7, QStringLiteral("=1+2"), 1.0} << "7,'=1+2,1.00";
    QTest::newRow("plus sign") << QVariantList{7, QStringLiteral("+1 Freight"), 1.0} << "7,'+1 Freight,1.00";
    QTest::newRow("minus sign") << QVariantList{7, QStringLiteral("-Minus Air"), 1.0} << "7,'-Minus Air,1.00";
    QTest::newRow("at sign") << QVariantList{7, QStringLiteral("@SUM(A1)"), 1.0} << "7,'@SUM(A1),1.00";
    QTest::newRow("tab") << QVariantList{7, QStringLiteral("\t=1"), 1.0} << "7,'\t=1,1.00";
    // The carriage return forces quoting, and the apostrophe goes inside the quotes, in front of
    // the CR.
    QTest::newRow("carriage return, quoted after the apostrophe")
        << QVariantList{7, QStringLiteral("\r=1"), 1.0} << "7,\"'\r=1\",1.00";
    // Neutralising comes first; quoting and quote doubling then apply to the text with its
    // apostrophe.
    QTest::newRow("formula with a comma and quotes")
        << QVariantList{7, QStringLiteral("=HYPERLINK(\"x\",\"y\")"), 1.0}
        << "7,\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\",1.00";
    // Only a leading sign counts; signs later in the text leave it unchanged.
    QTest::newRow("sign inside the text") << QVariantList{7, QStringLiteral("A=B-C"), 1.0} << "7,A=B-C,1.00";
    // Numeric values stay plain even though their text starts with a minus.
    QTest::newRow("negative numbers stay numbers")
        << QVariantList{-7, QStringLiteral("Acme"), -5.0} << "-7,Acme,-5.00";
}

void TestReport::csvLines()
{
    QFETCH(QVariantList, row);
    QFETCH(QString, line);
    ReportDocument report = accounts(0);
    report.rows << row;
    const QStringList lines = ReportOutput::csvLines(report);
    // accounts() sets a total row, yet only the header and the added row come out. The total is
    // not exported.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), QStringLiteral("Account,Company,Balance"));
    QCOMPARE(lines.at(1), line);
}

void TestReport::csvTitlesAreNeutralisedToo()
{
    ReportDocument report = accounts(1);
    // Column titles go through the same formula neutralising as cells.
    report.columnTitles[1] = QStringLiteral("=Company");
    QCOMPARE(ReportOutput::csvLines(report).value(0), QStringLiteral("Account,'=Company,Balance"));
}

// The exported file byte for byte: UTF-8 with a byte-order mark (names
// outside Windows-1252 kept), CR LF, formula-looking texts neutralised.
void TestReport::csvFileMatchesGolden()
{
    ReportDocument report = accounts(0);
    // Assumes that parse succeeds for each literal, because its result is dereferenced without a
    // check.
    const auto money = [](const char *text) { return Money::parse(QString::fromLatin1(text))->toVariant(); };
    report.rows = {
        {1000, QStringLiteral("Z\u00fcrich \u0141\u00f3d\u017a Cargo, Ltd."), money("1234.5")},
        {1001, QStringLiteral("=HYPERLINK(\"http://example.com\")"), money("-7")},
        {1002, QStringLiteral("+1 Freight"), money("0.1")},
        {1003, QStringLiteral("-Minus Air"), QVariant()},
        {1004, QStringLiteral("@Home Cargo"), money("5")},
        {1005, QStringLiteral("\tTabbed Lines"), money("1")},
        {1006, QStringLiteral("\rReturned Freight"), money("2")},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.csv"));
    QString error;
    QVERIFY2(ReportOutput::writeCsv(report, path, &error), qPrintable(error));
    // The golden file is found through the TORVALE_TEST_DATA environment variable. If it is unset
    // or the file is missing, the isEmpty check fails.
    const QByteArray golden =
        readAll(qEnvironmentVariable("TORVALE_TEST_DATA") + QStringLiteral("/ui/report_export.csv"));
    QVERIFY(!golden.isEmpty());
    QCOMPARE(readAll(path), golden);

    // A file that cannot be written is reported, and nothing is left behind.
    const QString blocked = dir.filePath(QStringLiteral("export.csv/inside.csv"));
    QVERIFY(!ReportOutput::writeCsv(report, blocked, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(path), golden);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("export.csv")});
}

void TestReport::printedLineFollowsTheDateRule_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << "C";
    QTest::newRow("en_US") << "en_US";
    // de_DE orders day and month differently and uses a 24-hour clock. This row shows the printed
    // line ignores the locale.
    QTest::newRow("de_DE") << "de_DE";
}

// "Printed" shows the date as every screen does (month/day/two-digit year),
// whatever the locale.
void TestReport::printedLineFollowsTheDateRule()
{
    QFETCH(QString, locale);
    // The locale is restored before the comparisons. A failing QCOMPARE returns at once and would
    // otherwise leave the changed locale for later tests.
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    const QString printed =
        ReportRenderer(accounts(1), QDateTime(QDate(2026, 1, 5), QTime(14, 7))).printedText();
    const QString early = ReportRenderer(accounts(1), printedAt).printedText();
    QLocale::setDefault(before);
    QCOMPARE(printed, QStringLiteral("Printed 1/5/26 2:07 PM"));
    QCOMPARE(early, QStringLiteral("Printed 1/5/26 9:30 AM"));
}

void TestReport::directPrintWithoutPrinterWritesPdf()
{
    if (!noPrinter())
        QSKIP("this machine has a printer; the direct print would use it");
    QTemporaryDir dir;
    // With no printer, the report goes to a PDF in the given folder. The name is built from the
    // title and printedAt, and printerName stays empty.
    const ReportOutput::PrintResult result = ReportOutput::printDirect(accounts(5), printedAt, dir.path());
    QVERIFY2(result.ok(), qPrintable(result.error));
    QVERIFY(result.printerName.isEmpty());
    QCOMPARE(QFileInfo(result.pdfPath).fileName(), QStringLiteral("Balance Report 2026-01-05 09-30.pdf"));
    QCOMPARE(QFileInfo(result.pdfPath).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    const QByteArray pdf = readAll(result.pdfPath);
    QVERIFY(pdf.startsWith("%PDF-"));
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    // Five rows fit on one landscape page.
    QCOMPARE(pdfPages(pdf), 1);
    // Landscape letter: 11 by 8.5 inches.
    QVERIFY(mediaBox(pdf) == QSizeF(792, 612));
    // Written whole: nothing but the report is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(result.pdfPath).fileName()});
}

void TestReport::printWithoutAPrinterReturnsThePdf()
{
    if (!noPrinter())
        QSKIP("this machine has a printer; the direct print would use it");
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    // printReport gets no folder, and the test expects the PDF in the current directory. It
    // therefore points the directory at the temporary folder.
    QVERIFY(QDir::setCurrent(dir.path()));
    QString shown;
    // The zero timer fires once an event loop runs. That includes any modal dialog printReport
    // opens, so the test records a message box's text and closes the dialog instead of hanging.
    QTimer::singleShot(0, qApp, [&shown] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            shown = box->text();
        if (modal)
            modal->close();
    });
    QtDesktopServices services;
    const PrintOutcome outcome = services.printReport(accounts(2));
    // The directory is restored before any comparison can return early, since the temporary folder
    // is deleted when the test ends.
    QDir::setCurrent(before);
    QCOMPARE(outcome.error, QString());
    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    // Canonical paths make a relative savedAs and the absolute listing path compare equal.
    QCOMPARE(QFileInfo(outcome.savedAs).canonicalFilePath(),
             QFileInfo(dir.filePath(files.first())).canonicalFilePath());
    // The caller tells the user; the service itself shows nothing.
    QApplication::processEvents();
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
}

void TestReport::wideTablesAreSetInSmallerType_data()
{
    QTest::addColumn<int>("amountColumns");
    QTest::addColumn<bool>("smaller");
    QTest::addColumn<bool>("oneLine");
    // A year of months with millions in each fits in smaller type; a table
    // of forty such columns cannot fit and wraps in the smallest.
    QTest::newRow("three columns") << 3 << false << true;
    QTest::newRow("a year of months and a total") << 13 << true << true;
    QTest::newRow("forty columns") << 40 << true << false;
}

void TestReport::wideTablesAreSetInSmallerType()
{
    QFETCH(int, amountColumns);
    QFETCH(bool, smaller);
    QFETCH(bool, oneLine);
    ReportDocument doc;
    doc.title = QStringLiteral("Collections");
    doc.landscape = true;
    doc.columnTitles << QStringLiteral("Collector");
    for (int c = 1; c <= amountColumns; ++c) {
        // Titles are 2026-01, 2026-02 and so on, zero-padded to two digits.
        doc.columnTitles << QStringLiteral("2026-%1").arg(c, 2, 10, QLatin1Char('0'));
        doc.amountColumns << c;
    }
    for (int r = 0; r < 6; ++r) {
        QVariantList row{QStringLiteral("RKM")};
        for (int c = 1; c <= amountColumns; ++c)
            row << Money::fromCents(235388010 + r).toVariant(); // 2,353,880.10
        doc.rows << row;
    }
    // The total row copies the first row, with "Total" as its label, so it is as wide as the data
    // rows.
    doc.totalRow = doc.rows.first();
    doc.totalRow[0] = QStringLiteral("Total");
    const ReportRenderer::TableFit fit = ReportRenderer(doc, printedAt).tableFit();
    // tableFit reports the body type size in points and whether each row fits on one line. The
    // point size is printed when the line check fails.
    QVERIFY2(fit.oneLine == oneLine, qPrintable(QString::number(fit.bodyPoints)));
    QCOMPARE(fit.bodyPoints < 9, smaller);
    // Six points is the smallest size allowed, even for the forty-column table that must wrap.
    QVERIFY2(fit.bodyPoints >= 6.0, qPrintable(QString::number(fit.bodyPoints)));
    // Nothing but the type changes for a table that fits.
    if (!smaller)
        QCOMPARE(fit.bodyPoints, 9.0);
}

void TestReport::longReportsRunOverPages()
{
    QTemporaryDir dir;
    const QString shortPath = dir.filePath(QStringLiteral("short.pdf"));
    const QString longPath = dir.filePath(QStringLiteral("long.pdf"));
    QString error;
    // writePdf returns the number of pages written, so three rows must give exactly one page.
    QCOMPARE(ReportOutput::writePdf(accounts(3), printedAt, shortPath, &error), 1);
    const int pages = ReportOutput::writePdf(accounts(200), printedAt, longPath, &error);
    // 200 rows must need more than three pages; the error text is shown if none were written.
    QVERIFY2(pages > 3, qPrintable(error));
    QCOMPARE(pdfPages(readAll(longPath)), pages);

    // Every page starts with the title and the column headings: the top inch
    // of the last page looks like that of the first.
    ReportDocument noLabels = accounts(200);
    noLabels.labels.clear();
    const ReportRenderer renderer(noLabels, printedAt);
    int count = 1;
    // pageImage gives a null image past the last page, so this loop counts the pages.
    while (!renderer.pageImage(count + 1, true, 96).isNull())
        ++count;
    QVERIFY(count > 1);
    const QImage first = renderer.pageImage(1, true, 96);
    const QImage last = renderer.pageImage(count, true, 96);
    // At 96 dpi the top 96 pixels are the top inch of the page.
    const QImage firstTop = first.copy(0, 0, first.width(), 96);
    QCOMPARE(last.copy(0, 0, last.width(), 96), firstTop);
    QImage blank(firstTop.size(), firstTop.format());
    blank.fill(Qt::white);
    // A blank top inch would make the equality above trivially true.
    QVERIFY(firstTop != blank);
    // The second inch holds different rows on the first and last pages, so it must differ.
    QVERIFY(first.copy(0, 96, first.width(), 96) != last.copy(0, 96, last.width(), 96)); // other rows

    // A portrait page is taller and holds more rows.
    ReportDocument portrait = accounts(200);
    portrait.landscape = false;
    const QString portraitPath = dir.filePath(QStringLiteral("portrait.pdf"));
    const int portraitPages = ReportOutput::writePdf(portrait, printedAt, portraitPath, &error);
    // The same 200 rows need fewer portrait pages than landscape ones.
    QVERIFY(portraitPages < pages);
    // Portrait letter is 612 × 792 points.
    QVERIFY(mediaBox(readAll(portraitPath)) == QSizeF(612, 792));
}

void TestReport::pdfNamesDoNotOverwrite()
{
    QTemporaryDir dir;
    const QString first = ReportOutput::pdfPathFor(dir.path(), QStringLiteral("Notes: 12/34"), printedAt);
    // The colon and slashes become hyphens, and the print time is appended: "Notes: 12/34" gives
    // "Notes- 12-34 2026-01-05 09-30.pdf".
    QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("Notes- 12-34 2026-01-05 09-30.pdf"));
    QVERIFY(ReportOutput::writePdf(accounts(1), printedAt, first) > 0);
    const QString second = ReportOutput::pdfPathFor(dir.path(), QStringLiteral("Notes: 12/34"), printedAt);
    // Because the first name now exists, " (2)" is inserted before the extension instead of
    // overwriting the file.
    QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("Notes- 12-34 2026-01-05 09-30 (2).pdf"));
}

void TestReport::previewOffersPdfAndCsv()
{
    QTemporaryDir dir;
    bool orientationLandscape = false;
    bool pdfSaved = false;
    bool csvSaved = false;
    bool actionsOnToolBar = false;
    // Runs inside the modal loop of previewReport. Any other modal dialog is closed. On the
    // preview it checks the page orientation and the toolbar actions, then saves both files.
    // reject() ends the dialog so that previewReport returns.
    QTimer::singleShot(0, qApp, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *preview = qobject_cast<ReportPreviewDialog *>(modal);
        if (!preview) {
            if (modal)
                modal->close();
            return;
        }
        orientationLandscape = preview->printer()->pageLayout().orientation() == QPageLayout::Landscape;
        QToolBar *bar = preview->findChild<QToolBar *>();
        actionsOnToolBar = bar && bar->actions().contains(preview->savePdfAction()) &&
                           bar->actions().contains(preview->exportCsvAction()) &&
                           bar->actions().contains(preview->exportSpreadsheetAction());
        pdfSaved = preview->savePdf(dir.filePath(QStringLiteral("r.pdf")));
        csvSaved = preview->exportCsv(dir.filePath(QStringLiteral("r.csv")));
        preview->reject();
    });
    QtDesktopServices services;
    // An empty string from previewReport means no error.
    QCOMPARE(services.previewReport(accounts(3)), QString());
    QVERIFY(orientationLandscape);
    QVERIFY(actionsOnToolBar);
    QVERIFY(pdfSaved && csvSaved);
    QVERIFY(readAll(dir.filePath(QStringLiteral("r.pdf"))).startsWith("%PDF-"));
    // The exact bytes: a UTF-8 byte-order mark, CR LF line ends, company names quoted because of
    // their comma, and no total line.
    QCOMPARE(readAll(dir.filePath(QStringLiteral("r.csv"))),
             QByteArray("\xEF\xBB\xBF"
                        "Account,Company,Balance\r\n1000,\"Company 0, Inc.\",1000.50\r\n"
                        "1001,\"Company 1, Inc.\",1001.50\r\n1002,\"Company 2, Inc.\",1002.50\r\n"));
}

void TestReport::previewAsksForFilesThroughTheServices()
{
    QTemporaryDir dir;
    FakeDesktopServices services;
    QPrinter printer;
    // A PDF output format lets the dialog run without a real printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    ReportPreviewDialog preview(accounts(2), printedAt, &printer, services);
    const QString csv = dir.filePath(QStringLiteral("chosen.csv"));
    const QString pdf = dir.filePath(QStringLiteral("chosen.pdf"));
    const QString xlsx = dir.filePath(QStringLiteral("chosen.xlsx"));

    // Each expectSaveFile scripts the answer to the next save dialog. std::nullopt acts as a
    // cancel, and the export must then write nothing.
    services.expectSaveFile(std::nullopt); // cancelled: nothing is written
    preview.exportCsvAction()->trigger();
    services.expectSaveFile(csv);
    preview.exportCsvAction()->trigger();
    services.expectSaveFile(xlsx);
    preview.exportSpreadsheetAction()->trigger();
    services.expectSaveFile(pdf);
    preview.savePdfAction()->trigger();

    QVERIFY(services.scriptUsed());
    // All four asks are counted, the cancelled one included.
    QCOMPARE(services.count(FakeDesktopServices::Kind::SaveFile), 4);
    // Call 2 is the spreadsheet export. The order is cancelled CSV, CSV, workbook, PDF.
    QCOMPARE(services.calls().at(2).filter, QStringLiteral("Excel workbooks (*.xlsx)"));
    QVERIFY(services.calls().at(2).text.endsWith(QLatin1String(".xlsx")));
    // The first call is the cancelled CSV ask. Its title, suggested name and filter are checked
    // even though nothing was saved.
    const FakeDesktopServices::Call &asked = services.calls().first();
    QCOMPARE(asked.title, QStringLiteral("Export CSV"));
    QVERIFY2(asked.text.endsWith(QLatin1String(".csv")), qPrintable(asked.text));
    QCOMPARE(asked.filter, QStringLiteral("CSV files (*.csv)"));
    QCOMPARE(services.calls().last().filter, QStringLiteral("PDF files (*.pdf)"));
    // Only three files exist, which confirms that the cancelled export left nothing behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             (QStringList{"chosen.csv", "chosen.pdf", "chosen.xlsx"}));
    // An .xlsx workbook is a ZIP archive, and ZIP files start with "PK".
    QVERIFY(readAll(xlsx).startsWith("PK"));
    QVERIFY(readAll(csv).startsWith("\xEF\xBB\xBF"
                                    "Account,Company,Balance\r\n1000,"));
    QVERIFY(readAll(pdf).startsWith("%PDF-"));
    // No message was shown, so every save and export succeeded without an error box.
    QVERIFY(services.messages().isEmpty());
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
