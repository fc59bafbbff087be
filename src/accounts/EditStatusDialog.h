#pragma once

#include "accounts/AccountMaintenanceDialog.h"

#include <QStringList>

class QComboBox;

namespace torvale {

// frmEditStatus, "Edit Status": the shown account's status code, chosen from
// the codes or typed.
class EditStatusDialog : public AccountMaintenanceDialog
{
    Q_OBJECT

public:
    explicit EditStatusDialog(DialogResults &results, QWidget *parent = nullptr);

    // The codes the list offers, in their order.
    static QStringList statusCodes();
    QComboBox *cboStatus() const { return m_status; }
    // Shows the current status (trimmed), or "AD" when it is empty.
    void setStatus(const QString &current);
    QString status() const;

private:
    QComboBox *m_status = nullptr;
};

} // namespace torvale
