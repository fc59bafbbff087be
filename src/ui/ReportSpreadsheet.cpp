/*
 * Writes a report to an .xlsx workbook with libxlsxwriter. write builds the workbook in a
 * temporary file beside the target and renames it into place only after workbook_close succeeds.
 * makeFormats creates the cell formats once per workbook. writeCell picks each cell's kind (money,
 * date, date-time, whole number or text) and records the widest text per column in a shared widths
 * vector, which sets the column widths at the end. In constant-memory mode rows must be written
 * top to bottom, so the frozen panes and filter are set before any row.
 */
#include "ui/ReportSpreadsheet.h"

#include "core/values/Money.h"
#include "ui/ReportRenderer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace torvale {
namespace ReportSpreadsheet {

namespace {

// The pointers belong to the workbook they were added to and are valid only until that workbook is
// closed.
struct Formats
{
    lxw_format *title = nullptr;
    lxw_format *heading = nullptr;
    lxw_format *amount = nullptr;
    lxw_format *date = nullptr;
    lxw_format *moment = nullptr;
    lxw_format *totalText = nullptr;
    lxw_format *totalAmount = nullptr;
    lxw_format *totalNumber = nullptr;
};

// A null format, meaning a plain cell, is used instead of these for ordinary whole numbers and
// texts outside the total row.
Formats makeFormats(lxw_workbook *book)
{
    Formats f;
    f.title = workbook_add_format(book);
    format_set_bold(f.title);
    format_set_font_size(f.title, 14);
    f.heading = workbook_add_format(book);
    format_set_bold(f.heading);
    format_set_bottom(f.heading, LXW_BORDER_THIN);
    f.amount = workbook_add_format(book);
    format_set_num_format(f.amount, "#,##0.00");
    f.date = workbook_add_format(book);
    format_set_num_format(f.date, "yyyy-mm-dd");
    f.moment = workbook_add_format(book);
    format_set_num_format(f.moment, "yyyy-mm-dd hh:mm");
    f.totalText = workbook_add_format(book);
    format_set_bold(f.totalText);
    format_set_top(f.totalText, LXW_BORDER_THIN);
    f.totalAmount = workbook_add_format(book);
    format_set_bold(f.totalAmount);
    format_set_top(f.totalAmount, LXW_BORDER_THIN);
    format_set_num_format(f.totalAmount, "#,##0.00");
    f.totalNumber = workbook_add_format(book);
    format_set_bold(f.totalNumber);
    format_set_top(f.totalNumber, LXW_BORDER_THIN);
    return f;
}

// Only integer types count. Doubles and other types fall through to the later branches of
// writeCell.
bool isWhole(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Seconds are kept and milliseconds dropped. When no time is given, midnight is used, so a QDate
// becomes the start of its day.
lxw_datetime dateTimeOf(const QDate &day, const QTime &time = QTime(0, 0))
{
    lxw_datetime dt{};
    dt.year = day.year();
    dt.month = day.month();
    dt.day = day.day();
    dt.hour = time.hour();
    dt.min = time.minute();
    dt.sec = time.second();
    return dt;
}

// Writes one cell; the width of its text is kept for the column.
void writeCell(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const QVariant &v, bool amountColumn,
               bool total, const Formats &f, const ReportRenderer &renderer, std::vector<int> &widths)
{
    // Keeps the largest character count seen in each column. Every column starts at 8.
    auto widen = [&](int chars) { widths[col] = std::max(widths[col], chars); };
    // An invalid or null value leaves the cell empty and does not widen its column.
    if (!v.isValid() || v.isNull())
        return;
    // A value is tried as money when its column is an amount column or the value itself is money.
    // If fromValue gives nothing, the value goes on to the date, number and text branches.
    const std::optional<Money> amount =
        (amountColumn || Money::isMoney(v)) ? Money::fromValue(v) : std::optional<Money>();
    if (amount) {
        // The exact decimal text read as the nearest number the sheet keeps.
        const QByteArray text = amount->toDecimalString().toLatin1();
        worksheet_write_number(sheet, row, col, std::strtod(text.constData(), nullptr),
                               total ? f.totalAmount : f.amount);
        // The width comes from the grouped text, which is closer to what #,##0.00 shows than the
        // raw number would be.
        widen(int(amount->toGroupedString(QLocale::c()).size()));
        return;
    }
    // Dates get a fixed width of 10, the length of yyyy-mm-dd. A date in the total row is not
    // bold.
    if (v.typeId() == QMetaType::QDate && v.toDate().isValid()) {
        lxw_datetime dt = dateTimeOf(v.toDate());
        worksheet_write_datetime(sheet, row, col, &dt, f.date);
        widen(10);
        return;
    }
    // The width of 16 is the length of yyyy-mm-dd hh:mm.
    if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid()) {
        lxw_datetime dt = dateTimeOf(v.toDateTime().date(), v.toDateTime().time());
        worksheet_write_datetime(sheet, row, col, &dt, f.moment);
        widen(16);
        return;
    }
    if (isWhole(v)) {
        // The width is the digit count, so -1234 gives 5.
        worksheet_write_number(sheet, row, col, double(v.toLongLong()), total ? f.totalNumber : nullptr);
        widen(int(QString::number(v.toLongLong()).size()));
        return;
    }
    // Anything else is written as a string cell holding the renderer's text, so it matches the
    // printed report and is never read as a formula.
    const QString text = renderer.cellText(int(col), v);
    worksheet_write_string(sheet, row, col, text.toUtf8().constData(), total ? f.totalText : nullptr);
    widen(int(text.size()));
}

} // namespace

bool write(const ReportDocument &report, const QString &path, QString *error)
{
    const QFileInfo target(path);
    // Written beside the file, then put in its place.
    QTemporaryFile temporary(
        target.absoluteDir().filePath(QStringLiteral(".%1-XXXXXX.xlsx").arg(target.fileName())));
    if (!temporary.open()) {
        if (error)
            *error = QStringLiteral("The spreadsheet could not be saved as %1: %2")
                         .arg(QDir::toNativeSeparators(path), temporary.errorString());
        return false;
    }
    // The name is taken before closing; closing leaves the file on disk so libxlsxwriter can write
    // to that name.
    const QByteArray workPath = QFile::encodeName(temporary.fileName());
    temporary.close();

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go to disk as they are written
    lxw_workbook *book = workbook_new_opt(workPath.constData(), &options);
    if (!book) {
        if (error)
            *error = QStringLiteral("The spreadsheet could not be saved as %1.")
                         .arg(QDir::toNativeSeparators(path));
        return false;
    }
    const Formats f = makeFormats(book);
    // Sheet names are cut to 31 characters, and the listed characters become '-'. For example,
    // "Q1/Q2 [draft]" becomes "Q1-Q2 -draft-". A blank result becomes "Report".
    QString sheetName = report.title.left(31);
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    for (QChar &c : sheetName)
        if (forbidden.contains(c))
            c = QLatin1Char('-');
    if (sheetName.trimmed().isEmpty())
        sheetName = QStringLiteral("Report");
    lxw_worksheet *sheet = workbook_add_worksheet(book, sheetName.toUtf8().constData());
    const ReportRenderer renderer(report, report.printedAt);
    // The column count is the larger of the titles and the longest row, so cells beyond the titles
    // still get a width. The vector always has at least one entry.
    int columns = int(report.columnTitles.size());
    for (const QVariantList &row : report.rows)
        columns = std::max(columns, int(row.size()));
    std::vector<int> widths(std::size_t(std::max(columns, 1)), 8);

    // In constant-memory mode a row is gone once written: the filter and the
    // frozen headings are set up before any row.
    const lxw_row_t lastDataRow = lxw_row_t(firstDataRow + std::max<qsizetype>(report.rows.size(), 1) - 1);
    worksheet_freeze_panes(sheet, firstDataRow, 0);
    if (columns > 0)
        worksheet_autofilter(sheet, headingRow, 0, lastDataRow, lxw_col_t(columns - 1));
    worksheet_write_string(sheet, 0, 0, report.title.toUtf8().constData(), f.title);
    QStringList period;
    for (auto it = report.labels.cbegin(); it != report.labels.cend(); ++it)
        period << ReportRenderer::labelCaption(it.key()) + QStringLiteral(": ") + it.value();
    if (report.printedAt.isValid())
        period << renderer.printedText();
    if (!period.isEmpty())
        worksheet_write_string(sheet, 1, 0, period.join(QStringLiteral("   ")).toUtf8().constData(), nullptr);
    for (int c = 0; c < int(report.columnTitles.size()); ++c) {
        worksheet_write_string(sheet, headingRow, lxw_col_t(c),
                               report.columnTitles.at(c).toUtf8().constData(), f.heading);
        // A heading makes its column at least three characters wider than the heading text.
        widths[std::size_t(c)] = std::max(widths[std::size_t(c)], int(report.columnTitles.at(c).size()) + 3);
    }
    // Rows go out in ascending order, which constant-memory mode requires.
    lxw_row_t row = firstDataRow;
    for (const QVariantList &values : report.rows) {
        for (int c = 0; c < int(values.size()); ++c)
            writeCell(sheet, row, lxw_col_t(c), values.at(c), report.amountColumns.contains(c), false, f,
                      renderer, widths);
        ++row;
    }
    // The total row follows straight after the last data row and uses the bold formats.
    if (!report.totalRow.isEmpty()) {
        for (int c = 0; c < int(report.totalRow.size()); ++c)
            writeCell(sheet, row, lxw_col_t(c), report.totalRow.at(c), report.amountColumns.contains(c), true,
                      f, renderer, widths);
    }
    // Widths are capped at 60 characters plus 2 of padding, so a 75-character cell gives 62.
    for (std::size_t c = 0; c < widths.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::min(widths[c], 60) + 2, nullptr);
    // After closing, the book and its formats are gone. On failure the partial temporary file is
    // removed, and the target is left untouched.
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR) {
        QFile::remove(temporary.fileName());
        if (error)
            *error = QStringLiteral("The spreadsheet could not be saved as %1: %2")
                         .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(closed)));
        return false;
    }
    // The rename puts the finished file over the target in one step. If it fails, the temporary
    // file is removed and any older target stays as it was.
    if (std::rename(workPath.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        QFile::remove(temporary.fileName());
        if (error)
            *error = QStringLiteral("The spreadsheet could not be saved as %1.")
                         .arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

} // namespace ReportSpreadsheet
} // namespace torvale
