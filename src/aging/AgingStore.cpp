/*
 * AgingRun rebuilds the aging work tables for one account inside a single transaction that first
 * locks the AgeMarker table. It drops the old tables, copies the account's invoices, container
 * invoices and payments, and pairs invoices with payments. It then marks paid invoices and splits
 * both invoice kinds into the five day buckets. It finishes by recording in AgeMarker which
 * account the tables now hold. On SQLite each statement runs directly. Every other provider goes
 * through torvale_aging_* server functions, each step behind its own savepoint. loadAgingGrids
 * reads the buckets back between two reads of the marker and retries up to three times while
 * another run replaces the tables.
 */
#include "aging/AgingStore.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/platform/FailureLog.h"
#include "core/values/Money.h"

#include <QScopeGuard>

namespace torvale {

namespace {

// This table holds at most one row after a run: markTables deletes every row before inserting the
// new one.
const char markerTable[] = "AgeMarker";

// The age expression appears twice in the WHERE clause, so the statement takes four parameters in
// the order day, lower, day, upper.
QString makeBucket(const Dialect &d, const QString &table, const QString &source)
{
    const QString age = d.dayDiff(QStringLiteral("InvoiceDate"), QStringLiteral("?"));
    return d.makeTable(table, QStringLiteral("SELECT * FROM %1 WHERE (%2 > ? AND %2 < ?)").arg(source, age));
}

// Tables made by a make-table statement keep their declared types on
// PostgreSQL; on SQLite they only keep the affinity, so dates come back as
// their stored text and amounts as numbers. Both become what the source
// tables give.
QVariant asColumnType(const QVariant &value, ColumnType type)
{
    // Null stays null, so it still shows as an empty cell.
    if (!value.isValid() || value.isNull())
        return value;
    if (type == ColumnType::Date && value.typeId() == QMetaType::QString) {
        // Only the first ten characters are parsed, which is the date part of an ISO date or
        // date-time text. Text that does not parse is returned unchanged.
        const QDate day = QDate::fromString(value.toString().left(10), Qt::ISODate);
        return day.isValid() ? QVariant(day) : value;
    }
    if (type == ColumnType::Amount && !Money::isMoney(value)) {
        if (const auto money = Money::fromValue(value))
            return money->toVariant();
    }
    // A value already stored as a 64-bit integer is left alone. Anything else is converted when it
    // can be, and kept as it is when it cannot.
    if (type == ColumnType::Integer && value.typeId() != QMetaType::LongLong) {
        bool ok = false;
        const qlonglong whole = value.toLongLong(&ok);
        if (ok)
            return whole;
    }
    return value;
}

// A failed query is logged and gives an empty list, so the bucket shows no rows and adds nothing
// to its total. Columns beyond the listed types are treated as text.
QVector<QVariantList> readBucket(Connection &c, const QString &sql, const QVector<ColumnType> &types,
                                 const QString &table)
{
    QVector<QVariantList> rows;
    try {
        const QueryResult result = c.query(sql);
        for (const QVariantList &row : result.rows) {
            QVariantList typed;
            for (int i = 0; i < row.size(); ++i)
                typed << asColumnType(row.at(i), i < types.size() ? types.at(i) : ColumnType::Text);
            rows << typed;
        }
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("reading the aging table %1").arg(table), e);
    }
    return rows;
}

// Adds the charge in column `charge` of every row to `total`.
void addCharges(const QVector<QVariantList> &rows, int charge, Money &total)
{
    // A value that is not a money amount, null included, adds nothing.
    for (const QVariantList &row : rows) {
        if (const auto amount = Money::fromValue(row.value(charge)))
            total += *amount;
    }
}

// The lines of a copied table (grouped as the buckets list them) that the
// run put in no bucket: their age counted to `agedOn` as the bucket
// statements count it.
void addUnaged(Connection &c, const QString &grouped, const QString &table, const QDate &agedOn,
               AgingRules::UnagedSummary &unaged)
{
    // The grouped bucket query is wrapped as a subquery, so identical lines are counted once, just
    // as the grid lists them.
    const QString sql =
        QStringLiteral("SELECT %1, g.TotalCharge FROM (%2) g")
            .arg(c.dialect().dayDiff(QStringLiteral("g.InvoiceDate"), QStringLiteral("?")), grouped);
    try {
        // The ages are counted to the date the run aged on, not today, so a read on a later day
        // sorts lines exactly as the run did.
        const QueryResult result = c.query(sql, {agedOn});
        for (const QVariantList &row : result.rows) {
            const QVariant age = row.value(0);
            AgingRules::UnagedReason reason{};
            // A null age is passed on as no age, which counts as NoDate. Lines that do land in a
            // bucket are skipped.
            if (AgingRules::bucketOf(age.isNull() ? std::nullopt : std::optional<int>(age.toInt()),
                                     &reason) >= 0)
                continue;
            AgingRules::UnagedLines &lines = unaged[std::size_t(reason)];
            ++lines.lines;
            // A line whose charge is not a money amount still counts as a line, but adds nothing
            // to the amount.
            if (const auto amount = Money::fromValue(row.value(1)))
                lines.amount += *amount;
        }
    } catch (const DbError &e) {
        // A failure is logged and leaves the counts made so far.
        logIgnoredFailure(QStringLiteral("counting the lines not aged in %1").arg(table), e);
    }
}

// The savepoint a PostgreSQL run keeps open before each step.
const char stepSavepoint[] = "aging_step";

} // namespace

