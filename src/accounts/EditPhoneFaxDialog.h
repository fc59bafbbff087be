#pragma once

#include "accounts/AccountMaintenanceDialog.h"

class QLineEdit;

namespace torvale {

// frmEditPhoneFax, "Edit Phone/Fax": the shown account's phone and fax in the
// mask (###) ###-####.
class EditPhoneFaxDialog : public AccountMaintenanceDialog
{
    Q_OBJECT

public:
    explicit EditPhoneFaxDialog(DialogResults &results, QWidget *parent = nullptr);

    QLineEdit *mskPhone() const { return m_phone; }
    QLineEdit *mskFax() const { return m_fax; }
    void setValues(const QString &phone, const QString &fax);
    // The masked text, e.g. "(555) 123-4567"; empty when nothing was typed.
    QString phone() const;
    QString fax() const;

private:
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_fax = nullptr;
};

} // namespace torvale
