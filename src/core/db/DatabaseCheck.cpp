/*
 * Runs read-only checks of a database one after another and gathers what they find as Finding
 * entries. Each check writes through a Findings object that names at most perKind entries and adds
 * a line for the rest when it is destroyed. run does integrity and schema first. It does the
 * bookkeeping checks only for a Torvale schema whose tables exist, and turns their read errors
 * into integrity findings, except a lost connection, which it throws on.
 */
#include "core/db/DatabaseCheck.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Schema.h"
#include "core/db/SchemaCheck.h"
#include "core/values/ValueText.h"

#include <QSet>

#include <optional>

namespace torvale {
namespace DatabaseCheck {

namespace {

// Adds the findings of one check, naming at most `perKind` of them.
class Findings
{
public:
    // Holds a reference to the output vector, which must outlive it; copies are deleted so the
    // closing line is not appended twice.
    Findings(QVector<Finding> &out, Kind kind, int perKind) : m_out(out), m_kind(kind), m_perKind(perKind) {}
    // With perKind 20 and 25 calls to add, out gets 20 lines and then "... and 5 more like it.";
    // this is why run puts each Findings in its own braces.
    ~Findings()
    {
        if (m_count > m_perKind)
            m_out.append({m_kind, QStringLiteral("... and %1 more like it.").arg(m_count - m_perKind)});
    }
    Findings(const Findings &) = delete;
    Findings &operator=(const Findings &) = delete;

