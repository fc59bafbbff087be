/*
 * Implements the payment screen's small widgets. The item box reports each key and each focus gain
 * to callbacks. The two-panel status bar is exposed to assistive technology as a status bar. A
 * helper widens table columns to a minimum width given in twips.
 */
#include "payments/PaymentWidgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>

#include "ui/Twips.h"

namespace torvale {

void ItemNumberEdit::keyPressEvent(QKeyEvent *event)
{
    // The length is read before the base class edits the text, so the callback can compare it with
    // the text after the key.
    const int lengthBefore = text().size();
    const int key = event->key();
    const QString keyText = event->text();
    QLineEdit::keyPressEvent(event);
    if (onKey)
        onKey(key, keyText, lengthBefore);
    // Enter is accepted after the callback has run, so the window's default button does not also
    // fire.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        event->accept(); // the box handled Enter; it does not reach the window's buttons
}

void ItemNumberEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (onFocus)
        onFocus(event->reason());
}

namespace {

QAccessibleInterface *panelBarAccessible(const QString &, QObject *object)
{
    // The factory answers only for PanelBar objects; returning null leaves other objects to Qt's
    // other factories.
    if (auto *bar = dynamic_cast<PanelBar *>(object))
        return new QAccessibleWidget(bar, QAccessible::StatusBar);
    return nullptr;
}

} // namespace

PanelBar::PanelBar(QWidget *parent) : QFrame(parent)
{
    // The static initializer installs the factory once per process, when the first PanelBar is
    // built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&panelBarAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled)
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    for (int i = 0; i < 2; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("panel%1").arg(i + 1));
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        m_panels[i]->setMinimumWidth(120);
        // Only the second panel gets stretch, so it grows with the bar while the first keeps its
        // own width.
        layout->addWidget(m_panels[i], i == 1 ? 1 : 0);
    }
}

QString PanelBar::panelText(int panel) const
{
    // A panel number outside 1..2 gives an empty text; setPanelText ignores such numbers.
    return panel >= 1 && panel <= 2 ? m_panels[panel - 1]->text() : QString();
}

void PanelBar::setPanelText(int panel, const QString &text)
{
    if (panel >= 1 && panel <= 2)
        m_panels[panel - 1]->setText(text);
}

void fitColumns(QTableView *view, const QVector<int> &twips)
{
    for (int c = 0; c < twips.size(); ++c) {
        if (twips.at(c) < 0)
            continue;
        // The column is sized to its contents first, then held to at least the design width. At
        // 1440 twips to the inch on a 96-dpi screen, 1440 twips is 96 pixels: content 60 pixels
        // wide ends at 96, and content 130 pixels wide stays at 130.
        view->resizeColumnToContents(c);
        view->setColumnWidth(c, std::max(view->columnWidth(c), twipsToPixels(twips.at(c), view)));
    }
}

} // namespace torvale
