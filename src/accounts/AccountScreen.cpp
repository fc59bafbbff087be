/*
 * Runs the collector's main account window: it builds the form and menus, loads the signed-on user
 * and the account list, and binds the shown row to the text fields. The list moves with the
 * navigation buttons and keys, and each move reloads the shown account's recalls, notes and risk
 * summary. AccountSession holds the user name, mode name, connection string and shown account, and
 * the accessors here read it. The object graph is built in the constructor, while `load()` must
 * run afterwards to open the data and start the 100 ms timer that refreshes the clock panels and
 * checks for due recalls.
 */
#include "accounts/AccountScreen.h"
#include "accounts/AccountScreenExtensions.h"

#include "core/platform/FailureLog.h"
#include "core/platform/HelpDesk.h"
#include "core/platform/ProgramInfo.h"
#include "core/values/Money.h"

#include "accounts/AccountMaintenance.h"
#include "accounts/AccountSession.h"
#include "accounts/BackupCommands.h"
#include "accounts/CalculatorWindow.h"
#include "accounts/CollectorDayCommands.h"
#include "accounts/ContactsCommands.h"
#include "accounts/DialogResults.h"
#include "accounts/FilterCommands.h"
#include "accounts/FilterLists.h"
#include "accounts/LocalFiles.h"
#include "accounts/Notes.h"
#include "accounts/OptionsDialog.h"
#include "accounts/ProgramSettings.h"
#include "accounts/Recalls.h"
#include "accounts/RiskSummary.h"
#include "accounts/RiskSummaryPanel.h"
#include "accounts/SearchCommands.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/RecordSet.h"
#include "core/db/SchemaRights.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/DesktopServices.h"
#include "core/values/DateEntry.h"
#include "core/values/TextHelpers.h"
#include "ui/AboutWindow.h"
#include "ui/CommandRights.h"
#include "ui/FieldBinder.h"
#include "ui/FlexGrid.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace torvale {

namespace {

// Formats a bound amount for field 15: null or invalid values show as empty text, and a value that
// Money cannot read is shown by its plain string form.
QString amountText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    // Two decimals with the locale's separators, as the risk summary beside
    // it shows amounts ("129,904.02"); read back by the typed-amount rule.
    if (const auto amount = Money::fromValue(value))
        return amount->toGroupedString();
    return value.toString();
}

} // namespace

// The order matters: the session is built before `m_results` and `m_accounts`, which point into
// it, and every object exists before `connectCommands` and the install calls wire them up. The
// timer is created here but only started by `load()`.
AccountScreen::AccountScreen(AppContext &context, QWidget *parent)
    : QMainWindow(parent), m_context(context),
      m_settings(std::make_unique<ProgramSettings>(context.settingsFile()))
{
    m_ui.setupUi(this);
    m_menus.build(menuBar());
    m_session = new AccountSession(context, this);
    m_results = &m_session->dialogResults();
    m_accounts = &m_session->accounts();
    m_recalls = new Recalls(*m_session, *this, this);
    m_notes = std::make_unique<Notes>(context);
    m_binder = new FieldBinder(this);
    m_keys = new ListKeyFilter(this);
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_session->setModeName(SecurityModes::startModeName());
    m_pageSetup = [this](QWidget *owner) {
        QPageSetupDialog dialog(printer(), owner);
        dialog.setWindowTitle(tr("Page Setup"));
        // The default runner calls `m_runDialog`, so a dialog runner must be set with
        // `setDialogRunner` before Page Setup is used.
        m_runDialog(dialog); // cancelling is no error; nothing else happens
    };
    connectCommands();
    installSearch(*this);
    installFilters(*this);
    installMaintenance(*this);
    installContacts(*this);
    installCollectorDay(*this);
    installBackup(*this);
    installAccountScreenExtensions(*this);
    // Guards the commands with whatever jobs are known now; `LoadJobs` guards them again once the
    // server has been asked.
    CommandRights::guard(this, m_context.jobs());
    refreshClock();
}

