#pragma once

#include "core/db/Backup.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace torvale {

// The [Backup] keys of torvale.ini.
struct BackupSettings
{
    // Keep: how many copies a folder keeps (the newest); 0 keeps all.
    int keep = 30;
    // BeforeBatch, BeforeLoad: whether New Batch and torvale-admin load copy
    // an SQLite database first (yes/no).
    bool beforeBatch = true;
    bool beforeLoad = true;
    // RemindDays: the account screen says so when the newest copy is older.
    int remindDays = 7;
    // Folder: where the copies go; relative to the data folder. Default:
    // "backups" beside an SQLite database, in the data folder for PostgreSQL.
    QString folder;

    // Missing or unreadable keys keep their defaults.
    static BackupSettings read(const QString &iniPath);
    QString folderFor(const QString &connectionString, const QString &dataFolder) const;
};

// The steps that cannot be undone, which an SQLite database is copied before.
enum class BackupStep { NewBatch, Load };

// Copies an SQLite database before a step, named after it; nothing (no
// value) when no copy is due: a PostgreSQL database (its server's
// administrator keeps the backups) or the step's key turned off. The caller
// refuses the step when the copy failed.
std::optional<Backup::Result> backupBeforeStep(BackupStep step, const QString &settingsFile,
                                               const QString &connectionString, const QString &dataFolder,
                                               const QDateTime &now, const Backup::ProgressFn &progress = {});

} // namespace torvale
