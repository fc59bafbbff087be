#pragma once

#include <QString>

namespace torvale {

// A four-function desk calculator: the number being typed, the result so
// far and the operation waiting for its second number. Operations chain
// from left to right (2 + 3 × 4 = 20), as on a desk calculator.
class CalculatorEngine
{
public:
    enum class Op { None, Add, Subtract, Multiply, Divide };

    void digit(int d);
    void point();
    void operation(Op op);
    void equals();
    void clear();
    void backspace();

    QString display() const { return m_display; }
    bool hasError() const { return m_error; }

    static QString format(double value);

private:
    bool apply(double operand);

    QString m_display = QStringLiteral("0");
    double m_result = 0;
    Op m_pending = Op::None;
    double m_lastOperand = 0;
    Op m_lastOp = Op::None;
    bool m_startNew = true; // the next digit starts a new number
    bool m_error = false;
};

} // namespace torvale
