// torvale-admin report: the portfolio aging and the collections of the
// hand-worked fixtures written as CSV (byte for byte as the golden files),
// as spreadsheets read back and as PDF on both databases, and the exit codes
// of a bad command line and a failed write.
#include "aging/PortfolioFixture.h"
#include "reports/CollectionsFixture.h"
#include "support/ProgramRun.h"
#include "support/TestDatabase.h"
#include "support/XlsxReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace torvale;

namespace {

using Run = torvale::test::ProgramRun;

// Runs the admin program at the path the build supplies as TORVALE_ADMIN. The callers read its
// exit code and its standard output and error text from run.exitCode, run.out and run.err.
Run admin(const QStringList &arguments)
{
    return torvale::test::runProgram(QStringLiteral(TORVALE_ADMIN), arguments);
}

// A missing or unreadable file gives an empty array, not an error. So a caller that must tell a
// missing file from empty output checks isEmpty itself.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray golden(const QString &name)
{
    // The golden files sit under the folder named by TORVALE_TEST_DATA. If that variable points
    // nowhere useful, the read comes back empty, and the isEmpty check in csvIsTheGoldenFile turns
    // this into a failure instead of a match against empty output.
    return readBytes(qEnvironmentVariable("TORVALE_TEST_DATA") + QLatin1Char('/') + name);
}

// These two names choose both the fixture and the period arguments in fixtureArguments and
// writeFixtureReport. Any report name other than kAging is treated as collections.
const QString kAging = QStringLiteral("portfolio-aging");
const QString kCollections = QStringLiteral("collections");

// The command line that writes `report` over its fixture's day or months
// to `out`, with `options` besides.
QStringList fixtureArguments(const QString &report, const QString &connection, const QString &out,
                             const QStringList &options = {})
{
    QStringList arguments{QStringLiteral("report"), report};
    // Aging takes a single as-of day and collections takes a month range. The golden files and the
    // figures in spreadsheetHoldsTheSameFigures were worked for exactly this day and this range,
    // so they change together.
    if (report == kAging)
        arguments << QStringLiteral("--as-of") << QStringLiteral("2026-03-31");
    else
        arguments << QStringLiteral("--from") << QStringLiteral("2025-11") << QStringLiteral("--to")
                  << QStringLiteral("2026-02");
    // The row's own options go between the period and --out, and the connection string comes last.
    // A row can therefore add --by or --series without repeating the fixed arguments.
    return arguments << options << QStringLiteral("--out") << out << QStringLiteral("--connection")
                     << connection;
}

// Fills `db` with the hand-worked fixture of `report` and writes the report
// of it to `path`.
Run writeFixtureReport(const TestDatabase &db, const QString &report, const QString &path,
                       const QStringList &options = {})
{
    // Whatever open returns is a temporary that lives only until the end of its statement. The
    // fixture is written through it and released before the separate admin process reads the same
    // database.
    if (report == kAging)
        fillPortfolio(*db.open());
    else
        fillCollections(*db.open());
    // The report goes to `path`, and the connection string points the program at the database just
    // filled.
    return admin(fixtureArguments(report, db.connectionString(), path, options));
}

} // namespace

