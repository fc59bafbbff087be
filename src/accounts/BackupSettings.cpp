/*
 * Reads the [Backup] keys through ProgramSettings, parsing each leniently so that a missing or bad
 * value keeps the struct's default. backupBeforeStep uses those settings to decide whether a copy
 * is due before New Batch or a load. It needs the step's switch to be on and an SQLite provider,
 * then builds the same request as Backup Now, adding the step's name.
 */
#include "accounts/BackupSettings.h"

#include "accounts/ProgramSettings.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"

namespace torvale {

namespace {

// Accepts yes/true/on/1 and no/false/off/0, ignoring case and surrounding spaces; anything else,
// empty included, gives no value.
std::optional<bool> yesNo(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("yes") || t == QLatin1String("true") || t == QLatin1String("on") ||
        t == QLatin1String("1"))
        return true;
    if (t == QLatin1String("no") || t == QLatin1String("false") || t == QLatin1String("off") ||
        t == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// A negative or non-numeric value gives no value, so "Keep=-1" keeps the default of 30.
std::optional<int> count(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= 0 ? std::optional<int>(n) : std::nullopt;
}

} // namespace

BackupSettings BackupSettings::read(const QString &iniPath)
{
    const ProgramSettings file(iniPath);
    BackupSettings s;
    s.keep = count(file.value(QStringLiteral("Backup/Keep"))).value_or(s.keep);
    s.remindDays = count(file.value(QStringLiteral("Backup/RemindDays"))).value_or(s.remindDays);
    s.beforeBatch = yesNo(file.value(QStringLiteral("Backup/BeforeBatch"))).value_or(s.beforeBatch);
    s.beforeLoad = yesNo(file.value(QStringLiteral("Backup/BeforeLoad"))).value_or(s.beforeLoad);
    QString folder = file.value(QStringLiteral("Backup/Folder")).trimmed();
    // Removes one pair of surrounding double quotes, so a quoted path reads as the bare path; the
    // size check leaves a lone quote character as it is.
    if (folder.size() >= 2 && folder.startsWith(QLatin1Char('"')) && folder.endsWith(QLatin1Char('"')))
        folder = folder.mid(1, folder.size() - 2);
    s.folder = folder;
    return s;
}

QString BackupSettings::folderFor(const QString &connectionString, const QString &dataFolder) const
{
    return Backup::defaultFolder(connectionString, dataFolder, folder);
}

std::optional<Backup::Result> backupBeforeStep(BackupStep step, const QString &settingsFile,
                                               const QString &connectionString, const QString &dataFolder,
                                               const QDateTime &now, const Backup::ProgressFn &progress)
{
    const BackupSettings settings = BackupSettings::read(settingsFile);
    // The switch is checked first, so a step whose key is off never parses the connection string.
    if (!(step == BackupStep::NewBatch ? settings.beforeBatch : settings.beforeLoad))
        return std::nullopt;
    try {
        if (ConnectionString::parse(connectionString).provider() != Provider::Sqlite)
            return std::nullopt;
    } catch (const DbError &e) {
        // Unlike the reminder, an unreadable connection string here becomes a failed result
        // carrying the error, so the caller refuses the step.
        Backup::Result failed;
        failed.error = e.description();
        return failed;
    }
    Backup::Request request;
    request.connectionString = connectionString;
    request.folder = settings.folderFor(connectionString, dataFolder);
    // The step's name goes into the request as "newbatch" or "load".
    request.step = step == BackupStep::NewBatch ? QStringLiteral("newbatch") : QStringLiteral("load");
    request.now = now;
    request.keep = settings.keep;
    request.progress = progress;
    return Backup::make(request);
}

} // namespace torvale
