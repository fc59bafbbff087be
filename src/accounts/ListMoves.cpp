/*
 * Maps navigation keys to moves through an account list and carries those moves out on a record
 * set. ListKeyFilter watches key presses in one window and emits moveRequested for each key that
 * maps to a move. moveList applies a move, beeps when a step runs past either end, and shows a
 * database failure as a message.
 */
#include "accounts/ListMoves.h"

#include "core/db/DbError.h"
#include "core/platform/DesktopServices.h"
#include "core/db/RecordSet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace torvale {

std::optional<ListMove> listMoveForKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Only Shift, Ctrl, Alt and Meta count, so the keypad flag on keypad arrows does not stop Ctrl
    // from being seen alone; Ctrl+Up gives First, Ctrl+Shift+Up gives Previous.
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool ctrlAlone = held == Qt::ControlModifier;
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_Up:
        return ctrlAlone ? ListMove::First : ListMove::Previous;
    case Qt::Key_Home:
        return ListMove::First;
    case Qt::Key_PageDown:
    case Qt::Key_Down:
        return ctrlAlone ? ListMove::Last : ListMove::Next;
    case Qt::Key_End:
        return ListMove::Last;
    default:
        return std::nullopt;
    }
}

bool moveList(RecordSet &list, ListMove move, DesktopServices &services)
{
    try {
        switch (move) {
        case ListMove::First:
            list.moveFirst();
            break;
        case ListMove::Last:
            list.moveLast();
            break;
        case ListMove::Previous:
            if (!list.bof()) {
                list.movePrevious();
                // A step back from the first account lands on BOF; when the list holds accounts,
                // it beeps and returns to the first. An empty list stays where it is.
                if (list.bof() && list.recordCount() > 0) {
                    services.beep();
                    list.moveFirst();
                }
            }
            break;
        case ListMove::Next:
            if (!list.eof()) {
                list.moveNext();
                if (list.eof() && list.recordCount() > 0) {
                    services.beep();
                    list.moveLast();
                }
            }
            break;
        }
    } catch (const DbError &e) {
        services.message(e.description());
        return false;
    }
    return true;
}

ListKeyFilter::ListKeyFilter(QWidget *window) : QObject(window), m_window(window)
{
    // Installed on the application, so the filter sees each key press before the widget it is sent
    // to.
    qApp->installEventFilter(this);
}

ListKeyFilter::~ListKeyFilter()
{
    // qApp can already be gone when this object is destroyed after the application object.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool ListKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_window || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != m_window)
        return false;
    // A key nobody takes travels up to the parents; only its first stop counts.
    QWidget *first = m_window->focusWidget() ? m_window->focusWidget() : m_window.data();
    if (widget != first)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (const auto move = listMoveForKey(key->key(), key->modifiers()))
        emit moveRequested(*move);
    return false; // the key goes on to the control as well
}

} // namespace torvale
