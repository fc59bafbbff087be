/*
 * Decides which account fields open for editing in a security mode. Each of the 17 fields and the
 * notes box carries a role tag that lists modes. tagAllows matches a mode name against a tag by a
 * case-insensitive substring test. columnsFor walks the fields in order and collects the allowed
 * columns. tagModeFor picks the name to compare from the user's jobs. The start, mode-name and
 * role-menu helpers say what each Security menu item changes.
 */
#include "accounts/SecurityModes.h"

#include "core/db/Roles.h"

#include <QStringList>

namespace torvale::SecurityModes {

QString startModeName()
{
    return QStringLiteral("Collector");
}

QString modeNameAfter(ModeItem item, const QString &current)
{
    return item == ModeItem::Supervisor ? QStringLiteral("Supervisor") : current;
}

QList<RoleMenu> roleMenusFor(ModeItem item)
{
    switch (item) {
    case ModeItem::Testing:
        return {RoleMenu::Collector, RoleMenu::Supervisor, RoleMenu::BookKeeper, RoleMenu::Administrator};
    case ModeItem::Collector:
        return {RoleMenu::Collector};
    case ModeItem::Supervisor:
        return {RoleMenu::Supervisor};
    case ModeItem::BookKeeper:
        return {RoleMenu::BookKeeper};
    case ModeItem::Administrator:
        return {RoleMenu::Administrator};
    }
    // Reached only for a value that is none of the enum's named items; it yields no menus.
    return {};
}

QString fieldTag(int index)
{
    // The tags as the screen was designed, letter case included.
    static const QStringList tags{
        QStringLiteral("Supervisor"),           // 0 Account
        QStringLiteral("Supervisor"),           // 1 Company
        QStringLiteral("COLLECTOR,SUPERVISOR"), // 2 ADDRESS1
        QStringLiteral("COLLECTOR,SUPERVISOR"), // 3 ADDRESS2
        QStringLiteral("COLLECTOR,SUPERVISOR"), // 4 CITY
        QStringLiteral("COLLECTOR,SUPERVISOR"), // 5 STATE
        QStringLiteral("COLLECTOR,SUPERVISOR"), // 6 ZIP
        QStringLiteral("SUPERVISOR"),           // 7 COM
        QStringLiteral("COLLECTOR,SUPERVISOR"), // 8 Email
        QStringLiteral("SUPERVISOR"),           // 9 Contact
        QStringLiteral("SUPERVISOR"),           // 10 Collector
        QStringLiteral("SUPERVISOR"),           // 11 Start
        QStringLiteral("Supervisor"),           // 12 Phone
        QStringLiteral("Supervisor"),           // 13 Fax
        QStringLiteral("COLLECTOR,SUPERVISOR"), // 14 Status
        QStringLiteral("SUPERVISOR"),           // 15 Balance
        QStringLiteral("COLLECTOR,SUPERVISOR"), // 16 LastWorked
    };
    // An index outside 0 to 16 gives an empty tag rather than failing.
    return index >= 0 && index < tags.size() ? tags.at(index) : QString();
}

QString messageNoteTag()
{
    return QStringLiteral("Collector,Supervisor");
}

bool tagAllows(const QString &tag, const QString &modeName)
{
    // Example: mode "Supervisor" opens the tag "COLLECTOR,SUPERVISOR" because "SUPERVISOR" is
    // contained in it. Mode "Bookkeeper" is contained in no tag here, so it opens nothing.
    return tag.toUpper().contains(modeName.toUpper());
}

QString fieldColumn(int index)
{
    static const QStringList columns{
        QStringLiteral("Account"),  QStringLiteral("Company"),   QStringLiteral("ADDRESS1"),
        QStringLiteral("ADDRESS2"), QStringLiteral("CITY"),      QStringLiteral("STATE"),
        QStringLiteral("ZIP"),      QStringLiteral("COM"),       QStringLiteral("Email"),
        QStringLiteral("Contact"),  QStringLiteral("Collector"), QStringLiteral("Start"),
        QStringLiteral("Phone"),    QStringLiteral("Fax"),       QStringLiteral("Status"),
        QStringLiteral("Balance"),  QStringLiteral("LastWorked")};
    return index >= 0 && index < columns.size() ? columns.at(index) : QString();
}

QString messageNoteColumn()
{
    return QStringLiteral("HVNotes");
}

QStringList columnsFor(const QString &modeName)
{
    QStringList columns;
    // The loop stops at the first empty column name, index 17. So it covers fields 0 to 16 in
    // table order. Collector gives ADDRESS1, ADDRESS2, CITY, STATE, ZIP, Email, Status and
    // LastWorked; Supervisor gives all 17.
    for (int i = 0; !fieldColumn(i).isEmpty(); ++i) {
        if (tagAllows(fieldTag(i), modeName))
            columns << fieldColumn(i);
    }
    // The notes column is added after the fields, so when it is allowed it is last.
    if (tagAllows(messageNoteTag(), modeName))
        columns << messageNoteColumn();
    return columns;
}

QString tagModeFor(const std::optional<QStringList> &jobs, const QString &modeName)
{
    // Without a job list, the mode name is compared unchanged.
    if (!jobs)
        return modeName;
    const bool supervises = jobs->contains(Roles::supervisor()) || jobs->contains(Roles::administrator());
    // The mode decides while the user's jobs cover it.
    if (supervises ||
        (jobs->contains(Roles::collector()) && !tagAllows(QStringLiteral("SUPERVISOR"), modeName)))
        return modeName;
    // Trace: a collector in mode "Supervisor" fails the test above, because the tag "SUPERVISOR"
    // allows that mode, and lands here with "Collector". In mode "Collector" the mode name was
    // already returned.
    if (jobs->contains(Roles::collector()))
        return QStringLiteral("Collector");
    // A mode no tag names: no field opens.
    return QStringLiteral("Bookkeeper");
}

} // namespace torvale::SecurityModes
