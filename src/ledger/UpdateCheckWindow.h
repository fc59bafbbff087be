#pragma once

#include "ledger/LedgerStore.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace torvale {

class AppContext;
class Connection;
class FlexGrid;
class MaskedDateBox;

// frmUpdateCheck, "Update Ledger": finds the entries of one check number and
// date received, copies a chosen row into the edit fields and there records
// the processing data, corrects the amount, or deletes the entry. Every
// entry with the row's account number and date received and the check
// number changes together. Works on a connection of its own.
class UpdateCheckWindow : public QDialog
{
    Q_OBJECT

public:
    explicit UpdateCheckWindow(AppContext &context, QWidget *parent = nullptr);
    ~UpdateCheckWindow() override;

    // Opens the connection and fills the initials lists; false (after a
    // message) when the database cannot be reached.
    bool load();

    // "Click for &Search".
    void find();
    // A click on a data row of the grid (from 1).
    void chooseRow(int row);
    // "&Update", "&Delete", "&Cancel Update"; the first two return whether
    // anything was written.
    bool updateEntry();
    bool deleteEntry();
    void cancelUpdate();
    void clearControls();

    QLineEdit *txtCheckNo() const { return m_checkNo; }
    MaskedDateBox *mskRDate() const { return m_received; }
    FlexGrid *grdUpdate() const { return m_grid; }
    QDateEdit *dtReceived() const { return m_dtReceived; }
    QLineEdit *txtReceived(int index) const;
    QComboBox *cmbLinitial() const { return m_cmbLinitial; }
    MaskedDateBox *mskPDate() const { return m_processDate; }
    QComboBox *cmbPInitial() const { return m_cmbPInitial; }
    QLineEdit *txtSplit() const { return m_split; }

    // The configured staff initials that start the "Initial" list: the
    // comma-separated [Ledger] Initials of the settings file.
    static QStringList configuredInitials(const QString &settingsFile);

private:
    std::optional<LedgerStore::EntryKey> chosenKey();
    void fillInitials();

    AppContext &m_context;
    std::shared_ptr<Connection> m_connection;
    std::vector<LedgerStore::Entry> m_found;
    int m_chosen = -1; // index into m_found

    QLineEdit *m_checkNo = nullptr;
    MaskedDateBox *m_received = nullptr;
    FlexGrid *m_grid = nullptr;
    QDateEdit *m_dtReceived = nullptr;
    QList<QLineEdit *> m_fields; // txtReceived(0..3) and (5) at 4
    QComboBox *m_cmbLinitial = nullptr;
    MaskedDateBox *m_processDate = nullptr;
    QComboBox *m_cmbPInitial = nullptr;
    QLineEdit *m_split = nullptr;
};

} // namespace torvale
