/*
 * Builds the statement, its parameters and the shown names for each kind of account list, and
 * opens a list into a record set. sql() and params() must agree: params() yields one value per
 * question mark that sql() places, in the same order. open() hands both, with the page size, to
 * the record set's windowed open.
 */
#include "accounts/FilterLists.h"

#include "accounts/TimeZones.h"
#include "core/db/RecordSet.h"

#include <QStringList>

namespace torvale {

namespace {

// Every kind begins with these columns in this order, so the screen's field bindings fit each
// list; only the where and order by clauses differ.
const char accountColumns[] =
    "select COM,Account,Company,ADDRESS1, ADDRESS2, CITY, STATE, ZIP, Phone, Fax, Status,Balance, "
    "Notes,start,WatchStatus,WatchReason,Collector,HVNotes,Email,Contact,LastWorked from Account";

} // namespace

QString AccountListQuery::name() const
{
    switch (kind) {
    case Kind::All:
        return QStringLiteral("ALL");
    case Kind::Collector:
    case Kind::Zone:
        return value;
    case Kind::Alpha:
        return QStringLiteral("Alpha Sort");
    case Kind::Numeric:
        return QStringLiteral("Numeric Sort");
    case Kind::Balance:
        return QStringLiteral("High to Low Balance");
    case Kind::Oldest:
        return QStringLiteral("Oldest Date");
    }
    // Reached only by a Kind value outside the enumerators, since the switch names all seven.
    return QString();
}

QString AccountListQuery::filterDescription() const
{
    switch (kind) {
    case Kind::Collector:
        return QStringLiteral("collector %1's accounts").arg(value);
    case Kind::Zone:
        return QStringLiteral("the accounts in the %1 time zone").arg(value);
    // Oldest is the one order that also leaves accounts out: those whose LastWorked is null.
    case Kind::Oldest:
        return QStringLiteral("the accounts that were worked");
    case Kind::All:
    case Kind::Alpha:
    case Kind::Numeric:
    case Kind::Balance:
        break;
    }
    return QString();
}

QString AccountListQuery::sql() const
{
    QString s = QString::fromLatin1(accountColumns);
    // Collector IDs and states compare without regard to letter case, the way
    // the agency has always typed them. Ties in an order go by account number,
    // so a list comes back the same every time.
    switch (kind) {
    case Kind::All:
        break;
    case Kind::Collector:
        s += QStringLiteral(" where upper(Collector) = ? order by Account");
        break;
    case Kind::Zone: {
        // A zone with three states gives "upper(State) in (?,?,?)", and params() supplies those
        // three states in the same order.
        const int count = int(TimeZones::states(value).size());
        QStringList marks;
        for (int i = 0; i < count; ++i)
            marks << QStringLiteral("?");
        // A name that is no zone gives a list that holds nothing.
        s += count > 0 ? QStringLiteral(" where upper(State) in (%1) order by Account")
                             .arg(marks.join(QLatin1Char(',')))
                       : QStringLiteral(" where 1 = 0");
        break;
    }
    case Kind::Alpha:
        s += QStringLiteral(" order by lower(Company), Account");
        break;
    case Kind::Numeric:
        s += QStringLiteral(" order by Account");
        break;
    case Kind::Balance:
        // Accounts without a balance come last on every database.
        s += QStringLiteral(" order by case when Balance is null then 1 else 0 end, Balance desc, Account");
        break;
    case Kind::Oldest:
        s += QStringLiteral(" where LastWorked is not null order by LastWorked, Account");
        break;
    }
    return s;
}

void AccountListQuery::open(RecordSet &list, std::shared_ptr<Connection> connection, int pageSize) const
{
    // sql() and params() are both derived here from this kind and value, so the statement and its
    // values cannot come from different lists.
    list.openWindowed(std::move(connection), sql(), params(), LockType::Optimistic, QStringLiteral("Account"),
                      pageSize);
}

QVariantList AccountListQuery::params() const
{
    QVariantList p;
    if (kind == Kind::Collector) {
        // Uppercased to match the upper(Collector) the statement compares against, so "trv" and
        // "TRV" find the same accounts.
        p << value.toUpper();
    } else if (kind == Kind::Zone) {
        for (const QString &state : TimeZones::states(value))
            p << state;
    }
    return p;
}

} // namespace torvale
