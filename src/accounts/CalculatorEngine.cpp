/*
 * Keeps a desk calculator's state as the display string plus a running double result. digit and
 * point edit the string. operation folds the shown number into the result through apply under the
 * pending operation. equals does the same and remembers the operation and operand, so a further
 * "=" repeats them. An error sets a flag and puts a message in the display; digit, point and
 * backspace clear it, while operation and equals ignore input until then.
 */
#include "accounts/CalculatorEngine.h"

#include <QRegularExpression>

#include <cmath>

namespace torvale {

namespace {
// Caps both the digits that can be typed and the significant digits a result is formatted with.
constexpr int maxDigits = 15;
}

QString CalculatorEngine::format(double value)
{
    // The comparison is also true for -0.0, so a result such as 0 × -1 shows "0".
    if (value == 0)
        return QStringLiteral("0"); // no "-0"
    // 'g' format with 15 significant digits: 1 ÷ 3 shows 0.333333333333333, and very large or
    // small results switch to exponent form such as 1e+20.
    QString text = QString::number(value, 'g', maxDigits);
    return text;
}

void CalculatorEngine::digit(int d)
{
    if (d < 0 || d > 9)
        return;
    if (m_error)
        clear();
    if (m_startNew) {
        m_display = QString::number(d);
        m_startNew = false;
        return;
    }
    // Only digits count toward the limit, so the point does not use one up.
    if (m_display.count(QRegularExpression(QStringLiteral("[0-9]"))) >= maxDigits)
        return;
    // A lone "0" is replaced, so typing 0 then 5 shows "5" rather than "05".
    if (m_display == QLatin1String("0"))
        m_display = QString::number(d);
    else
        m_display += QString::number(d);
}

void CalculatorEngine::point()
{
    if (m_error)
        clear();
    if (m_startNew) {
        m_display = QStringLiteral("0.");
        m_startNew = false;
        return;
    }
    if (!m_display.contains(QLatin1Char('.')))
        m_display += QLatin1Char('.');
}

bool CalculatorEngine::apply(double operand)
{
    switch (m_pending) {
    case Op::None:
        m_result = operand;
        break;
    case Op::Add:
        m_result += operand;
        break;
    case Op::Subtract:
        m_result -= operand;
        break;
    case Op::Multiply:
        m_result *= operand;
        break;
    case Op::Divide:
        // Dividing by zero is caught before dividing, so it gives a message instead of an infinite
        // result.
        if (operand == 0) {
            m_error = true;
            m_display = QStringLiteral("Cannot divide by zero");
            return false;
        }
        m_result /= operand;
        break;
    }
    // Catches overflow such as 1e300 × 1e300, which gives infinity rather than failing.
    if (!std::isfinite(m_result)) {
        m_error = true;
        m_display = QStringLiteral("Overflow");
        return false;
    }
    m_display = format(m_result);
    return true;
}

void CalculatorEngine::operation(Op op)
{
    if (m_error)
        return;
    // A second operator in a row replaces the first.
    if (!m_startNew || m_pending == Op::None) {
        // Applies when a number was typed or nothing is pending; after "=" this loads the shown
        // result, so 2 + 3 = then + 1 = gives 6. With an operation pending and nothing typed, it
        // is skipped: 2 + × 3 = gives 6.
        if (!apply(m_display.toDouble()))
            return;
    }
    m_pending = op;
    // A new operation cancels the repeat, so a later "=" uses the new operand.
    m_lastOp = Op::None;
    m_startNew = true;
}

void CalculatorEngine::equals()
{
    if (m_error)
        return;
    if (m_pending != Op::None) {
        // Remembered for repeats: 2 + 3 = = shows 5, then 8.
        m_lastOperand = m_display.toDouble();
        m_lastOp = m_pending;
        if (!apply(m_lastOperand))
            return;
        m_pending = Op::None;
    } else if (m_lastOp != Op::None) {
        // "=" again repeats the last operation on the result.
        m_pending = m_lastOp;
        // The left side comes from the display, so a number typed after "=" is used: 2 + 3 = then
        // 10 = gives 13.
        m_result = m_display.toDouble();
        if (!apply(m_lastOperand))
            return;
        m_pending = Op::None;
    }
    m_startNew = true;
}

void CalculatorEngine::clear()
{
    *this = CalculatorEngine();
}

void CalculatorEngine::backspace()
{
    if (m_error) {
        clear();
        return;
    }
    // After an operation or "=", the display shows a result, not a number being typed, so it is
    // left unchanged.
    if (m_startNew)
        return;
    m_display.chop(1);
    // Chopping the last character can leave an empty string or a lone minus sign, and either
    // becomes "0".
    if (m_display.isEmpty() || m_display == QLatin1String("-"))
        m_display = QStringLiteral("0");
}

} // namespace torvale