// Teardown runs from the outside in: the timer stops first so no due check runs mid-teardown, and
// the binder lets go of the record set before the recalls, the account list and the shared
// connection are closed.
AccountScreen::~AccountScreen()
{
    // Closing does not write a pending change of the shown row.
    m_timer1->stop();
    m_binder->setRecordSet(nullptr);
    m_recalls->close();
    m_accounts->close();
    try {
        m_context.closeSharedConnection();
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Closing the shared connection at the end"), e);
        // the program is ending; nothing to report
    }
}

void AccountScreen::connectCommands()
{
    connect(m_keys, &ListKeyFilter::moveRequested, this, &AccountScreen::moveList);
    connect(m_ui.cmdFirst, &QToolButton::clicked, this, [this] { moveList(ListMove::First); });
    connect(m_ui.cmdPrevious, &QToolButton::clicked, this, [this] { moveList(ListMove::Previous); });
    connect(m_ui.cmdNext, &QToolButton::clicked, this, [this] { moveList(ListMove::Next); });
    connect(m_ui.cmdLast, &QToolButton::clicked, this, [this] { moveList(ListMove::Last); });
    connect(m_timer1, &QTimer::timeout, this, &AccountScreen::Timer1_Timer);
    // The three `refreshed` slots run in the order they are connected: colour, then position, then
    // cursor reset.
    connect(m_binder, &FieldBinder::refreshed, this, &AccountScreen::applyRestrictionColour);
    connect(m_binder, &FieldBinder::refreshed, this, &AccountScreen::showPosition);
    connect(m_binder, &FieldBinder::refreshed, this, [this] {
        for (QLineEdit *field : m_ui.txtFields)
            field->setCursorPosition(0); // long texts show their beginning
    });
    // Mirrors the dialog result slots into the status label and the two value labels each time
    // they change.
    connect(m_results, &DialogResults::changed, this, [this] {
        m_ui.lblConnectStatus->setText(m_results->status());
        m_ui.lblConnectValue[0]->setText(m_results->value(0));
        m_ui.lblConnectValue[1]->setText(m_results->value(1));
    });

    connect(m_ui.cmdGetAdvice, &QToolButton::clicked, this,
            [this] { openAgencyPage(QStringLiteral("FreeAdvice.htm")); });
    connect(m_ui.cmdDravo, &QToolButton::clicked, this, &AccountScreen::sendToAgency);
    connect(m_ui.cmdRecall, &QToolButton::clicked, m_recalls, &Recalls::showRecall);
    // A recall handled elsewhere (My Recalls, the notice) leaves the shown account's list.
    connect(m_session, &AccountSession::recallsChanged, this, [this] {
        // While a recall task is open the list is not reloaded under it.
        if (!m_recalls->isTaskOpen())
            LoadRecallData();
    });
    connect(m_ui.cmdEditRecalls, &QToolButton::clicked, m_recalls, &Recalls::editRecalls);
    connect(m_ui.cmdAddNote, &QToolButton::clicked, this, [this] {
        // Only a note that was actually added reloads the note list and the risk summary.
        if (m_notes->addNote(this, shownAccount(), UserName(), dialogResults())) {
            LoadNotes();
            LoadRiskSummary();
        }
    });
    connect(m_ui.cmdZoomNotes, &QToolButton::clicked, this,
            [this] { m_notes->zoomNotes(this, shownAccount()); });
    // The account check short-circuits, so `deleteNotes` is never called when no account is shown.
    connect(m_menus.mnuDeleteNotes, &QAction::triggered, this, [this] {
        // The screen stays on the same account and shows its lists afresh.
        if (CheckForAnAccount() && m_notes->deleteNotes(shownAccount()))
            LoadAllData();
    });
    connect(m_menus.mnuPrintNotes, &QAction::triggered, this,
            [this] { m_notes->printNotes(shownAccount()); });
    m_menus.mnuDeleteNotes->setEnabled(true);
    m_menus.mnuPrintNotes->setEnabled(true);

    // Present and disabled until their windows exist.
    for (QToolButton *b : {m_ui.cmdViewer, m_ui.cmdPayments, m_ui.cmdContact, m_ui.cmdRestrict})
        b->setEnabled(false);
    // Alt+N belongs to the menu bar's "&New Account"; adding a note has Ctrl+N.
    m_ui.cmdAddNote->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    m_ui.cmdAddNote->setToolTip(tr("Add a note to the account (Ctrl+N)"));
    m_menus.mnuEnterNewAccount->setToolTip(tr("Add a new account (Alt+N)"));

    connect(m_menus.mnuPageSetup, &QAction::triggered, this, [this] { m_pageSetup(this); });
    connect(m_menus.Exitx, &QAction::triggered, this, &QWidget::close);
    connect(m_menus.mnuCalculator, &QAction::triggered, this, &AccountScreen::showCalculator);
    connect(m_menus.SupervisorOptions, &QAction::triggered, this, &AccountScreen::showOptions);
    connect(m_menus.mnuEditCollectorAccount, &QAction::toggled, this, &AccountScreen::setEditSwitch);
    const QList<std::pair<QAction *, ModeItem>> modes{
        {m_menus.mnuTestingMode, ModeItem::Testing},
        {m_menus.mnuCollectorMode, ModeItem::Collector},
        {m_menus.mnuSupervisorMode, ModeItem::Supervisor},
        {m_menus.mnuBookKeeperMode, ModeItem::BookKeeper},
        {m_menus.mnuAdministratorMode, ModeItem::Administrator}};
    for (const auto &[action, mode] : modes) {
        // Copies the structured binding into a plain variable, since a structured binding cannot
        // be captured by a lambda before C++20.
        const ModeItem item = mode;
        connect(action, &QAction::triggered, this, [this, item] { chooseMode(item); });
    }
    connect(m_menus.mnuHelpContext, &QAction::triggered, this, &AccountScreen::showHelp);
    connect(m_menus.mnuHelpSearch, &QAction::triggered, this, &AccountScreen::showHelpSearch);
    connect(m_menus.mnuHelpAbout, &QAction::triggered, this, &AccountScreen::showAbout);
}

