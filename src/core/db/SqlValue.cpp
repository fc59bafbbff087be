/*
 * Turns stored values, and rows packed in a raw byte format, into QVariants shaped by each
 * column's ColumnType. convertStored is the core: from a storage tag and its integer, real or text
 * payload it picks the variant. It parses ISO dates and times from text, routes money columns
 * through Money and reads numbers stored as text. In the raw row, each column is one tag byte
 * followed by 8 bytes for an integer or float, or a 4-byte length and that many bytes for text or
 * blob, and nothing for null. rawOffset, skip and decodeAt walk this layout in column order.
 * rawRowTexts makes display strings, with direct shortcuts for text, integers and amounts.
 */
#include "core/db/SqlValue.h"

#include "core/values/Money.h"
#include "core/values/ValueText.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace torvale {

// Whitespace anywhere is removed first. Then it reads an optional sign, digits with an optional
// fraction, and an exponent marked e, E, d or D. Anything after that is ignored, and text with no
// digit gives 0. For example, " 1 2.5D3x" compacts to "12.5D3x" and reads as 12.5e3, which is
// 12500. "-.5" gives -0.5. In "1e" the exponent has no digits and is dropped, giving 1.
double leadingNumber(const QByteArray &text)
{
    std::string compact;
    compact.reserve(size_t(text.size()));
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            compact.push_back(c);
    }
    size_t i = 0;
    std::string number;
    if (i < compact.size() && (compact[i] == '+' || compact[i] == '-'))
        number.push_back(compact[i++]);
    bool digits = false;
    while (i < compact.size() && compact[i] >= '0' && compact[i] <= '9') {
        number.push_back(compact[i++]);
        digits = true;
    }
    if (i < compact.size() && compact[i] == '.') {
        number.push_back(compact[i++]);
        while (i < compact.size() && compact[i] >= '0' && compact[i] <= '9') {
            number.push_back(compact[i++]);
            digits = true;
        }
    }
    if (!digits)
        return 0.0;
    if (i < compact.size() &&
        (compact[i] == 'e' || compact[i] == 'E' || compact[i] == 'd' || compact[i] == 'D')) {
        std::string exponent = "e";
        size_t j = i + 1;
        if (j < compact.size() && (compact[j] == '+' || compact[j] == '-'))
            exponent.push_back(compact[j++]);
        bool expDigits = false;
        while (j < compact.size() && compact[j] >= '0' && compact[j] <= '9') {
            exponent.push_back(compact[j++]);
            expDigits = true;
        }
        if (expDigits)
            number += exponent;
    }
    return std::strtod(number.c_str(), nullptr);
}

namespace {

// Reads exactly n ASCII digits as a decimal value, e.g. "0930" gives 930. On any non-digit it
// returns false and leaves out untouched.
bool digitsAt(const char *p, int n, int *out)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        v = v * 10 + (p[i] - '0');
    }
    *out = v;
    return true;
}

// Needs the YYYY-MM-DD form at the start and ignores anything after the tenth character. A day
// that is not in the calendar, such as month 13, fails through QDate::isValid.
bool parseDate(const char *t, int len, QDate *date)
{
    int y, m, d;
    if (len < 10 || t[4] != '-' || t[7] != '-' || !digitsAt(t, 4, &y) || !digitsAt(t + 5, 2, &m) ||
        !digitsAt(t + 8, 2, &d))
        return false;
    *date = QDate(y, m, d);
    return date->isValid();
}

// Accepts HH:MM, or HH:MM:SS when at least eight characters remain; seconds default to 0. Text
// after the seconds is ignored, e.g. "09:05:07.5" gives 09:05:07.
bool parseTime(const char *t, int len, QTime *time)
{
    int h, mi, s = 0;
    if (len < 5 || t[2] != ':' || !digitsAt(t, 2, &h) || !digitsAt(t + 3, 2, &mi))
        return false;
    if (len >= 8 && (t[5] != ':' || !digitsAt(t + 6, 2, &s)))
        return false;
    *time = QTime(h, mi, s);
    return time->isValid();
}

} // namespace

// Null text gives an invalid variant. A DateTime takes its time part only when at least 16
// characters are present and the eleventh is a space or T. Otherwise a bare date becomes midnight.
QVariant parseStoredMoment(const char *text, int length, ColumnType type)
{
    if (!text)
        return QVariant();
    QDate date;
    QTime time;
    switch (type) {
    case ColumnType::Date:
        if (parseDate(text, length, &date))
            return QVariant(date);
        return QVariant();
    case ColumnType::DateTime:
        if (!parseDate(text, length, &date))
            return QVariant();
        if (length >= 16 && (text[10] == ' ' || text[10] == 'T')) {
            if (!parseTime(text + 11, length - 11, &time))
                return QVariant();
        } else {
            time = QTime(0, 0);
        }
        return QVariant(QDateTime(date, time));
    case ColumnType::Time:
        // A time may have been stored with a date in front of it.
        if (length >= 16 && parseDate(text, length, &date) && parseTime(text + 11, length - 11, &time))
            return QVariant(time);
        if (parseTime(text, length, &time))
            return QVariant(time);
        return QVariant();
    default:
        return QVariant();
    }
}

