/*
 * An editable combo box that offers the fixed status codes, limited to the length of the Status
 * column. setStatus() shows the account's code, or "AD" when it is blank. After "Update" accepts,
 * status() reads whatever is shown, picked or typed.
 */
#include "accounts/EditStatusDialog.h"

#include "core/db/Schema.h"

#include <QComboBox>
#include <QPushButton>

namespace torvale {

QStringList EditStatusDialog::statusCodes()
{
    return {QStringLiteral("AD"),  QStringLiteral("AEX"), QStringLiteral("BAN"),
            QStringLiteral("OOB"), QStringLiteral("PIF"), QStringLiteral("PP")};
}

EditStatusDialog::EditStatusDialog(DialogResults &results, QWidget *parent)
    : AccountMaintenanceDialog(&results, parent)
{
    setObjectName(QStringLiteral("frmEditStatus"));
    setWindowTitle(tr("Edit Status"));
    // The status column holds up to five characters.
    m_status = addComboBox(QStringLiteral("cboStatus"), tr("STATUS:"), true,
                           Schema::columnLength(QStringLiteral("Account"), QStringLiteral("Status")));
    // The codes follow the order of statusCodes().
    m_status->addItems(statusCodes());
    QPushButton *update = addButton(QStringLiteral("cmdUpdate"), tr("Update"));
    update->setDefault(true);
    connect(update, &QPushButton::clicked, this, &QDialog::accept);
    connect(addButton(QStringLiteral("cmdCancel"), tr("&Cancel")), &QPushButton::clicked, this,
            &QDialog::reject);
    finishLayout();
}

void EditStatusDialog::setStatus(const QString &current)
{
    const QString shown = current.trimmed();
    // A blank status shows "AD", the first code listed; any other text shows trimmed, even a code
    // not in the list.
    m_status->setEditText(shown.isEmpty() ? QStringLiteral("AD") : shown);
}

QString EditStatusDialog::status() const
{
    // Typed text counts as well as a picked code.
    return m_status->currentText();
}

} // namespace torvale