AgingRun::AgingRun(Connection &connection, std::function<void()> betweenStatements)
    : m_connection(connection), m_between(std::move(betweenStatements))
{
}

// These are the statements in run order: steps 0 to 4 are the copies, the pairing and the paid
// update, followed by five invoice buckets and five container buckets. copyStep picks a single
// step from this list by its index.
QVector<AgingStatement> AgingRun::setStatements(const Dialect &d, qlonglong account, const QDate &today)
{
    QVector<AgingStatement> s;
    s.append(
        {QStringLiteral("CopyInvoiceRecords"),
         d.makeTable(QStringLiteral("AgeInvoice"), QStringLiteral("SELECT * FROM Invoice WHERE Account = ?")),
         {account}});
    s.append({QStringLiteral("CopyAdjustmentInvoiceRecords"),
              d.makeTable(QStringLiteral("AgeACInvoice"),
                          QStringLiteral("SELECT * FROM ContainerInvoice WHERE Account = ?")),
              {account}});
    s.append({QStringLiteral("CopyPaidRecords"),
              d.makeTable(QStringLiteral("AgePaid"), QStringLiteral("SELECT * FROM Paid WHERE Account = ?")),
              {account}});
    // An invoice and a payment pair up on the serial number and the account.
    s.append(
        {QStringLiteral("CopyInvoicePaid"),
         d.makeTable(QStringLiteral("AgeMatched"),
                     QStringLiteral("SELECT DISTINCT AgeInvoice.InvoiceNumber, AgeInvoice.Account, "
                                    "AgeInvoice.InvoiceDate, AgeInvoice.CustomerName, "
                                    "AgeInvoice.ItemSerialNumber, AgeInvoice.TotalCharge, "
                                    "AgePaid.AccountName, AgePaid.CashDate, AgePaid.CustomerPaymentAmount "
                                    "FROM AgeInvoice INNER JOIN AgePaid ON "
                                    "(AgeInvoice.ItemSerialNumber = AgePaid.ItemSerialNumber) AND "
                                    "(AgeInvoice.Account = AgePaid.Account)")),
         {}});
    // Both tables hold one account, so the reference number alone matches.
    s.append({QStringLiteral("UpdatePaidStatus"),
              d.updateFrom(QStringLiteral("AgeInvoice"), QStringLiteral("Pay = AgePaid.CashDate"),
                           QStringLiteral("AgePaid"),
                           QStringLiteral("AgeInvoice.AirWaybillReferenceNumber = "
                                          "AgePaid.AirWaybillReferenceNumber")),
              {}});
    // The bucket parameters follow the order set by makeBucket: day, lower, day, upper.
    const QVariant day(today);
    for (const AgingBucket &b : AgingRules::buckets())
        s.append({QStringLiteral("GetAged"),
                  makeBucket(d, b.invoiceTable, QStringLiteral("AgeInvoice")),
                  {day, b.lower, day, b.upper}});
    for (const AgingBucket &b : AgingRules::buckets())
        s.append({QStringLiteral("GetACAged"),
                  makeBucket(d, b.containerTable, QStringLiteral("AgeACInvoice")),
                  {day, b.lower, day, b.upper}});
    return s;
}

