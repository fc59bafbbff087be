/*
 * Puts "Backup Now" into the Administrator menu and a reminder label into the status bar, both
 * owned by the screen. backupNow reads the [Backup] settings, fills a Backup::Request and runs
 * Backup::make. It relays each progress stage to a tool window and pumps events so the screen
 * keeps repainting. It then closes the window, reports the outcome and, on success, forces a new
 * reminder check. checkReminder runs at install, on an hourly timer and after each successful
 * copy, but recomputes at most once per calendar day unless m_checkedOn is cleared.
 */
#include "accounts/BackupCommands.h"

#include "accounts/AccountScreen.h"
#include "accounts/BackupSettings.h"
#include "core/db/Backup.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/DesktopServices.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace torvale {

BackupWindow::BackupWindow(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("frmBackup"));
    setWindowTitle(tr("Backup"));
    auto *layout = new QVBoxLayout(this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblBackupStatus"));
    m_status->setAccessibleName(tr("Backup status"));
    m_status->setMinimumWidth(360);
    m_status->setWordWrap(true);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("prgBackup"));
    m_bar->setAccessibleName(tr("Backup progress"));
    m_bar->setRange(0, 100);
    layout->addWidget(m_status);
    layout->addWidget(m_bar);
}

void BackupWindow::setStatus(const QString &text)
{
    m_status->setText(text);
}

void BackupWindow::setProgress(qint64 done, qint64 total)
{
    // A total of zero or less gives no percentage: the range 0..0 makes the bar show a busy
    // indicator, and the division below is never reached.
    if (total <= 0) {
        m_bar->setRange(0, 0);
        return;
    }
    m_bar->setRange(0, 100);
    // Multiplying before dividing keeps the integer percentage exact enough: 3 of 8 gives 300 / 8
    // = 37.
    m_bar->setValue(int(done * 100 / total));
}

QString BackupWindow::status() const
{
    return m_status->text();
}

int BackupWindow::percent() const
{
    return m_bar->value();
}

BackupCommands::BackupCommands(AccountScreen &screen)
    : QObject(&screen), m_screen(screen), m_reminder(new QLabel(&screen)), m_timer(new QTimer(this)),
      m_action(new QAction(tr("&Backup Now"), &screen))
{
    m_action->setObjectName(QStringLiteral("mnuBackupNow"));
    QMenu *menu = screen.menus().mnuAdministrator;
    const QList<QAction *> items = menu->actions();
    // The item is inserted before whatever follows FTP Download, so it lands right after it; when
    // FTP Download is missing or last, a null "before" appends it at the end of the menu.
    const qsizetype after = items.indexOf(screen.menus().mnuFTPDownload);
    menu->insertAction(after >= 0 && after + 1 < items.size() ? items.at(after + 1) : nullptr, m_action);
    connect(m_action, &QAction::triggered, this, &BackupCommands::backupNow);
    setObjectName(QStringLiteral("backupCommands"));
    m_reminder->setObjectName(QStringLiteral("lblBackupReminder"));
    m_reminder->setAccessibleName(tr("Backup reminder"));
    m_reminder->hide();
    screen.statusBar()->addWidget(m_reminder, 2);
    // The timer fires hourly, but the per-day guard in checkReminder means a tick only does work
    // once the date has changed.
    m_timer->setInterval(60 * 60 * 1000);
    connect(m_timer, &QTimer::timeout, this, &BackupCommands::checkReminder);
    m_timer->start();
}