// ---------------------------------------------------------------------------
// Start-up

bool AccountScreen::load()
{
    // Each step needs the one before it: the user name comes before the title that shows it, and
    // the table opens before the jobs query and the field binding. A false return leaves the timer
    // stopped.
    m_programFolder = QCoreApplication::applicationDirPath();
    // LoadProgramOptions: nothing; the options file is read by the options window.
    m_session->setModeName(SecurityModes::startModeName());
    if (!LoadSettings())
        return false;
    ShowSettings();
    if (!OpenTable())
        return false;
    LoadJobs();
    FillBoxes();
    LoadRecallData();
    SetmsfNoteTitles();
    LoadNotes();
    LoadRiskSummary();
    m_timer1->start(100);
    ShowSecurityLevel();
    return true;
}

bool AccountScreen::LoadSettings()
{
    // On a shared server the user is the one who signed on (their Users
    // row); Settings.ini is not asked.
    if (const auto &signedOn = m_context.signedOnUser()) {
        // A signed-on user takes precedence and no local file is read.
        m_session->setUserName(signedOn->workingName());
        return true;
    }
    const LocalFiles::UserName user = LocalFiles::loadUserName(m_context.dataFolder());
    // A failed read shows a general message followed by the file's own error, and then stops the
    // load.
    if (!user.ok) {
        DesktopServices &services = m_context.services();
        services.message(tr("There was a problem loading the settings."));
        services.message(user.error);
        return false;
    }
    m_session->setUserName(user.name);
    return true;
}

void AccountScreen::ShowSettings()
{
    setWindowTitle(tr("Account") + QStringLiteral(" - ") + m_session->userName());
}

QString AccountScreen::GetConnectionString()
{
    // Refreshes `m_programFolder` as a side effect, so callers that skip `load()` still get it
    // set.
    m_programFolder = QCoreApplication::applicationDirPath();
    return m_context.connectionString();
}

