/*
 * Small rules of the payment screens: the pay tag, parsing of typed and leading numbers, the
 * record count text, the tagged total, when a key in the item box starts a search, the checks
 * before posting, and the text of a page listing. Each function works only on the values passed to
 * it.
 */
#include "payments/PaymentRules.h"

#include <QRegularExpression>

#include <limits>

namespace torvale {
namespace PaymentRules {

QString tag()
{
    return QStringLiteral("Y");
}

bool isTagged(const QString &payCell)
{
    // A pay cell is tagged only when it equals "Y" exactly; "y" or " Y" are not.
    return payCell == tag();
}

std::optional<qint64> typedWholeNumber(const QString &text)
{
    // Eighteen digits always fit in a qint64; blanks around the number are allowed, but any other
    // text, as in "12a", gives none.
    static const QRegularExpression whole(QStringLiteral("^\\s*([-+]?\\d{1,18})\\s*$"));
    const QRegularExpressionMatch m = whole.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = m.captured(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

qint64 leadingNumber(const QString &text)
{
    // Leading zeros are skipped before up to 18 digits are taken, so "-0042x" gives -42, text
    // without a digit gives 0, and digits after the eighteenth are ignored.
    static const QRegularExpression leading(QStringLiteral("^\\s*([-+]?)0*(\\d{1,18})"));
    const QRegularExpressionMatch m = leading.match(text);
    if (!m.hasMatch())
        return 0;
    const qint64 value = m.captured(2).toLongLong();
    return m.captured(1) == QLatin1String("-") ? -value : value;
}

QString recordCountText(int lines)
{
    // Singular and plural differ in spacing: "1 record " against " 2 records "; zero takes the
    // plural.
    if (lines == 1)
        return QStringLiteral("1 record ");
    return QStringLiteral(" %1 records ").arg(lines);
}

std::optional<Money> taggedTotal(const QVector<ChargeCells> &rows, int *badRow)
{
    Money sum;
    for (int i = 0; i < rows.size(); ++i) {
        // Untagged rows are skipped, so their charge text is never parsed.
        if (!isTagged(rows.at(i).pay))
            continue;
        const std::optional<Money> charge = Money::parse(rows.at(i).charge);
        // The first tagged row whose charge does not parse stops the sum; its index goes to badRow
        // when one is given.
        if (!charge) {
            if (badRow)
                *badRow = i;
            return std::nullopt;
        }
        sum += *charge;
    }
    return sum;
}

bool itemKeySearches(int key, int lengthBefore)
{
    // Backspace never searches and Enter always does; any other key searches only when the text
    // held seven characters before it.
    if (key == Qt::Key_Backspace)
        return false;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return true;
    return lengthBefore == 7;
}

std::optional<QString> transmissionSerial(const QString &serial)
{
    constexpr int digits = 8;
    // Only one to eight ASCII digits pass, and they are zero-filled on the left: "42" gives
    // "00000042".
    if (serial.isEmpty() || serial.size() > digits)
        return std::nullopt;
    for (const QChar c : serial) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    return serial.rightJustified(digits, QLatin1Char('0'));
}

QString postingProblem(const QString &invoice, const QString &account, const QString &airline,
                       const QString &origin, const QString &serial)
{
    constexpr int codeLength = 3;
    QString why;
    // Checks run in this order and only the first failing rule is named; an empty string means the
    // line can be posted.
    if (!transmissionSerial(serial))
        why = QStringLiteral("its item number must be a number of at most 8 digits");
    else if (airline.size() > codeLength)
        why = QStringLiteral("its airline number must be at most 3 characters");
    else if (origin.size() > codeLength)
        why = QStringLiteral("its origin must be at most 3 characters");
    else
        return QString();
    return QStringLiteral("The line of invoice %1 (account %2, item %3) cannot be posted: %4. "
                          "Nothing was posted.")
        .arg(invoice, account, serial, why);
}

std::optional<int> pageNumber(const QString &text)
{
    const std::optional<qint64> n = typedWholeNumber(text);
    // The number must fit a qint16, -32768 to 32767, so 40000 gives none.
    if (!n || *n < std::numeric_limits<qint16>::min() || *n > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return int(*n);
}

QStringList pageListing(const QVector<PageRow> &rows, int page, const QLocale &locale)
{
    QStringList lines;
    Money total;
    const QString gap(3, QLatin1Char(' '));
    for (const PageRow &row : rows) {
        // Rows with a null, invalid or different page are left out.
        if (row.page.isNull() || !row.page.isValid() || row.page.toLongLong() != page)
            continue;
        const std::optional<Money> payment = Money::fromValue(row.payment);
        // A payment that does not convert adds nothing to the total and shows as blank.
        if (payment)
            total += *payment;
        const QString paymentText = payment ? payment->toPlainString() : QString();
        const Money adjustment = Money::fromValue(row.adjustment).value_or(Money());
        // A non-negative adjustment gets a leading blank, lining it up with the minus sign of a
        // negative one.
        const QString adjustmentText = adjustment.isNegative()
                                           ? adjustment.toPlainString()
                                           : QLatin1Char(' ') + adjustment.toPlainString();
        // Each line: air bill, three blanks, the payment right-aligned in ten characters, three
        // blanks, the adjustment.
        lines << row.airBill + gap + paymentText.rightJustified(10, QLatin1Char(' ')) + gap + adjustmentText;
    }
    // The total line is added even when no row matched, and then shows a zero total.
    lines << QStringLiteral("Total: ") + total.toCurrencyString(locale);
    return lines;
}

} // namespace PaymentRules
} // namespace torvale
