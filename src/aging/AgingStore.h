#pragma once

#include "aging/AgingRules.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <array>
#include <functional>
#include <optional>

namespace torvale {

class Connection;
class Dialect;

// One set statement of the aging run, with the values it binds.
struct AgingStatement
{
    QString step; // the run's step that issues it ("CopyInvoiceRecords", "GetAged", ...)
    QString sql;
    QVariantList params;
};

// What the one-row marker says of the work tables: which account they hold
// (none before the first run and after a failed one) and the run that made
// them, counted up by every run.
struct AgingMarker
{
    std::optional<qlonglong> account;
    qlonglong runNumber = 0;
    QDate agedOn;
    bool operator==(const AgingMarker &o) const
    {
        return account == o.account && runNumber == o.runNumber && agedOn == o.agedOn;
    }
    bool operator!=(const AgingMarker &o) const { return !(*this == o); }
};

// The aging run over a connection: the shown account's invoices, container
// invoices and payments are copied into work tables, paid invoices get their
// payment's cash date, and both kinds are split into the five buckets, all
// of it by set statements in the database.
//
// run() does the steps in their order as one write transaction that also
// writes the marker, so two runs on one database never interleave: the
// second waits for the first to end. Between statements it calls
// `betweenStatements` (the window system's turn); what that work writes on
// the same connection goes into the run's transaction and is committed with
// it, also when a step fails (the tables then hold no account): a failed
// step undoes itself alone. On SQLite the database does that by itself; on
// PostgreSQL each step runs after a savepoint sent in the same round trip.
class AgingRun
{
public:
    explicit AgingRun(Connection &connection, std::function<void()> betweenStatements = {});

    // The whole run for `account` with ages counted to `today`. Throws
    // DbError with the failed statement's description.
    void run(qlonglong account, const QDate &today);

    // The steps, each once in the run's order. Drops ignore failures.
    void DropAgingTables();
    void DropAgingAdjustmentTables();
    void CopyInvoiceRecords(qlonglong account);
    void CopyAdjustmentInvoiceRecords(qlonglong account);
    void CopyPaidRecords(qlonglong account);
    void CopyInvoicePaid();
    void UpdatePaidStatus();
    void GetAged(int lower, int upper, const QDate &today);
    void GetACAged(int lower, int upper, const QDate &today);
    // Writes the marker: the tables now hold `account` (none after a failure).
    void markTables(std::optional<qlonglong> account, const QDate &today);

    // The fifteen set statements of a run (three copies, the match, the
    // update, ten buckets), in the run's order, as the run issues them.
    static QVector<AgingStatement> setStatements(const Dialect &dialect, qlonglong account,
                                                 const QDate &today);

private:
    // On PostgreSQL the work tables belong to the schema's owner: every
    // make, change and drop of them goes through the owner's functions
    // (made by the schema), so whoever may age an account can run it
    // without the right to make tables of their own.
    bool ownerMakesTables() const;
    void copyStep(int index, qlonglong account);
    void bucketStep(const QString &step, const QString &table, const QString &source, int lower, int upper,
                    const QDate &today);
    void execute(const AgingStatement &statement);
    void runStep(const AgingStatement &statement);
    void dropAll(const QStringList &tables);
    void turn();

    Connection &m_connection;
    std::function<void()> m_between;
    bool m_inRun = false;         // run() is going on
    bool m_stepSavepoint = false; // PostgreSQL: the run's step savepoint is open
};

// The marker as it stands; a database whose tables were never aged gives
// an empty marker.
AgingMarker readAgingMarker(Connection &connection);

// The statements the aging window reads a bucket with: every column shown,
// grouped by all of them so identical rows come once.
QString invoiceBucketSql(const QString &table);
QString containerBucketSql(const QString &table);

// What the aging window shows for one account.
struct AgingGrids
{
    // False when the work tables hold another account (or none): the rows
    // are then empty and the window says that another aging replaced them.
    bool holdsAccount = false;
    std::optional<qlonglong> heldAccount;
    // Per bucket: the invoice rows, then the container rows, as grid text.
    std::array<QStringList, AgingRules::bucketCount> invoiceRows;
    std::array<QStringList, AgingRules::bucketCount> containerRows;
    // Per bucket: the sum of the charges of the rows it lists.
    std::array<Money, AgingRules::bucketCount> bucketTotals{};
    // The account's lines in no bucket (invoice and container lines, counted
    // as the buckets list lines: identical rows once), by reason.
    AgingRules::UnagedSummary unaged{};
};

// Reads the ten bucket tables for `account`, their totals and the lines
// the run left out of every bucket, checking the marker before and
// after: rows are handed back only when the tables held `account` all
// along. A run that replaced the tables meanwhile makes it read again (a few
// times) before it gives up and reports them replaced. `beforeInvoiceBucket`
// runs before each invoice bucket is read (the window's pause). A bucket
// that cannot be read is logged and left empty; a failure to read the marker
// throws DbError.
AgingGrids loadAgingGrids(Connection &connection, qlonglong account,
                          const std::function<void(int bucket)> &beforeInvoiceBucket = {});

} // namespace torvale