bool AccountScreen::OpenTable()
{
    try {
        m_session->setConnectionString(GetConnectionString());
        // Opens the unfiltered list, which is why panel 2 reads "ALL" and the session's list
        // filter is cleared.
        AccountListQuery::all().open(*m_accounts, m_context.sharedConnection());
        setPanelText(2, QStringLiteral("ALL"));
        m_session->setListFilter(QString());
    } catch (const DbError &e) {
        // A missing database gets its own message; any other error shows the server's description.
        m_context.services().message(e.number() == DbError::NotFound ? tr("The database is not found!")
                                                                     : e.description());
        return false;
    }
    return true;
}

void AccountScreen::LoadJobs()
{
    // The server is asked only once; if the question fails, the jobs stay as they were and the
    // guard below still applies them.
    if (!m_context.jobsKnown()) {
        try {
            m_context.setJobs(SchemaRights::sessionJobs(*m_context.sharedConnection()));
        } catch (const DbError &e) {
            // The server still refuses what the user's job does not include.
            logIgnoredFailure(QStringLiteral("Asking the server for the user's jobs"), e);
        }
    }
    CommandRights::guard(this, m_context.jobs());
}

void AccountScreen::FillBoxes()
{
    // Unbinding first lets FillBoxes be called again, after the table is reopened, without binding
    // a field twice.
    m_binder->unbindAll();
    m_binder->setRecordSet(m_accounts);
    for (int i = 0; i < AccountScreenForm::fieldCount; ++i) {
        const QString column = SecurityModes::fieldColumn(i);
        // Field 15 alone is shown through `amountText`; the other fields show their column as it
        // is.
        if (i == 15)
            m_binder->bind(m_ui.txtFields[size_t(i)], column, amountText);
        else
            m_binder->bind(m_ui.txtFields[size_t(i)], column);
    }
    m_binder->bind(m_ui.lblWatchStatus, QStringLiteral("WatchStatus"));
    m_binder->bind(m_ui.lblWatchReason, QStringLiteral("WatchReason"));
    m_binder->bind(m_ui.txtMessageNote, QStringLiteral("HVNotes"));
    // Called directly so the colour and the position panel match the newly bound row.
    applyRestrictionColour();
    showPosition();
}

void AccountScreen::CloseTable()
{
    try {
        m_accounts->close();
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Closing the account list"), e);
        // closing is best effort
    }
    // Lets pending events run after the close, whether or not it succeeded.
    m_context.services().processEvents();
}

// ---------------------------------------------------------------------------
// The shown account's lists

void AccountScreen::LoadAllData()
{
    // The three lists go to a database server in one round trip; what a
    // load did not take (the shown account changed meanwhile) is dropped.
    std::shared_ptr<Connection> connection;
    // If `sharedConnection` throws, `connection` stays null: the three loads still run, each on
    // its own, and nothing is dropped. If one prefetch throws, the ones after it are not asked.
    try {
        connection = m_context.sharedConnection();
        m_recalls->prefetch(*connection);
        Notes::prefetch(*connection, shownAccount());
        RiskSummary::prefetch(connection.get(), shownAccount());
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Asking for the shown account's lists"), e);
    }
    LoadRecallData();
    LoadNotes();
    LoadRiskSummary();
    // Discards any prefetched results that the loads above did not consume.
    if (connection)
        connection->dropPrefetched();
}

void AccountScreen::LoadRecallData()
{
    m_recalls->load();
}

void AccountScreen::SetmsfNoteTitles()
{
    Notes::SetmsfNoteTitles(*m_ui.msfNotes);
}

void AccountScreen::LoadNotes()
{
    m_notes->LoadNotes(*m_ui.msfNotes, shownAccount());
}

void AccountScreen::LoadRiskSummary()
{
    // Cleared before the connection is asked for, so a failure leaves an empty summary and not the
    // previous account's rows.
    m_ui.riskSummary->clearCells();
    std::shared_ptr<Connection> connection;
    try {
        connection = m_context.sharedConnection();
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Opening the connection for the risk summary"), e);
        return; // the rows stay empty
    }
    DesktopServices &services = m_context.services();
    // The callback lets events run while the summary loads.
    m_ui.riskSummary->showRows(
        RiskSummary::load(connection.get(), shownAccount(), [&services] { services.processEvents(); }));
}

