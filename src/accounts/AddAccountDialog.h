#pragma once

#include "accounts/AccountMaintenanceDialog.h"

#include <QMap>

class QComboBox;
class QLineEdit;

namespace torvale {

class AppContext;

// frmAddAccount, "Add New Account": a new account with the proposed number,
// a portfolio and a collector from the lists. Another window may fill the
// company, address, city, state, zip, contact, e-mail and placed amount
// (txtFields 1 to 6, 9, 8 and 13) before opening it.
class AddAccountDialog : public AccountMaintenanceDialog
{
    Q_OBJECT

public:
    explicit AddAccountDialog(AppContext &context, QWidget *parent = nullptr);

    // txtFields(0) account, 1 company, 2 and 3 address lines, 4 city, 5 state,
    // 6 zip, 8 e-mail, 9 contact, 13 placed amount; nullptr for other numbers.
    QLineEdit *txtFields(int index) const { return m_fields.value(index); }
    QComboBox *cboSelectPortfolio() const { return m_portfolio; }
    QComboBox *cboSelectCollector() const { return m_collector; }

    // Proposes the account number and fills the two lists; done once, when
    // the window is first shown or when the opener calls it.
    void prepare();
    // "&Add": the checks, then the new row. True when the row was written
    // (the window has then closed).
    bool addAccount();

signals:
    // After the new row is written and the window has closed.
    void accountAdded(qlonglong account);

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_context;
    QMap<int, QLineEdit *> m_fields;
    QComboBox *m_portfolio = nullptr;
    QComboBox *m_collector = nullptr;
    bool m_prepared = false;
};

} // namespace torvale