class TestAdminReport : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs every test function once per global row. Because TestDatabase adds one row for
    // each backend, every check below runs against each database.
    void initTestCase_data() { TestDatabase::addBackendRows(); }

    // Each row gives the report, the extra options and the golden file's path under the test data
    // folder. The portfolio row's fixture contains a name that looks like a formula, which the CSV
    // must write so it is not evaluated.
    void csvIsTheGoldenFile_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("goldenFile");
        QTest::newRow("aging by collector")
            << kAging << QStringList{QStringLiteral("--by"), QStringLiteral("collector")}
            << QStringLiteral("aging/portfolio-aging-collector.csv");
        QTest::newRow("aging by portfolio (a formula-looking name made inert)")
            << kAging << QStringList{QStringLiteral("--by"), QStringLiteral("portfolio")}
            << QStringLiteral("aging/portfolio-aging-portfolio.csv");
        QTest::newRow("collections, both (the default)")
            << kCollections << QStringList() << QStringLiteral("reports/collections-both.csv");
        QTest::newRow("collections, payments")
            << kCollections << QStringList{QStringLiteral("--series"), QStringLiteral("payments")}
            << QStringLiteral("reports/collections-payments.csv");
    }
    void csvIsTheGoldenFile()
    {
        QFETCH(QString, report);
        QFETCH(QStringList, options);
        QFETCH(QString, goldenFile);
        TORVALE_FRESH_DATABASE(db, true);
        // The temporary folder is removed when it goes out of scope, so every row writes into an
        // empty folder of its own.
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("report.csv"));
        const Run run = writeFixtureReport(db, report, path, options);
        // If the program fails, its printed output becomes the failure message so the reason shows
        // in the test log.
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        const QByteArray expected = golden(goldenFile);
        // Keeps a missing golden file from matching a report that happens to be empty.
        QVERIFY(!expected.isEmpty());
        // The comparison is on raw bytes, so any difference fails the row, leading bytes and line
        // endings included.
        QCOMPARE(readBytes(path), expected);
    }

    void spreadsheetHoldsTheSameFigures()
    {
        TORVALE_FRESH_DATABASE(db, true);
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("aging.xlsx"));
        const Run run =
            writeFixtureReport(db, kAging, path, {QStringLiteral("--by"), QStringLiteral("portfolio")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        // Maps a cell reference such as "B5" to its text value and its kind. The checks below use
        // kind "n" for numbers and "f" for formulas.
        const QMap<QString, XlsxCell> cells = xlsxCells(path);
        // The rows as the CSV golden file has them, from the fourth row on.
        const QStringList expected[] = {
            {QStringLiteral("Portfolio"), QStringLiteral("Open lines"), QStringLiteral("0-30"),
             QStringLiteral("31-60"), QStringLiteral("61-90"), QStringLiteral("91-120"),
             QStringLiteral("121+"), QStringLiteral("Total")},
            {QStringLiteral("=1+2"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"),
             QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("12.34"), QStringLiteral("12.34")},
            {QStringLiteral("P1"), QStringLiteral("5"), QStringLiteral("300"), QStringLiteral("179.5"),
             QStringLiteral("70.1"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("549.6")},
            {QStringLiteral("P2"), QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("0"),
             QStringLiteral("0"), QStringLiteral("1000.2"), QStringLiteral("99.99"),
             QStringLiteral("1100.19")},
            {QStringLiteral("Total"), QStringLiteral("9"), QStringLiteral("300"), QStringLiteral("179.5"),
             QStringLiteral("70.1"), QStringLiteral("1000.2"), QStringLiteral("112.33"),
             QStringLiteral("1662.13")},
        };
        // Rows r = 0..4 of `expected` land on sheet rows 4..8, and columns c = 0..7 on A..H. For
        // example, r = 1, c = 6 is "G5", which must hold 12.34.
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < 8; ++c) {
                // The letter is 'A' plus the column index, which only works for single-letter
                // columns; eight are used here.
                const QString ref = QChar(QLatin1Char('A').unicode() + c) + QString::number(r + 4);
                // The header row and the first column are text, and every other cell is a number.
                // So "=1+2" must come back as that literal text, not as a computed 3.
                const bool text = c == 0 || r == 0;
                if (text) {
                    QCOMPARE(cells.value(ref).value, expected[r].at(c));
                } else {
                    // The number is the one nearest to the exact amount (the
                    // library writes it with sixteen digits: 70.1 may read
                    // "70.09999999999999", the same number).
                    bool ok = false;
                    // `ok` is false when the stored value does not parse as a number at all, for
                    // example if an amount was written as text.
                    const double written = cells.value(ref).value.toDouble(&ok);
                    QVERIFY2(ok, qPrintable(ref));
                    // Exactly, not within a tolerance.
                    QVERIFY2(written == expected[r].at(c).toDouble(), qPrintable(ref));
                }
                // Checks each cell's kind both ways: a text cell must not be numeric, and a number
                // cell must be. For example, B4 ("Open lines") is text and B5 (1) is a number.
                QCOMPARE(cells.value(ref).kind == QLatin1String("n"), !text);
            }
        }
        // The title in A1 starts with the report name and its as-of day. The table itself starts
        // on row 4.
        QVERIFY(cells.value(QStringLiteral("A1"))
                    .value.startsWith(QStringLiteral("Portfolio aging as of 2026-03-31")));
    }

    // Only one aging grouping and the default collections layout are written as PDF.
    void pdfIsWritten_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("aging by account")
            << kAging << QStringList{QStringLiteral("--by"), QStringLiteral("account")};
        QTest::newRow("collections") << kCollections << QStringList();
    }
    void pdfIsWritten()
    {
        QFETCH(QString, report);
        QFETCH(QStringList, options);
        TORVALE_FRESH_DATABASE(db, true);
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("report.pdf"));
        const Run run = writeFixtureReport(db, report, path, options);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        const QByteArray pdf = readBytes(path);
        // Checks only the PDF header and that at least one page object is present, in either
        // spacing a writer may use. The figures on the page are not compared.
        QVERIFY(pdf.startsWith("%PDF-"));
        QVERIFY(pdf.contains("/Type /Page") || pdf.contains("/Type/Page"));
    }

    void collectionsSpreadsheetHoldsTheSameFigures()
    {
        TORVALE_FRESH_DATABASE(db, true);
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("collections.xlsx"));
        const Run run = writeFixtureReport(db, kCollections, path);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        const QMap<QString, XlsxCell> cells = xlsxCells(path);
        // The golden CSV file's lines, cell by cell from the fourth row on:
        // texts as text cells (the formula-looking collector without its
        // apostrophe), amounts as the numbers nearest them.
        const QStringList lines =
            QString::fromUtf8(golden(QStringLiteral("reports/collections-both.csv")).mid(3))
                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // After the first three bytes are dropped, the golden file must split on CR LF into six
        // nonempty lines: a header and five more. SkipEmptyParts removes the empty piece after the
        // final line break.
        QCOMPARE(lines.size(), 6);
        for (int r = 0; r < lines.size(); ++r) {
            // A plain split on commas takes each golden field as it stands. A field that held a
            // quoted comma would shift every column after it.
            const QStringList expected = lines.at(r).split(QLatin1Char(','));
            for (int c = 0; c < expected.size(); ++c) {
                const QString ref = QChar(QLatin1Char('A').unicode() + c) + QString::number(r + 4);
                const XlsxCell cell = cells.value(ref);
                if (c == 0 || r == 0) {
                    // Header and first-column cells must be neither numbers ("n") nor formulas
                    // ("f"). That is what keeps the formula-looking collector a plain text in the
                    // spreadsheet.
                    QVERIFY2(cell.kind != QLatin1String("n") && cell.kind != QLatin1String("f"),
                             qPrintable(ref));
                    QString text = expected.at(c);
                    if (text.startsWith(QLatin1Char('\'')))
                        text.remove(0, 1);
                    QCOMPARE(cell.value, text);
                } else {
                    // Every amount must be a numeric cell; an amount stored as text fails here
                    // even if its digits match.
                    QCOMPARE(cell.kind, QStringLiteral("n"));
                    // Parsed doubles are compared rather than strings, so a longer digit string
                    // for the same double still passes.
                    QVERIFY2(cell.value.toDouble() == expected.at(c).toDouble(), qPrintable(ref));
                }
            }
        }
        // The title names the month range and says that both series, checks and payments, are in
        // the report.
        QVERIFY(cells.value(QStringLiteral("A1"))
                    .value.startsWith(QStringLiteral("Collections 2025-11 to 2026-02: checks and payments")));
    }

    // In the arguments, "OUT" stands for the row's temporary folder and is replaced before the
    // run. Exit code 2 marks a command line the program refuses; 1 marks a write into a folder
    // that does not exist.
    void badCommandLinesAndFailedWrites_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        const QString aging = QStringLiteral("OUT/aging.csv");
        QTest::newRow("aging: grouping")
            << kAging
            << QStringList{QStringLiteral("--by"), QStringLiteral("month"), QStringLiteral("--out"), aging}
            << 2;
        QTest::newRow("aging: day") << kAging
                                    << QStringList{QStringLiteral("--as-of"), QStringLiteral("31.03.2026"),
                                                   QStringLiteral("--out"), aging}
                                    << 2;
        QTest::newRow("aging: extension")
            << kAging << QStringList{QStringLiteral("--out"), QStringLiteral("OUT/aging.txt")} << 2;
        // Leaving out --out altogether is a command-line error, not a default file name.
        QTest::newRow("aging: no file") << kAging << QStringList{} << 2;
        QTest::newRow("aging: folder missing")
            << kAging << QStringList{QStringLiteral("--out"), QStringLiteral("OUT/none/aging.csv")} << 1;

        const QString collections = QStringLiteral("OUT/collections.csv");
        QTest::newRow("collections: month")
            << kCollections
            << QStringList{QStringLiteral("--from"), QStringLiteral("2025-13"), QStringLiteral("--out"),
                           collections}
            << 2;
        QTest::newRow("collections: a day for a month")
            << kCollections
            << QStringList{QStringLiteral("--to"), QStringLiteral("2026-02-01"), QStringLiteral("--out"),
                           collections}
            << 2;
        QTest::newRow("collections: backwards")
            << kCollections
            << QStringList{QStringLiteral("--from"),  QStringLiteral("2026-02"), QStringLiteral("--to"),
                           QStringLiteral("2025-11"), QStringLiteral("--out"),   collections}
            << 2;
        QTest::newRow("collections: series")
            << kCollections
            << QStringList{QStringLiteral("--series"), QStringLiteral("cash"), QStringLiteral("--out"),
                           collections}
            << 2;
        // An option that only aging takes is refused for collections rather than ignored.
        QTest::newRow("collections: an aging option")
            << kCollections
            << QStringList{QStringLiteral("--by"), QStringLiteral("account"), QStringLiteral("--out"),
                           collections}
            << 2;
        QTest::newRow("collections: extension")
            << kCollections << QStringList{QStringLiteral("--out"), QStringLiteral("OUT/c.txt")} << 2;
        QTest::newRow("collections: no file") << kCollections << QStringList{} << 2;
        QTest::newRow("collections: folder missing")
            << kCollections
            << QStringList{QStringLiteral("--out"), QStringLiteral("OUT/none/collections.xlsx")} << 1;
    }
    void badCommandLinesAndFailedWrites()
    {
        QFETCH(QString, report);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        TORVALE_FRESH_DATABASE(db, true);
        QTemporaryDir out;
        // Every row gets a working connection, so the exit code depends only on the row's
        // arguments and on the write.
        QStringList all{QStringLiteral("report"), report, QStringLiteral("--connection"),
                        db.connectionString()};
        for (const QString &a : arguments)
            all << QString(a).replace(QStringLiteral("OUT"), out.path());
        const Run run = admin(all);
        QCOMPARE(run.exitCode, exitCode);
        // Every failure, whether exit code 1 or 2, must explain itself on standard error.
        QVERIFY(!run.err.isEmpty());
        // The folder must hold no file afterwards, not even a partly written one. Only files
        // directly in the folder are listed.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList());
    }
};

// QTEST_GUILESS_MAIN supplies a main without a GUI application. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestAdminReport)
#include "tst_adminreport.moc"
