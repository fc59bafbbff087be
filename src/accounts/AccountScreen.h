#pragma once

#include "accounts/AccountScreenActions.h"
#include "accounts/AccountScreenForm.h"
#include "accounts/AccountScreenMenus.h"
#include "accounts/ListMoves.h"
#include "accounts/SecurityModes.h"
#include "ui/DialogRunner.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QLineEdit;
class QPrinter;
class QTimer;

namespace torvale {

class AboutWindow;
class AccountSession;
class AppContext;
class CalculatorWindow;
class DialogResults;
class FieldBinder;
class ProgramSettings;
class Notes;
class Recalls;
class RecordSet;

// The account screen (TORVALE): the collector's main window and the hub from
// which every other window is opened. It shows one account of the account
// list at a time, takes the notes that go to the agency, and offers other
// windows the shown account, the dialog result slots and a few operations.
class AccountScreen : public QMainWindow, public AccountScreenActions
{
    Q_OBJECT

public:
    explicit AccountScreen(AppContext &context, QWidget *parent = nullptr);
    ~AccountScreen() override;

    // The load sequence, run before the screen is first shown. False when the
    // program must end; the reason has been shown by then.
    bool load();

    // Program-wide state.
    bool UseMicrosoftAccess() const { return true; }
    const QString &DBConnection() const;
    const QString &UserName() const;
    const QString &SecurityLevel() const;
    const QString &EditorDir() const { return m_editorDir; }
    void setEditorDir(const QString &directory) { m_editorDir = directory; }
    const QString &programFolder() const { return m_programFolder; }
    QString GetConnectionString();

    AppContext &context() const { return m_context; }
    // What the screen's controls stand for; the screen shows it.
    AccountSession &session() const { return *m_session; }
    RecordSet *adoPrimaryRS() const { return m_accounts; }
    DialogResults &dialogResults() const { return *m_results; }
    QLineEdit *txtFields(int index) const;
    // The shown account number, the text txtFields(0) shows: the session's.
    QString shownAccount() const;
    // Status bar panel 1 to 6 (mode, list, position, recalls, date, time).
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text) override;
    const AccountScreenForm &form() const { return m_ui; }
    const AccountScreenMenus &menus() const { return m_menus; }

    // Operations other windows call.
    // Writes an edit dialog's fields 0 to 11 (in capitals) and 15 into the
    // shown row, unless lblConnectValue(0) holds "Cancel". False after a
    // failure, which has been shown and whose change was cancelled.
    bool Update_Record(const QStringList &dialogFields) override;
    void ShowLast() override;
    void LoadAllData() override;
    bool CheckForAnAccount() const;
    void FillBoxes() override;
    void CloseTable() override;
    QWidget *dialogParent() override { return this; }
    void Delay(int seconds);

    // The loads of the shown account's lists.
    void SetmsfNoteTitles();
    void LoadNotes();
    void LoadRecallData();
    void LoadRiskSummary();
    // The recall list, scheduling, the due check and the recall browser.
    Recalls &recalls() const { return *m_recalls; }
    // The note list's statements and the note commands.
    Notes &notes() const { return *m_notes; }

    // Navigation, as the buttons and keys do it.
    void moveList(ListMove move);

    // Roles and modes.
    void ShowSecurityLevel();
    void UnCheckMode();
    void chooseMode(ModeItem item);
    void ToggleText(bool on);
    // The restriction colour of lblWatchStatus and lblWatchReason after
    // their text has changed.
    void applyRestrictionColour() override;
    QString shownText(int field) const override;
    void setShownText(int field, const QString &text) override;
    QString restrictionStatus() const override;
    QString restrictionReason() const override;
    void setRestriction(const QString &status, const QString &reason) override;

    // How the screen's own modal dialogs (options, page set-up) are run.
    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }
    // How "Page Set&up..." shows the printer set-up dialog; tests replace it.
    using PageSetupRunner = std::function<void(QWidget *parent)>;
    void setPageSetupRunner(PageSetupRunner runner) { m_pageSetup = std::move(runner); }
    QPrinter *printer();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void connectCommands();
    bool LoadSettings();
    void ShowSettings();
    bool OpenTable();
    // Asks the server once which jobs the signed-on user holds, and closes
    // the commands they do not include.
    void LoadJobs();
    void Timer1_Timer();
    void checkRecallsDue();
    void refreshClock();
    void showPosition();
    void setEditSwitch(bool on);
    void showHelp();
    void showHelpSearch();
    void showAbout();
    void showOptions();
    void showCalculator();
    void openAgencyPage(const QString &page);
    void sendToAgency();

    AppContext &m_context;
    std::unique_ptr<ProgramSettings> m_settings;
    AccountScreenForm m_ui;
    AccountScreenMenus m_menus;
    AccountSession *m_session = nullptr;
    DialogResults *m_results = nullptr;
    Recalls *m_recalls = nullptr;
    std::unique_ptr<Notes> m_notes;
    RecordSet *m_accounts = nullptr;
    FieldBinder *m_binder = nullptr;
    ListKeyFilter *m_keys = nullptr;
    QTimer *m_timer1 = nullptr;
    QPointer<CalculatorWindow> m_calculator;
    QPointer<AboutWindow> m_about;
    std::unique_ptr<QPrinter> m_printer;
    PageSetupRunner m_pageSetup;
    DialogRunner m_runDialog;

    QString m_editorDir;
    QString m_programFolder;
    QString m_watchStatusShown; // the restriction text the colour was last set for
};

} // namespace torvale
