#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;

namespace torvale {

class DesktopServices;
class RecordSet;

// The four moves of the account screen's list.
enum class ListMove { First, Previous, Next, Last };

// The move a navigation key asks for. The Ctrl column applies only when Ctrl
// is the one modifier held; with Shift, Ctrl+Shift or Alt the key acts as
// without modifiers. Keys that do not navigate give no move.
std::optional<ListMove> listMoveForKey(int key, Qt::KeyboardModifiers modifiers);

// Moves the list the way the navigation buttons do: Previous before the
// first row (and Next past the last) beeps and comes back to the end row,
// except on an empty list, where they do nothing. Leaving a row writes its
// pending change. A failure is shown with its description and the list stays
// where it was; returns false then.
bool moveList(RecordSet &list, ListMove move, DesktopServices &services);

// Lets a window see the key presses of its controls before they do. It
// watches the application, acts on the first delivery of a key press inside
// the window (to the control that has the focus) and lets the key go on to
// that control.
class ListKeyFilter : public QObject
{
    Q_OBJECT

public:
    explicit ListKeyFilter(QWidget *window);
    ~ListKeyFilter() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void moveRequested(torvale::ListMove move);

private:
    QPointer<QWidget> m_window;
};

} // namespace torvale
