/*
 * Lets the user pick a collector for the account number the caller passes in. The caller builds
 * the window, calls load() to open the collector rows on the window's own connection, then shows
 * it. Assign writes the status and the current row's colid into the shared DialogResults and
 * accepts. Back leaves the results as they were.
 */
#include "accounts/AssignCollectorWindow.h"
#include "ui/WindowPlacement.h"

#include "accounts/DialogResults.h"
#include "accounts/SearchWindow.h"
#include "core/db/Connection.h"
#include "ui/ValueLabel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace torvale {

namespace {

// Grid layout, no standard record buttons and no navigation bar, with keys on; the close caption
// and name are the same as the Back bar button the constructor adds.
RecordBrowserOptions assignOptions()
{
    RecordBrowserOptions o;
    o.layout = RecordBrowserOptions::Layout::Grid;
    o.buttons = RecordBrowserOptions::NoButtons;
    o.navigationBar = false;
    o.keys = true;
    o.closeCaption = QStringLiteral("&Back");
    o.closeName = QStringLiteral("cmdBack");
    return o;
}

} // namespace

AssignCollectorWindow::AssignCollectorWindow(AppContext &context, DialogResults &results,
                                             const QString &account, QWidget *parent)
    : RecordBrowser(context, assignOptions(), parent), m_results(results)
{
    setObjectName(QStringLiteral("frmAssignCollector"));
    setWindowTitle(tr("Assign collector"));

    auto *label2 = new QLabel(tr("Account Number"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_account = new QLabel(account, this);
    m_account->setObjectName(QStringLiteral("lblAccount"));
    nameFollowsText(m_account, tr("Account Number"));
    m_account->setFrameShape(QFrame::Panel);
    m_account->setFrameShadow(QFrame::Sunken);
    m_account->setMinimumWidth(120);
    auto *accountRow = new QHBoxLayout;
    accountRow->addWidget(label2);
    accountRow->addWidget(m_account);
    accountRow->addStretch(1);
    headerLayout()->addLayout(accountRow);
    auto *label1 = new QLabel(tr("Collector:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    // The caption has no & mnemonic, so the buddy only ties it to the grid it names.
    label1->setBuddy(grid());
    headerLayout()->addWidget(label1);
    grid()->setAccessibleName(tr("Collector"));
    grid()->setMinimumSize(360, 200);
    // The collector's name takes the width the ID leaves, so it is read whole.
    grid()->horizontalHeader()->setStretchLastSection(true);

    // Both commands go on the browser's bar; Assign runs assign() and Back runs back().
    m_assign = addBarButton(QStringLiteral("cmdSetCollector"), tr("&Assign"));
    m_back = addBarButton(QStringLiteral("cmdBack"), tr("&Back"));
    connect(m_assign, &QPushButton::clicked, this, &AssignCollectorWindow::assign);
    connect(m_back, &QPushButton::clicked, this, [this] { back(); });
}

bool AssignCollectorWindow::load()
{
    // A null connection ends the load with false before any query is tried.
    std::shared_ptr<Connection> connection = openOwnConnection();
    if (!connection)
        return false;
    // colid is the column assign() reads back from the current row; CollectorName is only shown.
    return openRecords(connection, QStringLiteral("select colid, CollectorName from Collectors"), {},
                       QStringLiteral("Collectors"));
}

void AssignCollectorWindow::assign()
{
    const RecordSet &collectors = recordSet();
    // A closed record set or a position of zero or less counts as no current row, so Assign does
    // nothing and the window stays open.
    if (!collectors.isOpen() || collectors.absolutePosition() <= 0)
        return; // no collector chosen
    m_results.setStatus(QStringLiteral("assign collector"));
    // Result slot 0 gets the collector ID as text.
    m_results.setValue(0, collectors.value(QStringLiteral("colid")).toString());
    accept();
}

void AssignCollectorWindow::showEvent(QShowEvent *event)
{
    RecordBrowser::showEvent(event);
    // Spontaneous show events come from the window system, for example on restore, so only shows
    // the program asks for centre the window again.
    if (!event->spontaneous())
        centreOnScreen(this);
}

} // namespace torvale
