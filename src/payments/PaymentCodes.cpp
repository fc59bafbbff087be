/*
 * Formats the cents field and the three-digit day code of the transmission records.
 */
#include "payments/PaymentCodes.h"

#include "core/values/Money.h"

#include <QRegularExpression>

namespace torvale {

std::optional<QString> amountToCents(QStringView amountText)
{
    // The leading number: blanks, a sign, digits with at most one point.
    static const QRegularExpression leading(QStringLiteral("^\\s*[-+]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)"));
    const QRegularExpressionMatch m = leading.match(amountText);
    // Text with no leading number formats as zero: "000" followed by five blanks.
    if (!m.hasMatch())
        return amountToCents(Money());
    // Example: "12.5abc" matches "12.5", which parses as 1250 cents and formats as "1250" followed
    // by four blanks.
    const std::optional<Money> amount = Money::parse(m.capturedView().trimmed());
    // A failed parse here means the number is beyond what Money holds.
    if (!amount)
        return std::nullopt;
    return amountToCents(*amount);
}

QString amountToCents(Money amount)
{
    const qint64 cents = amount.cents();
    QString text =
        cents % 100 == 0 ? QString::number(cents / 100) + QStringLiteral("00") : QString::number(cents);
    if (text.size() < 8)
        text = text.leftJustified(8, QLatin1Char(' '));
    return text;
}

QString dayOfYearCode(QDate date)
{
    // Example: 5 February is day 36, written "036".
    return QStringLiteral("%1").arg(date.dayOfYear(), 3, 10, QLatin1Char('0'));
}

} // namespace torvale
