/*
 * Asks for a report period. When the dialog carries the cash-receipt caption, it reads the checks
 * received in that period and hands the built report to the desktop preview. The constructor only
 * builds the two date pickers. ok() reads them, queries through the application's shared
 * connection, and closes the dialog only when the preview reports no failure.
 */
#include "ledger/DatesWindow.h"

#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/db/DbError.h"
#include "core/platform/DesktopServices.h"
#include "ledger/LedgerRules.h"
#include "ledger/LedgerStore.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvale {

DatesWindow::DatesWindow(AppContext &context, QWidget *parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmDates"));
    setWindowTitle(tr("Enter Report Dates"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *frame = new QGroupBox(tr("Enter the Date Received"), this);
    auto *form = new QFormLayout(frame);
    // The start picker defaults to the first of the current month and the end picker to today,
    // both from the context's clock; on the 17th the period runs from the 1st to the 17th.
    const QDate today = m_context.clock().now().date();
    auto picker = [&](const char *name, const QDate &date) {
        auto *edit = new QDateEdit(date, frame);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
        return edit;
    };
    m_start = picker("dteStart", QDate(today.year(), today.month(), 1));
    m_end = picker("dteEnd", today);
    form->addRow(tr("Starting Date:"), m_start);
    form->addRow(tr("Ending Date:"), m_end);
    auto *buttons = new QHBoxLayout;
    auto *okButton = new QPushButton(tr("&Ok"), frame);
    okButton->setObjectName(QStringLiteral("cmdOK"));
    okButton->setAutoDefault(false);
    auto *cancel = new QPushButton(tr("&Cancel"), frame);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    cancel->setAutoDefault(false);
    buttons->addWidget(okButton);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    layout->addWidget(frame);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(okButton, &QPushButton::clicked, this, &DatesWindow::ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void DatesWindow::ok()
{
    // The constructor titles the window Enter Report Dates, so Ok does nothing until the opener
    // has recaptioned it with cashReceiptCaption().
    if (windowTitle() != cashReceiptCaption())
        return;
    DesktopServices &desktop = m_context.services();
    const QDate first = m_start->date();
    const QDate last = m_end->date();
    QString failure;
    try {
        const std::vector<LedgerStore::Entry> rows =
            LedgerStore::cashReceipts(*m_context.sharedConnection(), first, last);
        // previewReport answers with a failure text; an empty text means the preview went through.
        failure =
            desktop.previewReport(LedgerRules::cashReceiptReport(rows, first, last, m_context.clock().now()));
    } catch (const DbError &e) {
        // A DbError becomes the same kind of failure text, so it is shown under the report caption
        // below.
        failure = LedgerRules::errorText(e.number(), e.description());
    }
    // On a failure the window stays open with its dates, so the user can try again or cancel.
    if (!failure.isEmpty()) {
        desktop.message(failure, cashReceiptCaption());
        return;
    }
    accept();
}

} // namespace torvale