// ---------------------------------------------------------------------------
// Navigation and the shown row

QLineEdit *AccountScreen::txtFields(int index) const
{
    // Out-of-range indexes give null, which `shownText` and `setShownText` treat as "no field".
    return index >= 0 && index < AccountScreenForm::fieldCount ? m_ui.txtFields[size_t(index)] : nullptr;
}

QString AccountScreen::shownAccount() const
{
    return m_session->shownAccount();
}

const QString &AccountScreen::DBConnection() const
{
    return m_session->connectionString();
}

const QString &AccountScreen::UserName() const
{
    return m_session->userName();
}

const QString &AccountScreen::SecurityLevel() const
{
    return m_session->modeName();
}

bool AccountScreen::CheckForAnAccount() const
{
    // An account number of only blanks counts as no account.
    return !shownAccount().trimmed().isEmpty();
}

void AccountScreen::moveList(ListMove move)
{
    // Qualified with the namespace because the member of the same name hides the free function.
    // The lists reload only when the move is reported as done.
    if (torvale::moveList(*m_accounts, move, m_context.services()))
        LoadAllData();
}

void AccountScreen::showPosition()
{
    // With 40 accounts and the third one current, the panel reads "Account 3 of 40". An open empty
    // list reads "No accounts". A closed list, or no current position, leaves the panel empty.
    const int position = m_accounts->isOpen() ? m_accounts->absolutePosition() : 0;
    setPanelText(3, position > 0 ? tr("Account %1 of %2").arg(position).arg(m_accounts->recordCount())
                                 : (m_accounts->isOpen() && m_accounts->recordCount() == 0 ? tr("No accounts")
                                                                                           : QString()));
}

QString AccountScreen::shownText(int field) const
{
    const QLineEdit *edit = txtFields(field);
    return edit ? edit->text() : QString();
}

void AccountScreen::setShownText(int field, const QString &text)
{
    if (QLineEdit *edit = txtFields(field))
        edit->setText(text);
}

QString AccountScreen::restrictionStatus() const
{
    return m_ui.lblWatchStatus->text();
}

QString AccountScreen::restrictionReason() const
{
    return m_ui.lblWatchReason->text();
}

void AccountScreen::setRestriction(const QString &status, const QString &reason)
{
    m_ui.lblWatchStatus->setText(status);
    m_ui.lblWatchReason->setText(reason);
}

void AccountScreen::applyRestrictionColour()
{
    const QString text = m_ui.lblWatchStatus->text();
    // The cached text skips repainting when a refresh leaves the status unchanged.
    if (text == m_watchStatusShown)
        return;
    m_watchStatusShown = text;
    const QColor colour =
        text == QLatin1String("Cash Restricted") ? QColor(255, 0, 0) : QColor(192, 192, 192);
    for (QLabel *label : {m_ui.lblWatchStatus, m_ui.lblWatchReason}) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, colour);
        label->setPalette(pal);
    }
}

bool AccountScreen::Update_Record(const QStringList &dialogFields)
{
    // A cancelled dialog counts as success and changes nothing.
    if (m_results->value(0) == QLatin1String("Cancel"))
        return true;
    // Missing list entries become empty text. Fields 12 to 14 are left as they are.
    for (int i = 0; i <= 11; ++i)
        m_ui.txtFields[size_t(i)]->setText(dialogFields.value(i).toUpper());
    m_ui.txtFields[15]->setText(dialogFields.value(15));
    DesktopServices &services = m_context.services();
    // Lets pending events run before the row is written.
    services.processEvents();
    try {
        // Stepping off the row and back writes it.
        asWork(QStringLiteral("changing the account"), [this] {
            m_accounts->movePrevious();
            m_accounts->moveNext();
        });
    } catch (const DbError &e) {
        // A refused permission shows only the description; any other error also shows its number.
        services.message(e.description());
        if (e.number() != DbError::PermissionDenied)
            services.message(tr("Error %1: %2").arg(e.number()).arg(e.description()));
        try {
            // The inner `e` shadows the outer one. A failure here is only logged.
            m_accounts->cancelUpdate();
        } catch (const DbError &e) {
            logIgnoredFailure(QStringLiteral("Dropping the refused change of the account"), e);
            // nothing was pending
        }
        // Reloads the fields from the row, so the refused texts no longer show.
        m_binder->refresh();
        return false;
    }
    return true;
}

