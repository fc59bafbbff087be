#include "accounts/AddContactsWindow.h"

#include "core/platform/AppContext.h"
#include "core/db/DbError.h"
#include "core/platform/DesktopServices.h"
#include "core/values/TextHelpers.h"
#include "ui/FieldBinder.h"

#include <QCheckBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

namespace torvale {

namespace {

RecordBrowserOptions addContactOptions()
{
    RecordBrowserOptions options;
    options.layout = RecordBrowserOptions::Layout::Fields;
    options.addStyle = RecordBrowserOptions::AddStyle::Mode;
    options.buttons = RecordBrowserOptions::UpdateCancel;
    options.updateCaption = QStringLiteral("&Add");
    // The window is always adding; Escape leaves it all the same.
    options.escapeWhileEditing = true;
    return options;
}

const char *const checkColumns[] = {"MakeCall", "SendEmail", "SendFax"};

} // namespace

AddContactsWindow::AddContactsWindow(AppContext &context, const QString &shownAccount, QWidget *parent)
    : RecordBrowser(context, addContactOptions(), parent)
{
    setObjectName(QStringLiteral("frmAddContacts"));
    setWindowTitle(tr("Contacts"));
    for (int i = 0; i < 8; ++i) {
        m_texts << nullptr;
        m_checks << nullptr;
    }
    m_texts[0] = addTextField(0, tr("Account:"), QStringLiteral("Account"));
    m_texts[0]->setEnabled(false);
    m_texts[1] = addTextField(1, tr("ContactName:"), QStringLiteral("ContactName"));
    m_texts[2] = addTextField(2, tr("Email:"), QStringLiteral("Email"));
    m_texts[3] = addTextField(3, tr("Fax:"), QStringLiteral("Fax"));
    m_texts[5] = addTextField(5, tr("Phone:"), QStringLiteral("Phone"));
    m_checks[4] = addCheckField(4, tr("MakeCall:"), QStringLiteral("MakeCall"));
    m_checks[6] = addCheckField(6, tr("SendEmail:"), QStringLiteral("SendEmail"));
    m_checks[7] = addCheckField(7, tr("SendFax:"), QStringLiteral("SendFax"));
    connect(addBarButton(QStringLiteral("cmdBack"), tr("&Back")), &QPushButton::clicked, this,
            [this] { back(); });
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // All contacts, on a connection of the window's own and a page at a
    // time (every account's contacts can run to millions); then straight
    // into a new one for the shown account.
    setReadInPages(true);
    if (!openRecords(
            openOwnConnection(),
            QStringLiteral("select Account, ContactName, Email, Fax, MakeCall, Phone, SendEmail, SendFax "
                           "from Contacts order by ContactName"),
            {}, QStringLiteral("Contacts")))
        return;
    add();
    m_texts[0]->setText(shownAccount);
    for (QCheckBox *box : {m_checks[4], m_checks[6], m_checks[7]})
        box->setChecked(false);
}

QLineEdit *AddContactsWindow::txtFields(int index) const
{
    return m_texts.value(index);
}

QCheckBox *AddContactsWindow::chkFields(int index) const
{
    return m_checks.value(index);
}

void AddContactsWindow::add()
{
    RecordBrowser::add();
    if (m_texts.value(1))
        m_texts[1]->setFocus(Qt::OtherFocusReason);
}

void AddContactsWindow::showEvent(QShowEvent *event)
{
    RecordBrowser::showEvent(event);
    // The button bar comes first in the window; typing starts in the name.
    if (mode() == Mode::Add && m_texts.value(1))
        m_texts[1]->setFocus(Qt::OtherFocusReason);
}

bool AddContactsWindow::update()
{
    if (mode() != Mode::Add)
        return false;
    if (m_texts[1]->text().trimmed().isEmpty()) {
        services().message(tr("Please enter the contact's name."), QString(), MessageIcon::Warning);
        m_texts[1]->setFocus(Qt::OtherFocusReason);
        return false;
    }
    try {
        // What was typed goes into the row first; then every mark is set,
        // so an unticked box is stored as no rather than as nothing.
        binder()->flush();
        const QCheckBox *boxes[] = {m_checks[4], m_checks[6], m_checks[7]};
        for (int i = 0; i < 3; ++i)
            recordSet().setValue(QString::fromLatin1(checkColumns[i]), boxes[i]->isChecked());
    } catch (const DbError &e) {
        showFailure(e.description());
        reject();
        return false;
    }
    if (!RecordBrowser::update()) {
        reject(); // the failure has been shown
        return false;
    }
    if (QPushButton *add = button(QStringLiteral("cmdUpdate")))
        add->hide();
    closeRecords();
    DesktopServices &desktop = services();
    Delay(2, context().clock(), [&desktop] { desktop.processEvents(); });
    desktop.message(tr("Added new contact"));
    accept();
    return true;
}

void AddContactsWindow::cancel()
{
    RecordBrowser::cancel();
    reject();
}

void AddContactsWindow::done(int result)
{
    RecordBrowser::done(result);
    // The record set and the connection go with the window.
    closeRecords();
}

} // namespace torvale