QString BackupCommands::reminderText() const
{
    AppContext &context = m_screen.context();
    const QString connection = context.connectionString();
    // A connection string that does not parse gives no reminder rather than an error.
    try {
        if (ConnectionString::parse(connection).provider() != Provider::Sqlite)
            return QString(); // the server's administrator keeps its backups
    } catch (const DbError &) {
        return QString();
    }
    const BackupSettings settings = BackupSettings::read(context.settingsFile());
    // A RemindDays of 0 turns the reminder off.
    if (settings.remindDays <= 0)
        return QString();
    const QDateTime newest = Backup::newestCopyTime(settings.folderFor(connection, context.dataFolder()));
    const QDate today = context.clock().today();
    if (!newest.isValid())
        return tr("No backup of the database has been made yet: Administrator, Backup Now makes one.");
    // daysTo counts calendar days, so a copy made yesterday at 23:59 is 1 day old. With RemindDays
    // 7, a copy 7 days old passes and one 8 days old shows the reminder.
    const qint64 days = newest.date().daysTo(today);
    if (days <= settings.remindDays)
        return QString();
    return tr("The newest backup of the database is %1 days old: Administrator, Backup Now makes one.")
        .arg(days);
}

void BackupCommands::checkReminder()
{
    const QDate today = m_screen.context().clock().today();
    // Same-day calls return at once; clearing m_checkedOn is the only way to force a second check
    // on one day.
    if (m_checkedOn == today)
        return;
    m_checkedOn = today;
    const QString text = reminderText();
    m_reminder->setText(text);
    m_reminder->setVisible(!text.isEmpty());
}

QString BackupCommands::reminder() const
{
    // isVisibleTo is relative to the screen, so the set reminder is reported even while the screen
    // itself is hidden.
    return m_reminder->isVisibleTo(&m_screen) ? m_reminder->text() : QString();
}

void BackupCommands::backupNow()
{
    AppContext &context = m_screen.context();
    DesktopServices &ui = context.services();
    // The action stays disabled during the copy, so a click delivered through processEvents in the
    // progress callback cannot start a second, nested backup.
    m_action->setEnabled(false);
    if (!m_window)
        m_window = new BackupWindow(&m_screen);
    m_window->setStatus(tr("Copying the database..."));
    // Starts the bar determinate at 0 %, replacing any busy state left from an earlier run.
    m_window->setProgress(0, 1);
    m_window->show();
    m_window->raise();
    ui.setBusyPointer(true);

    const BackupSettings settings = BackupSettings::read(context.settingsFile());
    Backup::Request request;
    request.connectionString = context.connectionString();
    request.folder = settings.folderFor(request.connectionString, context.dataFolder());
    request.now = context.clock().now();
    request.keep = settings.keep;
    // The callback holds its own QPointer copy, so updates are skipped once the window is
    // destroyed during the copy, while events are still pumped.
    QPointer<BackupWindow> window = m_window;
    request.progress = [window, &ui](const Backup::Progress &p) {
        if (window) {
            switch (p.stage) {
            case Backup::Stage::Copying:
                window->setProgress(p.done, p.total);
                break;
            case Backup::Stage::Checking:
                window->setStatus(tr("Checking the copy..."));
                // The check has no measurable progress, so a total of 0 switches the bar to busy.
                window->setProgress(0, 0);
                break;
            case Backup::Stage::Syncing:
            case Backup::Stage::Naming:
                window->setStatus(tr("Writing the copy to the disk..."));
                break;
            }
        }
        ui.processEvents();
    };
    const Backup::Result result = Backup::make(request);
    ui.setBusyPointer(false);
    if (m_window)
        m_window->close();
    m_action->setEnabled(true);
    if (!result.ok) {
        ui.message(result.error, tr("Backup"), MessageIcon::Critical);
        return;
    }
    // Clearing the date defeats the once-a-day guard, so the reminder disappears as soon as a
    // fresh copy exists.
    m_checkedOn = QDate();
    checkReminder();
    ui.message(result.summary(), tr("Backup"), MessageIcon::Information);
}

BackupCommands *installBackup(AccountScreen &screen)
{
    // Installed once: a second call hands back the commands already in place.
    if (auto *installed = screen.findChild<BackupCommands *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    auto *commands = new BackupCommands(screen);
    // Checks immediately so the reminder appears at install rather than an hour later.
    commands->checkReminder();
    return commands;
}

} // namespace torvale