void AccountScreen::ShowLast()
{
    try {
        // Requeries first so the last row includes any added since the list was opened; failures
        // are logged, and the lists are reloaded either way.
        m_accounts->requery();
        m_accounts->moveLast();
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Going to the last account"), e);
        // the list shows what it can
    }
    LoadAllData();
}

void AccountScreen::Delay(int seconds)
{
    DesktopServices &services = m_context.services();
    // Events keep running while the wait lasts.
    torvale::Delay(seconds, m_context.clock(), [&services] { services.processEvents(); });
}

// ---------------------------------------------------------------------------
// Roles and modes

void AccountScreen::ShowSecurityLevel()
{
    setPanelText(1, m_session->modeName());
}

void AccountScreen::UnCheckMode()
{
    // Unchecks every mode item and hides all four role menus before a mode is chosen again.
    for (QAction *a : m_menus.modeItems())
        a->setChecked(false);
    for (RoleMenu role :
         {RoleMenu::Collector, RoleMenu::Supervisor, RoleMenu::BookKeeper, RoleMenu::Administrator})
        m_menus.roleMenu(role)->menuAction()->setVisible(false);
}

void AccountScreen::chooseMode(ModeItem item)
{
    // Only Supervisor changes the session's mode name, derived from the current one; the other
    // items change only the checks and the visible role menus.
    if (item == ModeItem::Supervisor) {
        m_session->setModeName(SecurityModes::modeNameAfter(item, m_session->modeName()));
        ShowSecurityLevel();
    }
    UnCheckMode();
    m_menus.modeItem(item)->setChecked(true);
    for (RoleMenu role : SecurityModes::roleMenusFor(item))
        m_menus.roleMenu(role)->menuAction()->setVisible(true);
}

void AccountScreen::ToggleText(bool on)
{
    // On a shared server the user's job decides which fields open.
    const QString mode = SecurityModes::tagModeFor(m_context.jobs(), m_session->modeName());
    // Fields whose tag the mode does not allow keep their current enabled state, whatever `on` is.
    for (int i = 0; i < AccountScreenForm::fieldCount; ++i) {
        if (SecurityModes::tagAllows(SecurityModes::fieldTag(i), mode))
            m_ui.txtFields[size_t(i)]->setEnabled(on);
    }
    // The notes-to-agency box is open for typing at all times; the switch
    // may open it but never closes it, or a collector could no longer write
    // the agency's notes after editing an address.
    if (on && SecurityModes::tagAllows(SecurityModes::messageNoteTag(), mode))
        m_ui.txtMessageNote->setEnabled(true);
    // The navigation buttons are hidden while editing, so the list cannot move under an open edit.
    for (QToolButton *b : m_ui.navigationButtons())
        b->setVisible(!on);
}

void AccountScreen::setEditSwitch(bool on)
{
    if (on) {
        ToggleText(true);
        return;
    }
    // Turning the switch off writes the row first; a failed write keeps the
    // fields open so the user can put it right.
    try {
        // With no open list or no current row there is nothing to write, and the fields close
        // straight away.
        if (m_accounts->isOpen() && m_accounts->currentIndex() >= 0)
            asWork(QStringLiteral("changing the account"), [this] { m_accounts->update(); });
    } catch (const DbError &e) {
        m_context.services().message(e.description());
        // Blocks `toggled` while re-checking, or `setEditSwitch(true)` would run again; the fields
        // stay open.
        const QSignalBlocker block(m_menus.mnuEditCollectorAccount);
        m_menus.mnuEditCollectorAccount->setChecked(true);
        return;
    }
    ToggleText(false);
}

// ---------------------------------------------------------------------------
// Status bar, timer, window events

