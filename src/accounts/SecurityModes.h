#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace torvale {

// The role menus of the account screen.
enum class RoleMenu { Collector, Supervisor, BookKeeper, Administrator };

// The mode items of the "S&ecurity" menu.
enum class ModeItem { Testing, Collector, Supervisor, BookKeeper, Administrator };

namespace SecurityModes {

// The mode name the program starts in.
QString startModeName();
// The mode name after choosing an item: only the supervisor item changes it.
QString modeNameAfter(ModeItem item, const QString &current);
// The role menus shown after choosing an item ("&Testing" shows all four).
QList<RoleMenu> roleMenusFor(ModeItem item);

// The role tag of txtFields(index), 0 to 16: the modes in which the field
// may be edited, comma-separated.
QString fieldTag(int index);
// The role tag of the notes-to-agency box.
QString messageNoteTag();
// Whether a field with this tag opens in the mode: the tag in capitals
// contains the mode name in capitals.
bool tagAllows(const QString &tag, const QString &modeName);

// The column txtFields(index) shows, 0 to 16, and the column of the
// notes-to-agency box.
QString fieldColumn(int index);
QString messageNoteColumn();
// The Account columns whose tags open them in the mode.
QStringList columnsFor(const QString &modeName);

// The mode name the role tags are compared with: the mode name while the
// user's jobs cover it (a supervisor or the administrator any mode, a
// collector the collector's), else the user's own job ("Collector" for a
// collector, none for a bookkeeper); without jobs (std::nullopt, SQLite)
// the mode name itself.
QString tagModeFor(const std::optional<QStringList> &jobs, const QString &modeName);

} // namespace SecurityModes
} // namespace torvale
