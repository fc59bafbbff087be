/*
 * Reads the [Exchange] keys through ProgramSettings, trimming every value. Empty or non-positive
 * values keep the struct's defaults, and the inbox and CA file are resolved against the data
 * folder.
 */
#include "ExchangeSettings.h"

#include "accounts/ProgramSettings.h"
#include "core/platform/AppContext.h"

#include <QDir>

namespace torvale {

ExchangeSettings ExchangeSettings::read(const AppContext &context)
{
    const ProgramSettings file(context.settingsFile());
    ExchangeSettings settings;
    auto text = [&file](const char *key) { return file.value(QString::fromLatin1(key)).trimmed(); };
    if (const QString v = text("Exchange/Address"); !v.isEmpty())
        settings.address = v;
    if (const QString v = text("Exchange/LoginName"); !v.isEmpty())
        settings.loginName = v;
    settings.folder = text("Exchange/Folder");
    const QString inbox = text("Exchange/Inbox");
    // QDir::filePath returns an absolute path unchanged, so Inbox may name a folder anywhere; an
    // empty value gives "<data folder>/inbox".
    settings.inbox = QDir(context.dataFolder()).filePath(inbox.isEmpty() ? QStringLiteral("inbox") : inbox);
    settings.plainHosts = text("Exchange/PlainFtpHosts");
    if (const QString v = text("Exchange/CaFile"); !v.isEmpty())
        settings.caFile = QDir(context.dataFolder()).filePath(v);
    bool ok = false;
    const int timeout = text("Exchange/ConnectTimeout").toInt(&ok);
    if (ok && timeout > 0)
        settings.connectTimeoutSeconds = timeout;
    // ok is set again by this second toInt, so a bad ConnectTimeout does not affect StallTimeout.
    const int stall = text("Exchange/StallTimeout").toInt(&ok);
    if (ok && stall > 0)
        settings.stallSeconds = stall;
    return settings;
}

} // namespace torvale