QString AccountScreen::panelText(int panel) const
{
    // Panels are numbered from 1; any number outside 1 to `panelCount` reads as empty and is
    // ignored when set.
    return panel >= 1 && panel <= AccountScreenForm::panelCount ? m_ui.panels[size_t(panel - 1)]->text()
                                                                : QString();
}

void AccountScreen::setPanelText(int panel, const QString &text)
{
    if (panel >= 1 && panel <= AccountScreenForm::panelCount)
        m_ui.panels[size_t(panel - 1)]->setText(text);
}

void AccountScreen::refreshClock()
{
    const QDateTime now = m_context.clock().now();
    // Panels 5 and 6 hold the date and the time from the context's clock.
    setPanelText(5, DateEntry::formatDate(now.date()));
    setPanelText(6, DateEntry::formatTime(now.time()));
}

void AccountScreen::Timer1_Timer()
{
    // Runs every 100 ms once `load()` has started the timer.
    refreshClock();
    checkRecallsDue();
}

void AccountScreen::checkRecallsDue()
{
    m_recalls->dueCheck();
}

void AccountScreen::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Panel 1 is refreshed with the session's mode name each time the screen becomes the active
    // window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        ShowSecurityLevel();
}

void AccountScreen::closeEvent(QCloseEvent *event)
{
    // Clears the busy pointer and closes the calculator, which the QPointer makes null once that
    // window has been deleted.
    m_context.services().setBusyPointer(false);
    if (m_calculator)
        m_calculator->close();
    event->accept();
}

QPrinter *AccountScreen::printer()
{
    // Created on first use and kept for the life of the screen, so page set-up choices carry over.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    return m_printer.get();
}

// ---------------------------------------------------------------------------
// Commands

void AccountScreen::showOptions()
{
    OptionsDialog dialog(m_context.services(), m_context.dataFolder(), this);
    // The editor folder is taken from the dialog as it loads, before it runs, and only when the
    // dialog supplies one.
    if (const auto dir = dialog.loadedEditorDir())
        m_editorDir = *dir;
    m_runDialog(dialog);
}

void AccountScreen::showCalculator()
{
    // Only one calculator exists at a time; after it closes and deletes itself, the QPointer turns
    // null and the next call builds a new one.
    if (!m_calculator) {
        m_calculator = new CalculatorWindow(this);
        m_calculator->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_calculator->show();
    m_calculator->raise();
    m_calculator->activateWindow();
}

void AccountScreen::openAgencyPage(const QString &page)
{
    const QUrl address = m_settings->agencyPage(page);
    // A failed open shows the address that was tried.
    if (!m_context.services().openUrl(address))
        m_context.services().message(tr("The web page %1 could not be opened.").arg(address.toString()));
}

void AccountScreen::sendToAgency()
{
    // Hides the screen before opening the page, and then closes it, which runs `closeEvent`.
    hide();
    openAgencyPage(QStringLiteral("FreeTrial.htm"));
    close();
}

void AccountScreen::showHelp()
{
    HelpDesk *help = m_context.help();
    // Without a help desk an information message is shown instead.
    if (!help) {
        m_context.services().message(
            tr("Unable to display Help Contents. There is no Help associated with this project."),
            windowTitle(), MessageIcon::Information);
        return;
    }
    // The page of the window the user works in: this screen, or one of its
    // windows beside it whose own F1 reached the menu.
    const QWidget *active = QApplication::activeWindow();
    // With no active application window, this screen's own page is shown.
    help->showHelpFor((active ? active : this)->objectName());
}

void AccountScreen::showHelpSearch()
{
    if (HelpDesk *help = m_context.help())
        help->showHelpSearch();
    else
        showHelp();
}

void AccountScreen::showAbout()
{
    // A previous About window is closed first, so only one is shown.
    if (m_about)
        m_about->close();
    // The shared connection is passed only when one already exists; otherwise `programInfo` gets
    // null.
    Connection *connection = m_context.hasSharedConnection() ? m_context.sharedConnection().get() : nullptr;
    m_about = new AboutWindow(programInfo(m_context.connectionString(), connection), this);
    m_about->setAttribute(Qt::WA_DeleteOnClose);
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

} // namespace torvale
