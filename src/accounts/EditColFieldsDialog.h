#pragma once

#include "accounts/AccountMaintenanceDialog.h"

#include <QList>
#include <QStringList>

class QLineEdit;

namespace torvale {

// frmEditColFields, "Edit Collector Fields": the contact and e-mail, or the
// address, of the shown account.
class EditColFieldsDialog : public AccountMaintenanceDialog
{
    Q_OBJECT

public:
    enum class Layout {
        ContactEmail, // Contact, Email
        Address,      // Address1, Address2, City, State, Zip
    };

    EditColFieldsDialog(Layout layout, DialogResults &results, QWidget *parent = nullptr);

    Layout fieldLayout() const { return m_layout; }
    // The account's columns the fields show, in field order.
    static QStringList columns(Layout layout);
    QLineEdit *txtFields(int index) const { return m_fields.value(index); }
    QStringList values() const;
    void setValues(const QStringList &values);

private:
    Layout m_layout;
    QList<QLineEdit *> m_fields;
};

} // namespace torvale
