/*
 * A modal window that lists the contacts of the account its opener reports through a callback. The
 * constructor opens the window's own connection once. Each time the window is shown or becomes
 * active, refresh() reads the account again, loads the rows through ContactsList and refills the
 * grid. "&New" records the outcome "Add Contact" and accepts, so the opener reads outcome() after
 * the run; "&Back" rejects. Every close goes through done(), which turns the busy pointer off.
 */
#include "accounts/ContactsWindow.h"

#include "accounts/ContactsList.h"
#include "core/platform/AppContext.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/platform/DesktopServices.h"
#include "core/platform/FailureLog.h"
#include "ui/FlexGrid.h"
#include "ui/Twips.h"
#include "ui/ValueLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvale {

ContactsWindow::ContactsWindow(AppContext &context, std::function<QString()> shownAccount, QWidget *parent)
    : QDialog(parent), m_context(context), m_shownAccount(std::move(shownAccount))
{
    setObjectName(QStringLiteral("frmContacts"));
    setWindowTitle(tr("Contacts"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *label = new QLabel(tr("Account"), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_account = new QLabel(this);
    m_account->setObjectName(QStringLiteral("lblContactSearch"));
    nameFollowsText(m_account, tr("Account"));
    m_account->setFrameShape(QFrame::Panel);
    m_account->setFrameShadow(QFrame::Sunken);
    m_account->setMinimumWidth(twipsToPixels(1500, this));
    label->setBuddy(m_account);
    top->addWidget(label);
    top->addWidget(m_account);
    top->addStretch(1);
    outer->addLayout(top);

    m_grid = new FlexGrid(this);
    m_grid->setObjectName(QStringLiteral("msfContacts"));
    m_grid->setAccessibleName(tr("Contacts"));
    // Filled with no rows so the grid has its headings and column widths before the first refresh.
    ContactsList::fill(*m_grid, {});
    // The minimum width is the sum of the seven widths plus 400 twips:
    // 4150+2050+1500+1500+500+500+500 = 10700, then 11100 twips, converted to pixels.
    double width = 0;
    for (double w : ContactsList::columnWidthsTwips())
        width += w;
    m_grid->setMinimumSize(twipsToPixels(width + 400, this), twipsToPixels(3000, this));
    outer->addWidget(m_grid, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *add = new QPushButton(tr("&New"), this);
    add->setObjectName(QStringLiteral("cmdAdd"));
    add->setAccessibleName(tr("New"));
    add->setDefault(true);
    auto *back = new QPushButton(tr("&Back"), this);
    back->setObjectName(QStringLiteral("cmdBack"));
    back->setAccessibleName(tr("Back"));
    back->setAutoDefault(false);
    buttons->addWidget(add);
    buttons->addWidget(back);
    outer->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &ContactsWindow::newContact);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    // A fixed-size constraint: the window takes the size of its contents and cannot be resized.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // The window reads through a connection of its own.
    try {
        // On failure the message is shown and m_connection stays null; the window still opens, and
        // refresh() then loads no rows.
        m_connection = m_context.openConnection();
    } catch (const DbError &e) {
        m_context.services().message(e.description());
    }
}

ContactsWindow::~ContactsWindow() = default;

void ContactsWindow::refresh()
{
    // Without a callback the account is empty, which load() treats as no account number.
    const QString account = m_shownAccount ? m_shownAccount() : QString();
    m_account->setText(account);
    QList<QStringList> rows;
    if (m_connection) {
        try {
            rows = ContactsList::load(*m_connection, account);
        } catch (const DbError &e) {
            logIgnoredFailure(QStringLiteral("Loading the contact list"), e);
            // loading the list is optional: it stays empty
        }
    }
    // fill() runs even when nothing was loaded, so rows from an earlier refresh do not stay
    // behind.
    ContactsList::fill(*m_grid, rows);
}

void ContactsWindow::newContact()
{
    // Set before accept() so the outcome is in place when the opener's run returns.
    m_outcome = QStringLiteral("Add Contact");
    accept();
}

void ContactsWindow::showEvent(QShowEvent *event)
{
    // The data is read again before the base class handles the show.
    refresh();
    QDialog::showEvent(event);
}

void ContactsWindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Only gaining activation refreshes, for example on coming back from another window; losing it
    // does nothing.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refresh();
}

void ContactsWindow::done(int result)
{
    // Each way of closing (accept, reject or the close box) passes here and clears the busy
    // pointer.
    m_context.services().setBusyPointer(false);
    QDialog::done(result);
}

} // namespace torvale