void AgingRun::turn()
{
    if (m_between)
        m_between();
}

void AgingRun::execute(const AgingStatement &statement)
{
    runStep(statement);
    turn();
}

void AgingRun::runStep(const AgingStatement &statement)
{
    // No savepoint is taken on SQLite, because a failed statement there is undone by itself.
    if (m_connection.provider() == Provider::Sqlite) {
        // SQLite undoes a failed statement alone and keeps the transaction
        // going, with what was written meanwhile (a recall) in it.
        m_connection.exec(statement.sql, statement.params);
        return;
    }
    // Outside run(), for example when the drop methods are called directly, each step gets its own
    // Transaction and is committed at once.
    if (!m_inRun) {
        // A step on its own: a savepoint (or a transaction) of its own.
        Transaction step(m_connection);
        m_connection.exec(statement.sql, statement.params);
        step.commit();
        return;
    }
    // PostgreSQL abandons a transaction at its first failed statement, up to
    // its last savepoint. So every step starts with a savepoint taken after
    // everything written meanwhile, in the same round trip as the step; the
    // previous step's savepoint is let go in it too.
    const QString savepoint = QString::fromLatin1(stepSavepoint);
    QStringList before;
    // The previous step's savepoint is released before the new one is taken, so at most one
    // savepoint from this run exists at a time.
    if (m_stepSavepoint)
        before << QStringLiteral("RELEASE SAVEPOINT %1").arg(savepoint);
    before << QStringLiteral("SAVEPOINT %1").arg(savepoint);
    try {
        m_connection.execAfter(before, statement.sql, statement.params);
        // The flag is only set once a savepoint exists, so the first step of a run has nothing to
        // release.
        m_stepSavepoint = true;
    } catch (const DbError &failure) {
        // A lost connection is rethrown at once, without trying to roll back on it.
        if (failure.number() == DbError::ConnectionLost)
            throw;
        // Back to the state before the step; the savepoint stays for the next.
        m_connection.exec(QStringLiteral("ROLLBACK TO SAVEPOINT %1").arg(savepoint));
        m_stepSavepoint = true;
        throw;
    }
}

void AgingRun::dropAll(const QStringList &tables)
{
    // Each table is dropped separately. A failure on one is logged and the rest are still dropped,
    // unless the connection is lost.
    for (const QString &table : tables) {
        try {
            // On every provider except SQLite, the table name goes as a parameter to a server
            // function. On SQLite the dialect's drop-if-exists statement is used.
            if (ownerMakesTables())
                runStep({QString(), QStringLiteral("SELECT torvale_aging_drop(?)"), {table}});
            else
                runStep({QString(), m_connection.dialect().dropTableIfExists(table), {}});
        } catch (const DbError &e) {
            if (e.number() == DbError::ConnectionLost)
                throw;
            logIgnoredFailure(QStringLiteral("dropping the aging table %1").arg(table), e);
        }
        // The event pump runs after each table, including after a failed drop.
        turn();
    }
}

void AgingRun::DropAgingTables()
{
    dropAll(AgingRules::invoiceWorkTables());
}

void AgingRun::DropAgingAdjustmentTables()
{
    dropAll(AgingRules::containerWorkTables());
}

bool AgingRun::ownerMakesTables() const
{
    // This decides, in every step, between running the dialect's statement directly and calling a
    // server function.
    return m_connection.provider() != Provider::Sqlite;
}

void AgingRun::copyStep(int index, qlonglong account)
{
    // The whole list is built only to take one entry. The null date is harmless because steps 0 to
    // 4 take no date. The account passed as 0 by steps 3 and 4 is unused, since their parameters
    // are empty.
    const AgingStatement statement = setStatements(m_connection.dialect(), account, QDate()).at(index);
    if (!ownerMakesTables()) {
        execute(statement);
        return;
    }
    // The server function receives the step's name and the account, not the SQL built above.
    execute({statement.step, QStringLiteral("SELECT torvale_aging_copy(?, ?)"), {statement.step, account}});
}

void AgingRun::CopyInvoiceRecords(qlonglong account)
{
    copyStep(0, account);
}

void AgingRun::CopyAdjustmentInvoiceRecords(qlonglong account)
{
    copyStep(1, account);
}

void AgingRun::CopyPaidRecords(qlonglong account)
{
    copyStep(2, account);
}

