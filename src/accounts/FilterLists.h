#pragma once

#include <QString>
#include <QVariantList>

#include <memory>

namespace torvale {

class Connection;
class RecordSet;

// The account lists the account screen can step through: all accounts in the
// database's order, one collector's or one time zone's accounts, or all (or
// the worked) accounts in another order. Each knows its name, shown in the
// screen's second status panel, and its statement.
struct AccountListQuery
{
    enum class Kind { All, Collector, Zone, Alpha, Numeric, Balance, Oldest };

    Kind kind = Kind::All;
    QString value; // the collector ID or the zone name

    static AccountListQuery all() { return {}; }
    static AccountListQuery collector(const QString &id) { return {Kind::Collector, id}; }
    static AccountListQuery zone(const QString &name) { return {Kind::Zone, name}; }
    static AccountListQuery of(Kind kind) { return {kind, QString()}; }

    // "ALL", the collector ID, the zone name, "Alpha Sort", "Numeric Sort",
    // "High to Low Balance" or "Oldest Date".
    QString name() const;
    // What a list that leaves accounts out shows ("collector TRV's
    // accounts"); empty for the lists that hold every account.
    QString filterDescription() const;
    // The statement over Account with the columns the screen binds; values
    // (the collector ID, the zone's states) are parameters.
    QString sql() const;
    QVariantList params() const;
    // Opens the list into the account screen's record set: windowed (the
    // keys in the list's order and pages of accounts read by key), with
    // optimistic locking over Account, so it costs what the screen shows.
    void open(RecordSet &list, std::shared_ptr<Connection> connection, int pageSize = 100) const;

    bool operator==(const AccountListQuery &other) const
    {
        return kind == other.kind && value == other.value;
    }
};

} // namespace torvale