    void add(const QString &text)
    {
        // Every call is counted, but only the first perKind are kept; with perKind 0 only the
        // closing line appears.
        if (++m_count <= m_perKind)
            m_out.append({m_kind, text});
    }

private:
    QVector<Finding> &m_out;
    Kind m_kind;
    int m_perKind;
    int m_count = 0;
};

void checkIntegrity(Connection &connection, Findings &findings)
{
    if (connection.dialect().isSqlite()) {
        try {
            for (const QVariantList &row : connection.query(QStringLiteral("PRAGMA integrity_check")).rows) {
                const QString line = row.value(0).toString();
                if (line != QLatin1String("ok"))
                    findings.add(QStringLiteral("Integrity: %1").arg(line));
            }
        } catch (const DbError &e) {
            findings.add(QStringLiteral("Integrity: %1").arg(e.description()));
        }
        return;
    }
    // Reading every row of every table reads each page the server keeps.
    for (const TableDef &t : Schema::tables()) {
        if (!connection.tableExists(t.name))
            continue;
        try {
            connection.scalar(
                QStringLiteral("SELECT count(*) FROM %1").arg(connection.dialect().ident(t.name)));
        } catch (const DbError &e) {
            // A lost connection ends the whole check, as no later statement could run; any other
            // error marks just this table.
            if (e.number() == DbError::ConnectionLost)
                throw;
            findings.add(QStringLiteral("The table %1 cannot be read: %2").arg(t.name, e.description()));
        }
    }
}

// Only ASCII digits are accepted after trimming: "00123" gives 123, while "", "12A" or a number
// too large for qint64 give nothing.
std::optional<qint64> serialOf(const QString &airBill)
{
    const QString text = airBill.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

void checkWorkTable(Connection &connection, Findings &findings)
{
    const QueryResult rows =
        connection.query(QStringLiteral("SELECT airbill, account, invoice FROM apaytarvin ORDER BY airbill"));
    QVector<qint64> serials;
    for (const QVariantList &row : rows.rows) {
        if (const auto serial = serialOf(row.value(0).toString()))
            serials.append(*serial);
    }
    QSet<qint64> invoiced;
    // Serials are looked up 500 at a time to keep the IN list and its bound values short: 1200
    // serials take three queries of 500, 500 and 200.
    constexpr int chunk = 500;
    for (int i = 0; i < serials.size(); i += chunk) {
        const QVector<qint64> part = serials.mid(i, chunk);
        QStringList marks;
        QVariantList params;
        for (qint64 s : part) {
            marks << QStringLiteral("?");
            params << s;
        }
        const QueryResult found = connection.query(
            QStringLiteral("SELECT DISTINCT itemserialnumber FROM invoice WHERE itemserialnumber IN (%1)")
                .arg(marks.join(QStringLiteral(", "))),
            params);
        for (const QVariantList &row : found.rows)
            invoiced.insert(row.value(0).toLongLong());
    }
    for (const QVariantList &row : rows.rows) {
        const QString airBill = row.value(0).toString().trimmed();
        const auto serial = serialOf(airBill);
        // A row whose air waybill is not a number can never match, so it is always reported.
        if (serial && invoiced.contains(*serial))
            continue;
        findings.add(
            QStringLiteral("The work table's air waybill %1 (account %2, invoice %3) is on no invoice line.")
                .arg(airBill.isEmpty() ? QStringLiteral("(empty)") : airBill, gridText(row.value(1)),
                     gridText(row.value(2))));
    }
}

void checkLedger(Connection &connection, Findings &findings)
{
    // Only NULL amounts are found; an amount of zero is not reported.
    const QueryResult rows = connection.query(
        QStringLiteral("SELECT checkno, accountnumber, datereceived FROM greenbook WHERE checkamount IS NULL "
                       "ORDER BY datereceived, checkno"));
    for (const QVariantList &row : rows.rows)
        findings.add(QStringLiteral("The ledger entry of check %1 (account %2, received %3) has no amount.")
                         .arg(gridText(row.value(0)), gridText(row.value(1)), gridText(row.value(2))));
}

void checkCollectors(Connection &connection, Findings &findings)
{
    // Collectors are compared without regard to case or surrounding spaces, and blank ones are
    // skipped; NULL colids are left out because NOT IN against a list holding NULL matches no row.
    const QueryResult rows = connection.query(QStringLiteral(
        "SELECT account, collector FROM account WHERE collector IS NOT NULL AND trim(collector) <> '' AND "
        "upper(trim(collector)) NOT IN (SELECT upper(trim(colid)) FROM collectors WHERE colid IS NOT NULL) "
        "ORDER BY account"));
    for (const QVariantList &row : rows.rows)
        findings.add(QStringLiteral("Account %1 has the collector %2, who is not in Collectors.")
                         .arg(gridText(row.value(0)), row.value(1).toString().trimmed()));
}

} // namespace

QStringList checksRun()
{
    // Names in the order run performs the checks.
    return {QStringLiteral("integrity"), QStringLiteral("schema"),
            QStringLiteral("work table against invoices"), QStringLiteral("ledger amounts"),
            QStringLiteral("account collectors")};
}

QVector<Finding> run(Connection &connection, int perKind)
{
    QVector<Finding> out;
    {
        Findings integrity(out, Kind::Integrity, perKind);
        checkIntegrity(connection, integrity);
    }
    const SchemaCheck schema = SchemaCheck::of(connection);
    {
        Findings problems(out, Kind::Schema, perKind);
        for (const QString &problem : schema.problems())
            problems.add(problem);
    }
    // Without a Torvale schema, the result holds only the integrity and schema findings.
    if (!schema.isTorvale())
        return out;
    const auto has = [&](std::initializer_list<const char *> tables) {
        for (const char *t : tables) {
            if (!connection.tableExists(QLatin1String(t)))
                return false;
        }
        return true;
    };
    // A check that cannot read its tables says so as a fault of the database.
    const auto bookkeeping = [&](Kind kind, const QString &name, void (*check)(Connection &, Findings &)) {
        // f lives inside the try, so when a check throws, its closing line is appended before the
        // integrity line that the catch adds.
        try {
            Findings f(out, kind, perKind);
            check(connection, f);
        } catch (const DbError &e) {
            if (e.number() == DbError::ConnectionLost)
                throw;
            out.append(
                {Kind::Integrity, QStringLiteral("Integrity: the %1 check could not read the database: %2")
                                      .arg(name, e.description())});
        }
    };
    if (has({"apaytarvin", "invoice"}))
        bookkeeping(Kind::WorkTableAirBill, QStringLiteral("work-table"), &checkWorkTable);
    if (has({"greenbook"}))
        bookkeeping(Kind::LedgerAmount, QStringLiteral("ledger"), &checkLedger);
    if (has({"account", "collectors"}))
        bookkeeping(Kind::UnknownCollector, QStringLiteral("collector"), &checkCollectors);
    return out;
}

} // namespace DatabaseCheck
} // namespace torvale