void AgingRun::CopyInvoicePaid()
{
    copyStep(3, 0);
}

void AgingRun::UpdatePaidStatus()
{
    copyStep(4, 0);
}

void AgingRun::bucketStep(const QString &step, const QString &table, const QString &source, int lower,
                          int upper, const QDate &today)
{
    // The server function takes the table, the date and both bounds, and builds the bucket on the
    // server side.
    if (ownerMakesTables()) {
        execute(
            {step, QStringLiteral("SELECT torvale_aging_bucket(?, ?, ?, ?)"), {table, today, lower, upper}});
        return;
    }
    execute({step, makeBucket(m_connection.dialect(), table, source), {today, lower, today, upper}});
}

void AgingRun::GetAged(int lower, int upper, const QDate &today)
{
    // The table name comes from the lower bound, so GetAged(30, 61, day) fills DAYS30, matching
    // the bucket table's invoiceTable.
    bucketStep(QStringLiteral("GetAged"), QStringLiteral("DAYS%1").arg(lower), QStringLiteral("AgeInvoice"),
               lower, upper, today);
}

void AgingRun::GetACAged(int lower, int upper, const QDate &today)
{
    bucketStep(QStringLiteral("GetACAged"), QStringLiteral("DAYSAC%1").arg(lower),
               QStringLiteral("AgeACInvoice"), lower, upper, today);
}

void AgingRun::markTables(std::optional<qlonglong> account, const QDate &today)
{
    const QString table = QString::fromLatin1(markerTable);
    // On an empty marker table MAX gives null, which converts to 0, so the first run is numbered
    // 1.
    const qlonglong last =
        m_connection.scalar(QStringLiteral("SELECT MAX(RunNumber) FROM %1").arg(table)).toLongLong();
    m_connection.exec(QStringLiteral("DELETE FROM %1").arg(table));
    m_connection.exec(
        QStringLiteral("INSERT INTO %1 (Account, RunNumber, AgedOn) VALUES (?, ?, ?)").arg(table),
        {account ? QVariant(*account) : QVariant(QMetaType(QMetaType::LongLong)), last + 1, today});
}

void AgingRun::run(qlonglong account, const QDate &today)
{
    return asWork(QStringLiteral("aging accounts"), [&] {
        // The right to write the marker is taken first and held to the end: a
        // second run on the same database waits here until this one is over.
        Transaction whole(m_connection, {QString::fromLatin1(markerTable)});
        m_inRun = true;
        m_stepSavepoint = false;
        // The guard clears m_inRun on every way out of the lambda, exceptions included, so later
        // direct calls take their own transactions again.
        const auto runOver = qScopeGuard([this] { m_inRun = false; });
        try {
            // The marker is written last, so it names the account only after every table for that
            // account has been built.
            DropAgingTables();
            DropAgingAdjustmentTables();
            CopyInvoiceRecords(account);
            CopyAdjustmentInvoiceRecords(account);
            CopyPaidRecords(account);
            CopyInvoicePaid();
            UpdatePaidStatus();
            for (const AgingBucket &b : AgingRules::buckets())
                GetAged(b.lower, b.upper, today);
            for (const AgingBucket &b : AgingRules::buckets())
                GetACAged(b.lower, b.upper, today);
            markTables(account, today);
        } catch (const DbError &failure) {
            if (failure.number() == DbError::ConnectionLost)
                throw;
            // Keep what else was written meanwhile (a recall); the tables are
            // half made, so they hold no account.
            markTables(std::nullopt, today);
            whole.commit();
            throw;
        }
        whole.commit();
    });
}

AgingMarker readAgingMarker(Connection &connection)
{
    AgingMarker marker;
    const QueryResult r =
        connection.query(QStringLiteral("SELECT Account, RunNumber, AgedOn FROM %1 ORDER BY RunNumber DESC")
                             .arg(QString::fromLatin1(markerTable)));
    // With no marker row, a default marker is returned and it holds no account.
    if (r.rows.empty())
        return marker;
    const QVariantList &row = r.rows.front();
    // A null account leaves the marker's account empty.
    if (!row.at(0).isNull())
        marker.account = row.at(0).toLongLong();
    marker.runNumber = row.at(1).toLongLong();
    marker.agedOn = row.at(2).toDate();
    return marker;
}

