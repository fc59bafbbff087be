#pragma once

#include "accounts/AccountMaintenanceDialog.h"

#include <QMap>
#include <QStringList>

#include <functional>

class QLineEdit;

namespace torvale {

class DesktopServices;

// frmEditAccount, "Edit Account": every field of the shown account. Its
// fields carry the account screen's numbers (0 to 11 and 15 for the balance),
// so fields() is what the screen's Update_Record takes.
class EditAccountDialog : public AccountMaintenanceDialog
{
    Q_OBJECT

public:
    // Writes the checked fields; false when the write failed (it has been
    // reported) and the dialog stays open.
    using Submit = std::function<bool(const QStringList &fields)>;

    EditAccountDialog(DesktopServices &services, DialogResults &results, QWidget *parent = nullptr);

    QLineEdit *txtFields(int index) const { return m_fields.value(index); }
    // The texts by field number, 16 entries (12 to 14 empty).
    QStringList fields() const;
    void setFields(const QStringList &values);
    void setSubmit(Submit submit) { m_submit = std::move(submit); }

    // "&Update": the checks, then the write. True when the dialog closed.
    bool update();
    // Leaving a non-empty "Start" that is no date empties it and keeps the
    // focus there. True when the field is acceptable.
    bool checkStart();

private:
    DesktopServices &m_services;
    QMap<int, QLineEdit *> m_fields;
    Submit m_submit;
};

} // namespace torvale
