/*
 * Builds the sign-on window: a user name box, a password box that hides what is typed, and Sign On
 * and Cancel buttons whose roles end the dialog as accepted or rejected. A caller fills the name
 * with setUserName, runs the dialog, and after acceptance calls takeCredential, which hands over
 * the trimmed name and the password and empties the password box. When shown, the focus goes to
 * the password box if a name is already there. The destructor empties the password box once more,
 * so a dialog never leaves the typed password in its box.
 */
#include "ui/SignOnDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvale {

SignOnDialog::SignOnDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSignOn"));
    setWindowTitle(tr("Sign On"));
    setAccessibleName(tr("Sign On"));

    auto *intro = new QLabel(tr("The database server asks who you are."), this);
    intro->setObjectName(QStringLiteral("lblSignOn"));
    intro->setAccessibleName(tr("The database server asks who you are."));

    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("txtUserName"));
    m_user->setAccessibleName(tr("User name"));
    m_user->setMaxLength(63);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("txtPassword"));
    m_password->setAccessibleName(tr("Password"));
    m_password->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    auto *userLabel = new QLabel(tr("&User name"), this);
    userLabel->setObjectName(QStringLiteral("lblUserName"));
    userLabel->setBuddy(m_user);
    auto *passwordLabel = new QLabel(tr("&Password"), this);
    passwordLabel->setObjectName(QStringLiteral("lblPassword"));
    passwordLabel->setBuddy(m_password);
    form->addRow(userLabel, m_user);
    form->addRow(passwordLabel, m_password);

    auto *buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("buttons"));
    m_signOn = buttons->addButton(tr("&Sign On"), QDialogButtonBox::AcceptRole);
    m_signOn->setObjectName(QStringLiteral("cmdSignOn"));
    m_signOn->setAccessibleName(tr("Sign On"));
    // As the default button, Sign On is pressed by Enter in either box, so typing a password and
    // pressing Enter accepts.
    m_signOn->setDefault(true);
    m_cancel = buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setAccessibleName(tr("Cancel"));
    // The box's accepted and rejected signals end exec() with Accepted or Rejected; Escape rejects
    // through QDialog itself, the same as Cancel.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

SignOnDialog::~SignOnDialog()
{
    // Empties the box before the child widgets go, so no password text is left behind when the
    // dialog is destroyed without takeCredential.
    m_password->clear();
}

void SignOnDialog::setUserName(const QString &name)
{
    m_user->setText(name);
}

void SignOnDialog::showEvent(QShowEvent *event)
{
    // The base class runs first, so the focus is set on a window already being shown.
    QDialog::showEvent(event);
    // With the user name known, the password is what is typed next.
    (m_user->text().isEmpty() ? m_user : m_password)->setFocus(Qt::OtherFocusReason);
}

Credential SignOnDialog::takeCredential()
{
    // Only the name is trimmed; spaces typed around the password are kept as part of it.
    Credential credential{m_user->text().trimmed(), m_password->text()};
    m_password->clear();
    return credential;
}

} // namespace torvale