QString invoiceBucketSql(const QString &table)
{
    // Grouping on every selected column lists identical lines only once.
    return QStringLiteral(
               "SELECT InvoiceNumber, InvoiceDate, ItemSerialNumber, ShipmentDestination, AirbillDate, "
               "AirWaybillReferenceNumber, ChargeCodeType, AdjustmentCode, TotalCharge, Pay FROM %1 "
               "GROUP BY InvoiceNumber, ItemSerialNumber, InvoiceDate, ShipmentDestination, "
               "AirbillDate, AirWaybillReferenceNumber, ChargeCodeType, AdjustmentCode, TotalCharge, "
               "Pay")
        .arg(table);
}

QString containerBucketSql(const QString &table)
{
    return QStringLiteral("SELECT ItemSerialNumber, AirWaybillReferenceNumber, InvoiceDate, ActionCode, "
                          "TotalCharge FROM %1 GROUP BY ItemSerialNumber, AirWaybillReferenceNumber, "
                          "InvoiceDate, ActionCode, TotalCharge")
        .arg(table);
}

AgingGrids loadAgingGrids(Connection &connection, qlonglong account,
                          const std::function<void(int bucket)> &beforeInvoiceBucket)
{
    using T = ColumnType;
    // These types follow the column order of invoiceBucketSql; containerTypes follows
    // containerBucketSql.
    static const QVector<T> invoiceTypes{T::Text,    T::Date, T::Integer, T::Text,   T::Date,
                                         T::Integer, T::Text, T::Text,    T::Amount, T::Date};
    static const QVector<T> containerTypes{T::Integer, T::Integer, T::Date, T::Text, T::Amount};
    constexpr int attempts = 3;
    AgingGrids grids;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Each attempt starts from empty grids, so rows from a read that was interrupted are never
        // kept.
        grids = AgingGrids();
        const AgingMarker before = readAgingMarker(connection);
        grids.heldAccount = before.account;
        // When the marker names another account, or none, the grids stay empty and holdsAccount
        // stays false. heldAccount tells the caller which account the tables hold.
        if (before.account != account)
            return grids;
        const auto &buckets = AgingRules::buckets();
        for (int k = 0; k < AgingRules::bucketCount; ++k) {
            // The callback is called with k from 0 to 4, just before each invoice bucket is read.
            if (beforeInvoiceBucket)
                beforeInvoiceBucket(k);
            const QString table = buckets[std::size_t(k)].invoiceTable;
            const QVector<QVariantList> rows =
                readBucket(connection, invoiceBucketSql(table), invoiceTypes, table);
            for (const QVariantList &row : rows)
                grids.invoiceRows[std::size_t(k)] << AgingRules::invoiceRowText(row);
            // Column 8 holds the invoice charge and column 4 the container charge, and both add to
            // the same bucket total.
            addCharges(rows, 8, grids.bucketTotals[std::size_t(k)]);
        }
        for (int k = 0; k < AgingRules::bucketCount; ++k) {
            const QString table = buckets[std::size_t(k)].containerTable;
            const QVector<QVariantList> rows =
                readBucket(connection, containerBucketSql(table), containerTypes, table);
            for (const QVariantList &row : rows)
                grids.containerRows[std::size_t(k)] << AgingRules::containerRowText(row);
            addCharges(rows, 4, grids.bucketTotals[std::size_t(k)]);
        }
        // The not-aged lines come from the full copies of the account's invoices, aged to the
        // marker's date.
        addUnaged(connection, invoiceBucketSql(QStringLiteral("AgeInvoice")), QStringLiteral("AgeInvoice"),
                  before.agedOn, grids.unaged);
        addUnaged(connection, containerBucketSql(QStringLiteral("AgeACInvoice")),
                  QStringLiteral("AgeACInvoice"), before.agedOn, grids.unaged);
        const AgingMarker after = readAgingMarker(connection);
        // An unchanged marker means no run replaced the tables during the read, so the grids match
        // one run for the account.
        if (after == before) {
            grids.holdsAccount = true;
            return grids;
        }
        // A changed marker is recorded and the read is tried again, up to three times in all.
        grids.heldAccount = after.account;
    }
    // Runs kept replacing the tables while they were read.
    grids.invoiceRows = {};
    grids.containerRows = {};
    grids.bucketTotals = {};
    grids.unaged = {};
    return grids;
}

} // namespace torvale
