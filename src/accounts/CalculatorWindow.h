#pragma once

#include "accounts/CalculatorEngine.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace torvale {

// frmCalculator: a four-function desk calculator, worked with the mouse or
// typed on the keyboard (digits, + - * /, Enter or =, Backspace, Escape or
// Delete to clear).
class CalculatorWindow : public QWidget
{
    Q_OBJECT

public:
    explicit CalculatorWindow(QWidget *parent = nullptr);

    QString display() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPushButton *addButton(const char *name, const QString &text, const QString &accessibleName,
                           const std::function<void()> &action);
    void refresh();

    CalculatorEngine m_engine;
    QLineEdit *m_display = nullptr;
};

} // namespace torvale
