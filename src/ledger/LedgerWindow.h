#pragma once

#include "core/db/RecordSet.h"
#include "ui/DialogRunner.h"

#include <QDialog>
#include <QVariantList>

#include <optional>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace torvale {

class AppContext;
class FieldBinder;

// frmLedger, "Check Ledger": the ledger book in account-name order, one entry
// at a time, on the shared connection. "&ADD NEW" starts an entry, "Update DB"
// checks and stores it, "&Cancel" drops it; both return to the entry shown
// before. Its menus open the check search, the check update and the
// cash-receipt report.
class LedgerWindow : public QDialog
{
    Q_OBJECT

public:
    explicit LedgerWindow(AppContext &context, QWidget *parent = nullptr);
    ~LedgerWindow() override;

    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }

    // Opens the record set and binds the controls; false (after a message)
    // when the ledger cannot be read.
    bool load();

    bool isAdding() const { return m_adding; }
    RecordSet &recordSet() { return m_records; }

    // The buttons and menus.
    void moveFirst();
    void movePrevious();
    void moveNext();
    void moveLast();
    void addNew();
    // True when the entry was stored.
    bool updateDb();
    void cancelAdd();
    void goBack();
    void openSearch();
    void openUpdate();
    void openCashReceipts();

    // The controls, by their names.
    QDateEdit *dtReceived() const { return m_dtReceived; }
    QLineEdit *txtReceived(int index) const;
    QComboBox *cmbInitial() const { return m_cmbInitial; }
    QLineEdit *txtProcessDt() const { return m_txtProcessDt; }
    QLineEdit *txtPInitial() const { return m_txtPInitial; }
    QLineEdit *txtBatch() const { return m_txtBatch; }
    QLineEdit *txtSplit() const { return m_txtSplit; }
    QPushButton *button(const QString &name) const;
    QAction *menuAction(const QString &name) const;

protected:
    void reject() override;

private:
    void setEntryControlsEnabled(bool enabled);
    void setAdding(bool adding);
    void returnToRemembered();
    void fillInitials();
    void showFailure(const QString &text, const QString &title);

    AppContext &m_context;
    DialogRunner m_runDialog;
    RecordSet m_records;
    FieldBinder *m_binder = nullptr;
    std::optional<QVariantList> m_remembered;
    bool m_adding = false;

    QDateEdit *m_dtReceived = nullptr;
    QList<QLineEdit *> m_txtReceived;
    QComboBox *m_cmbInitial = nullptr;
    QLineEdit *m_txtProcessDt = nullptr;
    QLineEdit *m_txtPInitial = nullptr;
    QLineEdit *m_txtBatch = nullptr;
    QLineEdit *m_txtSplit = nullptr;
    QList<QWidget *> m_processing; // the four processing fields and their labels
};

} // namespace torvale
