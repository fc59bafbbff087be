/*
 * Builds the calculator's keypad from buttons, each of which runs one CalculatorEngine call and
 * then refreshes the display. Key presses reach keyPressEvent and map onto the same engine calls,
 * because neither the buttons nor the display take focus. The engine always works with '.', and
 * the window swaps in the locale's decimal separator only when showing a number.
 */
#include "accounts/CalculatorWindow.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace torvale {

CalculatorWindow::CalculatorWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmCalculator"));
    setWindowTitle(tr("Calculator"));
    // The window itself must take focus, because it is the widget that receives every key press.
    setFocusPolicy(Qt::StrongFocus);

    m_display = new QLineEdit(this);
    m_display->setObjectName(QStringLiteral("txtDisplay"));
    m_display->setAccessibleName(tr("Display"));
    m_display->setReadOnly(true);
    // The display takes no focus, so typing still reaches the window after it is clicked.
    m_display->setFocusPolicy(Qt::NoFocus);
    m_display->setAlignment(Qt::AlignRight);
    QFont f = m_display->font();
    f.setPointSizeF(f.pointSizeF() * 1.8);
    f.setBold(true);
    m_display->setFont(f);
    // The height is the enlarged font's line height plus 14 pixels of room.
    m_display->setMinimumHeight(m_display->fontMetrics().height() + 14);

    using Op = CalculatorEngine::Op;
    auto *grid = new QGridLayout(this);
    grid->setSpacing(4);
    grid->addWidget(m_display, 0, 0, 1, 4);
    grid->addWidget(addButton("cmdClear", tr("C"), tr("Clear"), [this] { m_engine.clear(); }), 1, 0);
    grid->addWidget(addButton("cmdBackspace", QStringLiteral("\u2190"), tr("Backspace"),
                              [this] { m_engine.backspace(); }),
                    1, 1);
    grid->addWidget(addButton("cmdDivide", QStringLiteral("\u00f7"), tr("Divided by"),
                              [this] { m_engine.operation(Op::Divide); }),
                    1, 2);
    grid->addWidget(addButton("cmdMultiply", QStringLiteral("\u00d7"), tr("Times"),
                              [this] { m_engine.operation(Op::Multiply); }),
                    1, 3);
    // Holds the (row, column) of each digit: 7 8 9 on row 2, 4 5 6 on row 3, 1 2 3 on row 4. Entry
    // 0 is not used, because 0 spans two columns on row 5.
    const int digitRows[10][2] = {{5, 0}, {4, 0}, {4, 1}, {4, 2}, {3, 0},
                                  {3, 1}, {3, 2}, {2, 0}, {2, 1}, {2, 2}};
    for (int d = 0; d <= 9; ++d) {
        const QByteArray name = "cmdDigit_" + QByteArray::number(d);
        QPushButton *b = addButton(name.constData(), QString::number(d), QString::number(d),
                                   [this, d] { m_engine.digit(d); });
        if (d == 0)
            grid->addWidget(b, 5, 0, 1, 2);
        else
            grid->addWidget(b, digitRows[d][0], digitRows[d][1]);
    }
    grid->addWidget(addButton("cmdSubtract", QStringLiteral("\u2212"), tr("Minus"),
                              [this] { m_engine.operation(Op::Subtract); }),
                    2, 3);
    grid->addWidget(
        addButton("cmdAdd", QStringLiteral("+"), tr("Plus"), [this] { m_engine.operation(Op::Add); }), 3, 3);
    // "=" spans rows 4 and 5 of the last column.
    grid->addWidget(addButton("cmdEquals", QStringLiteral("="), tr("Equals"), [this] { m_engine.equals(); }),
                    4, 3, 2, 1);
    grid->addWidget(
        addButton("cmdPoint", QLocale().decimalPoint(), tr("Decimal point"), [this] { m_engine.point(); }), 5,
        2);
    // Shows the engine's starting "0" before any input.
    refresh();
}

QPushButton *CalculatorWindow::addButton(const char *name, const QString &text, const QString &accessibleName,
                                         const std::function<void()> &action)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    // The keys go to the window, so typing works wherever the mouse clicked.
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumSize(52, 40);
    QFont f = button->font();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    button->setFont(f);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Refreshing after every action keeps the display in step with the engine.
    connect(button, &QPushButton::clicked, this, [this, action] {
        action();
        refresh();
    });
    return button;
}

QString CalculatorWindow::display() const
{
    return m_display->text();
}

void CalculatorWindow::refresh()
{
    QString text = m_engine.display();
    // Error messages are shown as they are; numbers get the locale's separator, so "2.5" shows as
    // "2,5" under a comma locale.
    if (!m_engine.hasError())
        text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    m_display->setText(text);
}

void CalculatorWindow::keyPressEvent(QKeyEvent *event)
{
    using Op = CalculatorEngine::Op;
    const QString text = event->text();
    const int key = event->key();
    // Qt's digit key codes are consecutive, so subtracting Key_0 gives the digit.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        m_engine.digit(key - Qt::Key_0);
    else if (text == QLatin1String(".") || text == QLocale().decimalPoint() || key == Qt::Key_Period)
        m_engine.point();
    else if (key == Qt::Key_Plus)
        m_engine.operation(Op::Add);
    else if (key == Qt::Key_Minus)
        m_engine.operation(Op::Subtract);
    else if (key == Qt::Key_Asterisk)
        m_engine.operation(Op::Multiply);
    else if (key == Qt::Key_Slash)
        m_engine.operation(Op::Divide);
    else if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Equal)
        m_engine.equals();
    else if (key == Qt::Key_Backspace)
        m_engine.backspace();
    else if (key == Qt::Key_Escape || key == Qt::Key_Delete)
        m_engine.clear();
    else {
        // Unhandled keys go to the base class and skip the refresh.
        QWidget::keyPressEvent(event);
        return;
    }
    refresh();
    event->accept();
}

} // namespace torvale
