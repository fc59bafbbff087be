/*
 * Lists every recall of one account in a grid record browser that offers Delete and Back. The
 * caller fills the account label through setAccount before showing the window. On each show that
 * the application itself triggers, the window centres itself and queries the Recall table for that
 * account on a connection of its own. Back first closes the records and then runs the browser's
 * own back; Delete refuses politely when the list is empty.
 */
#include "accounts/ViewRecallWindow.h"

#include "accounts/RecallWindows.h"
#include "core/platform/DesktopServices.h"
#include "ui/Twips.h"
#include "ui/ValueLabel.h"
#include "ui/WindowPlacement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace torvale {

namespace {

// A grid with only the Delete and Close buttons; the close button is captioned "&Back" and named
// cmdBack so it can be found by that name.
RecordBrowserOptions viewRecallOptions()
{
    RecordBrowserOptions o;
    o.layout = RecordBrowserOptions::Layout::Grid;
    o.buttons = RecordBrowserOptions::Delete | RecordBrowserOptions::Close;
    o.closeCaption = QStringLiteral("&Back");
    o.closeName = QStringLiteral("cmdBack");
    // Status, Account, Collector, RecallDate, RecallTime, Task.
    o.columnWidthsTwips = {900, 900, 900, 900, 950, 4300};
    return o;
}

// The six columns match the six widths above, in order; the single parameter is the account from
// lblData.
const char recallSql[] =
    "select Status, Account, Collector, RecallDate, RecallTime, Task from Recall where Account = ?";

} // namespace

ViewRecallWindow::ViewRecallWindow(AppContext &context, QWidget *parent)
    : RecordBrowser(context, viewRecallOptions(), parent)
{
    setObjectName(QStringLiteral("frmViewRecall"));
    setWindowTitle(tr("Recall"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xd4, 0xd0, 0xc8)); // grey
    setPalette(pal);

    auto *heading = new QHBoxLayout;
    auto *caption = new QLabel(tr("Account Number:"), this);
    caption->setObjectName(QStringLiteral("Label1"));
    m_lblData = new QLabel(this);
    m_lblData->setObjectName(QStringLiteral("lblData"));
    nameFollowsText(m_lblData, tr("Account Number"));
    m_lblData->setFrameShape(QFrame::Panel);
    m_lblData->setFrameShadow(QFrame::Sunken);
    // 1200 twips converted to pixels for this widget, so the label keeps room for a long account
    // number even while empty.
    m_lblData->setMinimumWidth(twipsToPixels(1200, this));
    heading->addWidget(caption);
    heading->addWidget(m_lblData);
    heading->addStretch(1);
    headerLayout()->addLayout(heading);

    // The starting size is 9300 by 4600 twips, converted to pixels.
    resize(twipsToPixels(9300, this), twipsToPixels(4600, this));
}

void ViewRecallWindow::setAccount(const QString &account)
{
    m_lblData->setText(account);
}

QString ViewRecallWindow::account() const
{
    return m_lblData->text();
}

void ViewRecallWindow::showEvent(QShowEvent *event)
{
    RecordBrowser::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only an application-triggered show re-centres the window and re-reads the list.
    if (!event->spontaneous()) {
        centreOnScreen(this);
        openList();
    }
}

void ViewRecallWindow::openList()
{
    const std::shared_ptr<Connection> connection = openOwnConnection();
    if (!connection)
        return; // the failure has been shown
    bool ok = false;
    // Numeric text is bound as an integer, so " 1042 " is bound as 1042. Text that is not a
    // number, such as "A-17", is bound as the untrimmed label text.
    const qlonglong number = account().trimmed().toLongLong(&ok);
    openRecords(connection, QString::fromLatin1(recallSql), {ok ? QVariant(number) : QVariant(account())},
                QStringLiteral("Recall"));
}

void ViewRecallWindow::deleteRow()
{
    // A current index below zero means the record set has no current row, which happens when the
    // account has no recalls.
    if (recordSet().currentIndex() < 0) {
        services().message(tr("There are no recalls"));
        return;
    }
    RecordBrowser::deleteRow();
}

void ViewRecallWindow::back()
{
    // The records are closed before the base class acts, so the list and its own connection are
    // let go before the window goes.
    closeRecords();
    RecordBrowser::back();
}

} // namespace torvale