// Integers: Bool is true for any nonzero value, Amount goes through Money::fromDollars and falls
// back to the plain integer, and Number becomes a double. Text that fails its type's parsing falls
// through to a QString of the bytes, so the stored text is still shown. For number text, " 42 " in
// an Integer column gives qlonglong 42, while "42.5" stays the double 42.5.
QVariant convertStored(RawTag tag, qint64 integer, double real, const char *text, int length, ColumnType type)
{
    switch (tag) {
    case RawNull:
        return QVariant();
    case RawInteger:
        if (type == ColumnType::Bool)
            return QVariant(integer != 0);
        if (type == ColumnType::Amount) {
            if (const auto money = Money::fromDollars(integer))
                return money->toVariant();
            return QVariant(qlonglong(integer));
        }
        if (type == ColumnType::Number)
            return QVariant(double(integer));
        return QVariant(qlonglong(integer));
    case RawFloat:
        // A money column's REAL is read through its shortest decimal form.
        if (type == ColumnType::Amount) {
            if (const auto money = Money::fromStoredReal(real))
                return money->toVariant();
        }
        return QVariant(real);
    case RawBlob:
        return QVariant(QByteArray(text, length));
    case RawText:
        break;
    }
    switch (type) {
    case ColumnType::Date:
    case ColumnType::DateTime:
    case ColumnType::Time: {
        QVariant parsed = parseStoredMoment(text, length, type);
        if (parsed.isValid())
            return parsed;
        break;
    }
    case ColumnType::Amount:
        if (const auto money = Money::fromStoredText(QByteArrayView(text, length)))
            return money->toVariant();
        break;
    case ColumnType::Number:
    case ColumnType::Integer: {
        // A number stored as text in a number column (loaded data).
        bool ok = false;
        const double d = QByteArray::fromRawData(text, length).trimmed().toDouble(&ok);
        if (ok)
            return type == ColumnType::Integer && d == std::floor(d) ? QVariant(qlonglong(d)) : QVariant(d);
        break;
    }
    default:
        break;
    }
    return QVariant(QString::fromUtf8(text, length));
}

namespace {

// Walks to a column of a raw row; returns the position of its tag.
int rawOffset(const QByteArray &row, int column)
{
    int pos = 0;
    const char *d = row.constData();
    // Each earlier column's tag and payload is skipped. For an integer followed by a text, column
    // 1 starts at offset 9.
    for (int i = 0; i < column; ++i) {
        const char tag = d[pos++];
        if (tag == RawInteger || tag == RawFloat) {
            pos += 8;
        } else if (tag == RawText || tag == RawBlob) {
            quint32 len;
            std::memcpy(&len, d + pos, 4);
            pos += 4 + int(len);
        }
    }
    return pos;
}

QVariant decodeAt(const char *d, int pos, ColumnType type)
{
    // For text and blob, the data pointer passed on points past the 4-byte length. For other tags
    // the length stays 0.
    const auto tag = RawTag(d[pos++]);
    qint64 integer = 0;
    double real = 0;
    quint32 len = 0;
    switch (tag) {
    case RawInteger:
        std::memcpy(&integer, d + pos, 8);
        break;
    case RawFloat:
        std::memcpy(&real, d + pos, 8);
        break;
    case RawText:
    case RawBlob:
        std::memcpy(&len, d + pos, 4);
        pos += 4;
        break;
    default:
        break;
    }
    return convertStored(tag, integer, real, d + pos, int(len), type);
}

// Returns the offset of the next column's tag, using the same widths as rawOffset.
int skip(const char *d, int pos)
{
    const char tag = d[pos++];
    if (tag == RawInteger || tag == RawFloat)
        return pos + 8;
    if (tag == RawText || tag == RawBlob) {
        quint32 len;
        std::memcpy(&len, d + pos, 4);
        return pos + 4 + int(len);
    }
    return pos;
}

} // namespace

// Walks from the start of the row on every call. decodeRawRow reads all columns in a single pass.
QVariant decodeRawValue(const QByteArray &row, int column, ColumnType type)
{
    return decodeAt(row.constData(), rawOffset(row, column), type);
}

// types sets both the number of columns decoded and their order.
QVariantList decodeRawRow(const QByteArray &row, const QVector<ColumnType> &types)
{
    QVariantList values;
    values.reserve(types.size());
    int pos = 0;
    for (ColumnType type : types) {
        values.append(decodeAt(row.constData(), pos, type));
        pos = skip(row.constData(), pos);
    }
    return values;
}

// Shortcuts: a null gives a null QString, and text in a Text column is decoded straight from
// UTF-8. Integers print as digits unless the column is Bool, Amount or Number. Amounts use Money's
// decimal string, falling back to gridText of the decoded value. Offset pos+1 skips the tag, and
// pos+5 skips the tag and the length.
QStringList rawRowTexts(const QByteArray &row, const QVector<ColumnType> &types)
{
    QStringList texts;
    texts.reserve(types.size());
    const char *d = row.constData();
    int pos = 0;
    for (ColumnType type : types) {
        const auto tag = RawTag(d[pos]);
        if (tag == RawNull) {
            texts.append(QString());
        } else if (tag == RawText && type == ColumnType::Text) {
            quint32 len;
            std::memcpy(&len, d + pos + 1, 4);
            texts.append(QString::fromUtf8(d + pos + 5, qsizetype(len)));
        } else if (tag == RawInteger && type != ColumnType::Bool && type != ColumnType::Amount &&
                   type != ColumnType::Number) {
            qint64 integer;
            std::memcpy(&integer, d + pos + 1, 8);
            texts.append(QString::number(integer));
        } else if ((tag == RawFloat || tag == RawText) && type == ColumnType::Amount) {
            std::optional<Money> amount;
            if (tag == RawFloat) {
                double real;
                std::memcpy(&real, d + pos + 1, 8);
                amount = Money::fromStoredReal(real);
            } else {
                quint32 len;
                std::memcpy(&len, d + pos + 1, 4);
                amount = Money::fromStoredText(QByteArrayView(d + pos + 5, qsizetype(len)));
            }
            texts.append(amount ? amount->toDecimalString() : gridText(decodeAt(d, pos, type)));
        } else {
            texts.append(gridText(decodeAt(d, pos, type)));
        }
        pos = skip(d, pos);
    }
    return texts;
}

} // namespace torvale
