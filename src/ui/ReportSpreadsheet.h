#pragma once

#include "core/files/ReportDocument.h"

#include <QString>

namespace torvale {

// A report as an Excel workbook (.xlsx) of one sheet: the title (bold) in
// the first row, the labels and the day printed in the second, the column
// headings in bold in the fourth, frozen and with a filter over the rows,
// then the rows and the total row in bold. Amounts are numbers with two
// decimals and a thousands separator: the number nearest their exact
// decimal text (libxlsxwriter writes it with sixteen significant digits, so
// 70.10 may stand as 70.09999999999999 in the file, which reads back as the
// same number); dates are dates; whole numbers are numbers; everything else is a
// text cell, so a text that looks like a formula stays text.
namespace ReportSpreadsheet {

// The first sheet row (from 0) of the column headings and of the rows.
constexpr int headingRow = 3;
constexpr int firstDataRow = 4;

// Writes the workbook to `path`, whole or not at all (an older file of that
// name stays as it was on failure). False with the reason in *error.
bool write(const ReportDocument &report, const QString &path, QString *error = nullptr);

} // namespace ReportSpreadsheet
} // namespace torvale
