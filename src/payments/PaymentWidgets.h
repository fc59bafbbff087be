#pragma once

#include <QFrame>
#include <QLineEdit>
#include <QVector>

#include <functional>

class QLabel;
class QTableView;

namespace torvale {

// The item box of the payment screen: tells its owner about every key after
// the box has taken it (with the length the box had before), and about
// receiving the focus (with the reason it came).
class ItemNumberEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

    std::function<void(int key, const QString &keyText, int lengthBefore)> onKey;
    std::function<void(Qt::FocusReason reason)> onFocus;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
};

// A status bar of two sunken panels, for windows that place it themselves
// (along the top edge of the payment screen). Assistive technology sees it
// as a status bar.
class PanelBar : public QFrame
{
public:
    explicit PanelBar(QWidget *parent = nullptr);

    // Panels count from 1.
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);

private:
    QLabel *m_panels[2] = {nullptr, nullptr};
};

// Columns at least as wide as the design's widths in twips (-1: leave the
// column as it is), and widened where their title or a cell would not fit.
void fitColumns(QTableView *view, const QVector<int> &twips);

} // namespace torvale
