/*
 * Converts column values to and from the text the windows use. fieldText serves editable boxes,
 * gridText serves grid cells, and parseFieldText reads typed text back. typedAmountMessage builds
 * the error for a refused amount. Dates and times go through DateEntry both ways and amounts
 * through Money, so the text a box shows is text parseFieldText accepts. Parsing throws DbError
 * naming the field instead of returning a bad value.
 */
#include "core/values/ValueText.h"

#include "core/db/DbError.h"
#include "core/values/DateEntry.h"
#include "core/values/Money.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

namespace torvale {

QString fieldText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    // Amounts use the current locale's decimal point, matching parseFieldText, which reads them
    // under the same QLocale().
    const QLocale locale;
    if (Money::isMoney(value))
        return value.value<Money>().toPlainString(locale);
    switch (value.typeId()) {
    case QMetaType::QDate:
        return DateEntry::formatDate(value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A date-time at midnight shows only its date, which parseDateTime reads back as midnight.
        if (dt.time() == QTime(0, 0))
            return DateEntry::formatDate(dt.date());
        return DateEntry::formatDateTime(dt);
    }
    case QMetaType::QTime:
        return DateEntry::formatTime(value.toTime());
    case QMetaType::Double:
        // Up to 15 significant digits, so 0.1 + 0.2 shows as "0.3".
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

QString gridText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    if (Money::isMoney(value))
        return value.value<Money>().toDecimalString();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return DateEntry::formatDate(value.toDate());
    case QMetaType::QDateTime:
        return DateEntry::formatDateTime(value.toDateTime());
    case QMetaType::QTime:
        return DateEntry::formatTime(value.toTime());
    case QMetaType::Double:
        // Grid doubles always show two decimals: 2.5 gives "2.50".
        return QString::number(value.toDouble(), 'f', 2);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

QString typedAmountMessage(const QString &typed, const QString &fieldName, Money::TypedProblem problem,
                           const QLocale &typedLocale)
{
    // Amounts in the message with their groups, also where the locale (C)
    // writes none.
    QLocale locale = typedLocale;
    // Only the omit-groups flag is cleared; the caller's other number options are kept.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    if (problem == Money::TypedProblem::TooLarge)
        return QStringLiteral("\"%1\" is too large; %2 takes amounts up to %3.")
            .arg(typed, fieldName, Money::fromCents(Money::maxTypedCents).toGroupedString(locale));
    const QString group = locale.groupSeparator();
    // Comma and point are named in words, and any other separator is quoted.
    const QString separator = group == QLatin1String(",")   ? QStringLiteral("a comma")
                              : group == QLatin1String(".") ? QStringLiteral("a point")
                                                            : QStringLiteral("\"%1\"").arg(group);
    return QStringLiteral("\"%1\" is not an amount; %2 takes an amount such as %3, with %4 only between "
                          "groups of three digits.")
        .arg(typed, fieldName, Money::fromCents(125075).toGroupedString(locale), separator);
}

QVariant parseFieldText(const QString &text, ColumnType type, const QString &fieldName)
{
    const QString t = text.trimmed();
    switch (type) {
    case ColumnType::Amount: {
        if (t.isEmpty())
            return QVariant();
        Money::TypedProblem problem = Money::TypedProblem::None;
        const auto money = Money::parseTyped(t, QLocale(), &problem);
        if (!money)
            throw DbError(typedAmountMessage(text, fieldName, problem), DbError::InvalidOperation);
        return money->toVariant();
    }
    case ColumnType::Integer:
    case ColumnType::Number: {
        if (t.isEmpty())
            return QVariant();
        bool ok = false;
        const double d = QString(t).remove(QLatin1Char(',')).toDouble(&ok);
        if (!ok)
            throw DbError(QStringLiteral("\"%1\" is not a number; %2 takes a number.").arg(text, fieldName),
                          DbError::InvalidOperation);
        if (type == ColumnType::Integer) {
            // 2.0 passes as 2, while 2.5 is refused.
            if (d != qRound64(d))
                throw DbError(QStringLiteral("\"%1\" is not a whole number; %2 takes a whole number.")
                                  .arg(text, fieldName),
                              DbError::InvalidOperation);
            return QVariant(qlonglong(qRound64(d)));
        }
        return QVariant(d);
    }
    case ColumnType::Date:
    case ColumnType::DateTime: {
        if (t.isEmpty())
            return QVariant();
        // One date-entry rule, whatever the locale.
        const std::optional<QDateTime> parsed = DateEntry::parseDateTime(t);
        if (!parsed)
            throw DbError(QStringLiteral("\"%1\" is not a date; %2 takes a date.").arg(text, fieldName),
                          DbError::InvalidOperation);
        // A Date column keeps only the date, and any parsed time is dropped.
        return type == ColumnType::Date ? QVariant(parsed->date()) : QVariant(*parsed);
    }
    case ColumnType::Bool:
        // Anything other than "1", "true" or "yes" (in any case) is false, including empty text,
        // so Bool never throws.
        return QVariant(t == QLatin1String("1") ||
                        t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                        t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0);
    default:
        // Other column kinds keep the text untrimmed.
        return QVariant(text);
    }
}

} // namespace torvale
