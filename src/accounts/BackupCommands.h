#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QProgressBar;
class QTimer;

namespace torvale {

class AccountScreen;

// The small window that shows how far "&Backup Now" is (frmBackup). It
// does not wait for the user: it closes when the copy is done, and the
// outcome is said through the desktop services.
class BackupWindow : public QWidget
{
    Q_OBJECT

public:
    explicit BackupWindow(QWidget *parent = nullptr);
    void setStatus(const QString &text);
    // How far the copy is; a total of 0 shows a busy bar.
    void setProgress(qint64 done, qint64 total);
    QString status() const;
    int percent() const;

private:
    QLabel *m_status;
    QProgressBar *m_bar;
};

// Administrator -> "&Backup Now" and the status bar's reminder when the
// newest copy of an SQLite database is older than [Backup] RemindDays.
class BackupCommands : public QObject
{
    Q_OBJECT

public:
    explicit BackupCommands(AccountScreen &screen);

    // Makes a copy, showing its progress in the backup window, and says how it went.
    void backupNow();
    // Once a day: shows the reminder in the status bar when the newest copy
    // is too old (or there is none), hides it otherwise.
    void checkReminder();
    // The reminder shown; empty when none.
    QString reminder() const;
    BackupWindow *window() const { return m_window; }
    // Administrator -> "&Backup Now" (mnuBackupNow).
    QAction *action() const { return m_action; }

private:
    // The reminder's text for today; empty when the copies are recent enough.
    QString reminderText() const;

    AccountScreen &m_screen;
    QLabel *m_reminder;
    QTimer *m_timer;
    QAction *m_action;
    QPointer<BackupWindow> m_window;
    QDate m_checkedOn;
};

// Adds "&Backup Now" to the Administrator menu, after "&FTP Download ",
// and starts the reminder. The object belongs to the
// screen; a second call returns the same object.
BackupCommands *installBackup(AccountScreen &screen);

} // namespace torvale
