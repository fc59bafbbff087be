#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace torvale {

class AppContext;
class Connection;
class FlexGrid;

// frmContacts, "Contacts": the contact persons of the shown account. "&New"
// closes it with the outcome "Add Contact" for the opener to act on.
class ContactsWindow : public QDialog
{
    Q_OBJECT

public:
    // shownAccount gives the account screen's shown account number whenever
    // the window becomes active.
    ContactsWindow(AppContext &context, std::function<QString()> shownAccount, QWidget *parent = nullptr);
    ~ContactsWindow() override;

    FlexGrid *msfContacts() const { return m_grid; }
    QLabel *lblContactSearch() const { return m_account; }
    bool hasConnection() const { return m_connection != nullptr; }

    // The window's tag: "Add Contact" after "&New", empty otherwise.
    QString outcome() const { return m_outcome; }
    void clearOutcome() { m_outcome.clear(); }

    // What becoming active does: the account number and the grid, read again.
    void refresh();
    // "&New".
    void newContact();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void done(int result) override;

private:
    AppContext &m_context;
    std::function<QString()> m_shownAccount;
    std::shared_ptr<Connection> m_connection;
    QLabel *m_account = nullptr;
    FlexGrid *m_grid = nullptr;
    QString m_outcome;
};

} // namespace torvale
