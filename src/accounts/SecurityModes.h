#pragma once

#include <QList>
#include <QString>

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

} // namespace SecurityModes
} // namespace torvale
