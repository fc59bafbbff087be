// A report as a spreadsheet, read back from the file: title and labels,
// bold frozen headings with a filter, amounts as numbers with two decimals,
// dates as dates, whole numbers as numbers, formula-looking texts as text
// cells, the total row; a failed write leaves nothing behind.
#include "support/XlsxReader.h"

#include "core/values/Money.h"
#include "ui/ReportSpreadsheet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace torvale;

namespace {

// Three rows that probe each cell kind: texts starting with =, + or @, a date and a missing date,
// whole numbers, and amounts given both as Money variants and as the text "0.1". With the title,
// labels and heading rows above, the data lands on sheet rows 5 to 7 and the total on row 8.
ReportDocument sample()
{
    ReportDocument r;
    r.title = QStringLiteral("BALANCE REPORT");
    r.columnTitles = {QStringLiteral("Company"), QStringLiteral("Start"), QStringLiteral("Account#"),
                      QStringLiteral("Balance")};
    r.amountColumns = {3};
    r.labels.insert(QStringLiteral("lblColID"), QStringLiteral("TRV"));
    r.printedAt = QDateTime(QDate(2026, 3, 31), QTime(9, 30));
    r.rows << QVariantList{QStringLiteral("=HYPERLINK(\"http://x\")"), QDate(2026, 3, 31), qlonglong(42),
                           Money::fromCents(123456789).toVariant()};
    r.rows << QVariantList{QStringLiteral("+1 Freight"), QVariant(), qlonglong(7),
                           Money::fromCents(999999999999999LL).toVariant()};
    r.rows << QVariantList{QStringLiteral("@Cargo"), QDate(2025, 12, 1), qlonglong(8), QStringLiteral("0.1")};
    // 1,000,123,456,889 cents is 10,001,234,568.89, checked in D8.
    r.totalRow = {QStringLiteral("Total"), QVariant(), QVariant(),
                  Money::fromCents(1000123456889LL).toVariant()};
    return r;
}

} // namespace

class TestReportSpreadsheet : public QObject
{
    Q_OBJECT

private slots:
    void cellsReadBackAsWritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("balance.xlsx"));
        QString error;
        QVERIFY2(ReportSpreadsheet::write(sample(), path, &error), qPrintable(error));
        // Cells come back keyed by reference, such as "D5". An empty map means the file could not
        // be read back at all.
        const QMap<QString, XlsxCell> cells = xlsxCells(path);
        QVERIFY2(!cells.isEmpty(), "unzip could not read the file");
        const QStringList formats = xlsxStyleFormats(path);
        // Maps a cell to its number format through the style index it carries.
        auto formatOf = [&](const QString &ref) { return formats.value(cells.value(ref).style); };

        QCOMPARE(cells.value(QStringLiteral("A1")).value, QStringLiteral("BALANCE REPORT"));
        QVERIFY(cells.value(QStringLiteral("A2")).value.contains(QStringLiteral("Collector ID: TRV")));
        QCOMPARE(cells.value(QStringLiteral("D4")).value, QStringLiteral("Balance"));

        // Texts that look like formulas are text cells.
        for (const QString &ref : {QStringLiteral("A5"), QStringLiteral("A6"), QStringLiteral("A7")})
            QVERIFY2(cells.value(ref).kind == QLatin1String("inlineStr") ||
                         cells.value(ref).kind == QLatin1String("s"),
                     qPrintable(ref + QLatin1Char(' ') + cells.value(ref).kind));
        QCOMPARE(cells.value(QStringLiteral("A5")).value, QStringLiteral("=HYPERLINK(\"http://x\")"));
        QCOMPARE(cells.value(QStringLiteral("A6")).value, QStringLiteral("+1 Freight"));
        for (const XlsxCell &cell : cells)
            QVERIFY(cell.kind != QLatin1String("f"));

        // A date is a day number with a date format.
        QCOMPARE(cells.value(QStringLiteral("B5")).kind, QStringLiteral("n"));
        // Day numbers count from 1899-12-30, the usual spreadsheet date epoch, so 2026-03-31 is
        // written as the number of days between the two.
        QCOMPARE(cells.value(QStringLiteral("B5")).value,
                 QString::number(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 31))));
        QCOMPARE(formatOf(QStringLiteral("B5")), QStringLiteral("yyyy-mm-dd"));
        // The null date in the second data row leaves B6 with no cell at all, rather than an empty
        // one.
        QVERIFY(!cells.contains(QStringLiteral("B6")));
        // Whole numbers and amounts are numbers; amounts with two decimals.
        QCOMPARE(cells.value(QStringLiteral("C5")).value, QStringLiteral("42"));
        QCOMPARE(cells.value(QStringLiteral("D5")).value, QStringLiteral("1234567.89"));
        QCOMPARE(formatOf(QStringLiteral("D5")), QStringLiteral("#,##0.00"));
        QCOMPARE(cells.value(QStringLiteral("D6")).value, QStringLiteral("9999999999999.99"));
        // The text "0.1" in an amount column is written as the number 0.1 with the amount format.
        QCOMPARE(cells.value(QStringLiteral("D7")).value, QStringLiteral("0.1"));
        QCOMPARE(formatOf(QStringLiteral("D7")), QStringLiteral("#,##0.00"));
        // The total row follows the rows.
        QCOMPARE(cells.value(QStringLiteral("A8")).value, QStringLiteral("Total"));
        QCOMPARE(cells.value(QStringLiteral("D8")).value, QStringLiteral("10001234568.89"));
        QCOMPARE(formatOf(QStringLiteral("D8")), QStringLiteral("#,##0.00"));

        // The headings are frozen and filter the rows (not the total).
        const QByteArray sheet = xlsxPart(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY(sheet.contains("state=\"frozen\""));
        QVERIFY(sheet.contains("topLeftCell=\"A5\""));
        // The filter covers the heading row 4 through the last data row 7, leaving the total on
        // row 8 outside it. The frozen panes start at A5, just under the headings.
        QVERIFY(sheet.contains("<autoFilter ref=\"A4:D7\""));
    }

    void aFailedWriteLeavesNothing()
    {
        QTemporaryDir dir;
        // The folder "missing" does not exist, so the write must fail.
        const QString path = dir.filePath(QStringLiteral("missing/balance.xlsx"));
        QString error;
        QVERIFY(!ReportSpreadsheet::write(sample(), path, &error));
        QVERIFY(error.contains(QStringLiteral("balance.xlsx")));
        // Hidden files are listed too, so a leftover temporary file would show up here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void aNewFileReplacesTheOldOneWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("balance.xlsx"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // A small file of other content already sits at the path. The write must replace it
            // rather than fail or keep any of it.
            old.write("old");
        }
        QVERIFY(ReportSpreadsheet::write(sample(), path));
        QCOMPARE(xlsxCells(path).value(QStringLiteral("A1")).value, QStringLiteral("BALANCE REPORT"));
        // Only the target file remains, with no temporary file beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("balance.xlsx")});
    }
};

QTEST_MAIN(TestReportSpreadsheet)
#include "tst_reportspreadsheet.moc"
