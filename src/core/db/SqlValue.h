#pragma once

#include "core/db/Dialect.h"

#include <QByteArray>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace torvale {

// The number at the start of a text, as VAL reads it: blanks, tabs and line
// ends anywhere are skipped, a sign, digits, a decimal point and an exponent
// are taken, reading stops at the first other character; 0 when there is no
// number at all ("12A" is 12, "A12" is 0, " 1 207" is 1207).
double leadingNumber(const QByteArray &text);

// A date, date/time or time stored as text ("2026-12-15", "2026-12-15 09:30:00",
// "09:30:00"); an invalid QVariant when the text is not of that shape.
QVariant parseStoredMoment(const char *text, int length, ColumnType type);

// A row kept as the bytes the database returned, converted to values only
// when they are read: one allocation a row instead of one a value. Each
// column is a tag byte (RawNull, RawInteger, RawFloat, RawText, RawBlob)
// followed by 8 bytes for a number, or a 4-byte length and the bytes.
enum RawTag : char { RawNull = 0, RawInteger = 1, RawFloat = 2, RawText = 3, RawBlob = 4 };
// The value of one column, converted as a column of that type is read.
QVariant decodeRawValue(const QByteArray &row, int column, ColumnType type);
QVariantList decodeRawRow(const QByteArray &row, const QVector<ColumnType> &types);
// The row as a grid shows it: each value as gridText writes it, without
// making a QVariant of the common texts and whole numbers.
QStringList rawRowTexts(const QByteArray &row, const QVector<ColumnType> &types);
// The value a column of that type reads as, from its stored form.
QVariant convertStored(RawTag tag, qint64 integer, double real, const char *text, int length,
                       ColumnType type);

} // namespace torvale
