#pragma once

#include "ui/RecordBrowser.h"

class QCheckBox;
class QLineEdit;

namespace torvale {

// frmAddContacts, "Contacts": a record window over all contacts that opens
// straight into a new contact for the shown account; "&Add" stores it.
class AddContactsWindow : public RecordBrowser
{
    Q_OBJECT

public:
    AddContactsWindow(AppContext &context, const QString &shownAccount, QWidget *parent = nullptr);

    // txtFields(0) account, 1 name, 2 e-mail, 3 fax, 5 phone; chkFields(4)
    // call, 6 e-mail, 7 fax.
    QLineEdit *txtFields(int index) const;
    QCheckBox *chkFields(int index) const;

    // Starts the new contact with the keyboard in its name.
    void add() override;
    // "&Add": writes the new contact, waits two seconds, says so and closes.
    // A contact without a name is refused with a message and stays open.
    bool update() override;
    // "&Cancel": drops the new contact and closes.
    void cancel() override;

protected:
    void done(int result) override;
    void showEvent(QShowEvent *event) override;

private:
    QList<QLineEdit *> m_texts;  // by index, nullptr where a check box is
    QList<QCheckBox *> m_checks; // by index, nullptr where a text box is
};

} // namespace torvale
