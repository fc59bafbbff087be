#pragma once

#include "core/db/Credential.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace torvale {

// frmSignOn, "Sign On": the user name and password for a shared server that
// asks for one. "&Sign On" accepts, "&Cancel" (or Escape) ends the program.
// The password box shows nothing of what is typed.
class SignOnDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SignOnDialog(QWidget *parent = nullptr);
    ~SignOnDialog() override;

    QLineEdit *txtUserName() const { return m_user; }
    QLineEdit *txtPassword() const { return m_password; }
    QPushButton *cmdSignOn() const { return m_signOn; }
    QPushButton *cmdCancel() const { return m_cancel; }

    // Fills the user name; the password box takes the focus when there is one.
    void setUserName(const QString &name);
    // What was typed; the password box is emptied.
    Credential takeCredential();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_signOn = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace torvale
