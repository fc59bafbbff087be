#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace torvale {

// Which job may run which command. On a shared server the database refuses
// what a job does not include; the windows say so beforehand by closing
// those commands, each with a tooltip naming the jobs it belongs to. The
// table of commands is this one place; on SQLite (no jobs) nothing closes.
namespace CommandRights {

// The jobs that may run `command` (an action's or button's objectName) of the
// window `window` (its objectName); empty for a command every job may run.
QStringList jobsFor(const QString &window, const QString &command);

// Every window named in the table, and the commands it names.
QStringList windows();
QStringList commandsOf(const QString &window);

// Whether a user holding `userJobs` may run a command of `commandJobs`.
bool allows(const QStringList &commandJobs, const QStringList &userJobs);

// The tooltip of a closed command: "For bookkeepers and administrators".
QString closedTip(const QStringList &commandJobs);

// Closes the commands of `window` that `userJobs` do not include, and keeps
// them closed whatever enables them later (a mode, an area's installer).
// Nothing happens when `userJobs` is std::nullopt.
void guard(QWidget *window, const std::optional<QStringList> &userJobs);

} // namespace CommandRights
} // namespace torvale
