#pragma once

#include <QObject>
#include <QPointer>

namespace torvale {

class AccountScreen;
class PaymentScreen;
class InvoiceViewer;

// The account screen's payment commands: "&Transmit Payments" of the
// "&BookKeeper" menu opens the payment screen, "Invoices" the invoice
// viewer of the shown account; both modeless, one of each at a time.
class PaymentCommands : public QObject
{
    Q_OBJECT

public:
    explicit PaymentCommands(AccountScreen &screen);

    // Opens the payment screen, or brings the open one forward.
    PaymentScreen *openPaymentScreen();
    // Opens the invoice viewer on the shown account, or brings the open one
    // forward with the account it holds.
    InvoiceViewer *openViewer();

    PaymentScreen *paymentScreen() const;
    InvoiceViewer *viewer() const;

    // Ends the program after an unrecoverable failure: the account screen's
    // pending change is written, the payment windows and then the account
    // screen close (which closes the connections).
    void endProgram();

private:
    // The "&Tools" menu's batch commands on a new payment screen.
    void wireTools(PaymentScreen &window);

    AccountScreen &m_screen;
    QPointer<PaymentScreen> m_payment;
    QPointer<InvoiceViewer> m_viewer;
};

// Enables and connects "&Transmit Payments" and "Invoices". The object
// belongs to the screen; a second call returns the same object.
PaymentCommands *installPayments(AccountScreen &screen);

} // namespace torvale
