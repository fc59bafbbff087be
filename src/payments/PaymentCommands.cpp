/*
 * Creates and tracks the account screen's two modeless payment windows and the program end they
 * share. openPaymentScreen and openViewer reuse a window that is still open, or build a new one,
 * load it and delete it when loading fails. QPointer members forget a window once it is deleted on
 * close. A new payment screen gets its Tools commands wired to a RemitCommands owned by that
 * screen, and both windows call endProgram on an unrecoverable failure.
 */
#include "payments/PaymentCommands.h"

#include "accounts/AccountScreen.h"
#include "accounts/AccountScreenForm.h"
#include "accounts/AccountScreenMenus.h"
#include "accounts/AccountSession.h"
#include "core/db/DbError.h"
#include "core/db/RecordSet.h"
#include "core/platform/FailureLog.h"
#include "payments/AuditInvoicesWindow.h"
#include "payments/InvoiceViewer.h"
#include "payments/PaymentScreen.h"
#include "payments/RemitCommands.h"

#include <QAction>
#include <QToolButton>

namespace torvale {

PaymentCommands::PaymentCommands(AccountScreen &screen) : QObject(&screen), m_screen(screen) {}

PaymentScreen *PaymentCommands::paymentScreen() const
{
    return m_payment;
}

InvoiceViewer *PaymentCommands::viewer() const
{
    return m_viewer;
}

PaymentScreen *PaymentCommands::openPaymentScreen()
{
    // With WA_DeleteOnClose a closed window is deleted and the QPointer turns null, so the next
    // call builds a new screen.
    if (m_payment) {
        m_payment->show();
        m_payment->raise();
        m_payment->activateWindow();
        return m_payment;
    }
    auto *window = new PaymentScreen(m_screen.session().context(), &m_screen);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The window calls endProgram on its unrecoverable failures, so the whole program ends rather
    // than the window alone.
    window->setProgramEnd([this] { endProgram(); });
    // A window that fails to load is deleted at once and never stored, so the next command tries
    // again.
    if (!window->load()) {
        delete window;
        return nullptr;
    }
    wireTools(*window);
    m_payment = window;
    window->show();
    window->activateWindow();
    return window;
}

void PaymentCommands::wireTools(PaymentScreen &window)
{
    // The batch commands work in the current folder, on the program's
    // database, with the payment screen as their owner.
    using Item = PaymentScreen::ToolsItem;
    // The RemitCommands is a child of the window, so it goes when the window is deleted on close.
    auto *tools = new RemitCommands(m_screen.session().context(), &window);
    // Each Tools item is paired with its slot; the loop enables and connects every pair.
    const std::pair<Item, void (RemitCommands::*)()> commands[] = {
        {Item::PrintReport, &RemitCommands::printReport},
        {Item::AuditInvoices, &RemitCommands::auditInvoices},
        {Item::CheckRecord, &RemitCommands::checkRecord},
        {Item::NewBatch, &RemitCommands::newBatch},
    };
    for (const auto &[item, command] : commands) {
        QAction *action = window.toolsAction(item);
        action->setEnabled(true);
        connect(action, &QAction::triggered, tools, command);
    }
    // Closing the batch unloads the payment screen; status panels and work-table changes are shown
    // on it.
    connect(tools, &RemitCommands::batchClosed, &window, &PaymentScreen::unload);
    connect(tools, &RemitCommands::statusPanels, &window, &PaymentScreen::showToolsStatus);
    connect(tools, &RemitCommands::workTableChanged, &window, &PaymentScreen::showWorkTable);
}

InvoiceViewer *PaymentCommands::openViewer()
{
    if (m_viewer) {
        m_viewer->show();
        m_viewer->raise();
        m_viewer->activateWindow();
        return m_viewer;
    }
    // The account is taken when the viewer is built; an open viewer keeps the account it holds.
    auto *window = new InvoiceViewer(m_screen.session().context(), m_screen.shownAccount(), &m_screen);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setProgramEnd([this] { endProgram(); });
    if (!window->load()) {
        delete window;
        return nullptr;
    }
    m_viewer = window;
    window->show();
    window->activateWindow();
    return window;
}

void PaymentCommands::endProgram()
{
    RecordSet &list = m_screen.session().accounts();
    try {
        // Only an open, writable record set is updated.
        if (list.isOpen() && list.lockType() != LockType::ReadOnly)
            list.update();
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Writing the shown account's change as the program ends"), e);
        // the program ends all the same
    }
    // Windows already closed and deleted are skipped through their null QPointer.
    if (m_payment)
        m_payment->close();
    if (m_viewer)
        m_viewer->close();
    // The account screen closes last, after both payment windows.
    m_screen.close();
}

PaymentCommands *installPayments(AccountScreen &screen)
{
    // Installed once: a second call hands back the commands already in place.
    if (auto *installed = screen.findChild<PaymentCommands *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    auto *commands = new PaymentCommands(screen);
    QAction *transmit = screen.menus().mnuTransmitPayments;
    transmit->setEnabled(true);
    // The commands object is the connection's context, so the connection goes when the commands
    // are deleted; the returned window is not used.
    QObject::connect(transmit, &QAction::triggered, commands, [commands] { commands->openPaymentScreen(); });
    QToolButton *viewer = screen.form().cmdViewer;
    viewer->setEnabled(true);
    QObject::connect(viewer, &QToolButton::clicked, commands, [commands] { commands->openViewer(); });
    return commands;
}

} // namespace torvale
