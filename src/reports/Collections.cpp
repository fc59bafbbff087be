/*
 * Builds the collections report for a span of months: per collector and month, the sum of check
 * amounts from GreenBook and of payments from Paid. statementFor writes one SQL query that unions
 * the two sources, each with zero in the other's column, and groups by collector and month. read
 * runs it and turns each result row into a Cell. Table lays the cells into a grid of collectors by
 * the query's months. reportFor and chartOf turn that grid into a report document with a chart,
 * and csvLines reuses the report with its total as the last row.
 */
#include "reports/Collections.h"
#include "core/db/ExactSums.h"

#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "ui/ReportOutput.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <map>

namespace torvale {
namespace Collections {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Collections", text);
}

// Every Series value, so seriesFromWord can try each of their words.
const Series kSeries[] = {Series::Both, Series::Checks, Series::Payments};

} // namespace

QString seriesWord(Series series)
{
    switch (series) {
    case Series::Both:
        return QStringLiteral("both");
    case Series::Checks:
        return QStringLiteral("checks");
    case Series::Payments:
        return QStringLiteral("payments");
    }
    return QString();
}

std::optional<Series> seriesFromWord(const QString &word)
{
    for (Series series : kSeries) {
        // Case and surrounding spaces are ignored: " PAYMENTS " gives Payments, and an unknown
        // word gives nothing.
        if (word.trimmed().compare(seriesWord(series), Qt::CaseInsensitive) == 0)
            return series;
    }
    return std::nullopt;
}

QString seriesTitle(Series series)
{
    switch (series) {
    case Series::Both:
        return tr("Checks and payments");
    case Series::Checks:
        return tr("Ledger checks");
    case Series::Payments:
        return tr("Client payments");
    }
    return QString();
}

QDate monthOf(const QDate &day)
{
    // An invalid day stays invalid rather than becoming a month.
    return day.isValid() ? QDate(day.year(), day.month(), 1) : QDate();
}

QString monthText(const QDate &month)
{
    return month.toString(QStringLiteral("yyyy-MM"));
}

std::optional<QDate> monthFromText(const QString &text)
{
    // The text needs exactly four digits, a dash and two digits; a month part of 13 passes the
    // pattern but makes an invalid date, so nothing is returned.
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate month(m.captured(1).toInt(), m.captured(2).toInt(), 1);
    if (!month.isValid())
        return std::nullopt;
    return month;
}

Query Query::lastTwelveMonths(const QDate &today)
{
    Query q;
    q.to = monthOf(today);
    // Twelve months ending with today's month: with today in month 5, the span runs from month 6
    // of the year before through month 5.
    q.from = q.to.addMonths(-11);
    return q;
}

QVector<QDate> Query::months() const
{
    QVector<QDate> out;
    if (!isValid())
        return out;
    // Both ends are reduced to first days, so a from date on the 20th still includes its month; a
    // from date after the to date gives no months.
    for (QDate m = monthOf(from); m <= monthOf(to); m = m.addMonths(1))
        out << m;
    return out;
}

Statement statementFor(const Dialect &d, const Query &query)
{
    Statement st;
    // Stored with the statement so read interprets the summed columns to match exactAmount's
    // expressions; true only on SQLite.
    st.amountsInCents = d.isSqlite();
    // Collectors are trimmed and upper-cased, so " ab" and "AB" group together; a row with no
    // matching account or no collector falls under the empty collector, shown as (none).
    const QString collector = QStringLiteral("coalesce(upper(trim(a.Collector)), '')");
    // Each half puts zero in the other column, so the outer sums give both totals per collector
    // and month without joining GreenBook to Paid; UNION ALL keeps equal rows that UNION would
    // merge.
    st.sql = QStringLiteral("SELECT grp, mon, sum(checks), sum(payments) FROM ("
                            "SELECT %1 AS grp, %2 AS mon, %3 AS checks, 0 AS payments "
                            "FROM GreenBook g LEFT JOIN Account a ON a.Account = %4 "
                            "WHERE g.DateReceived >= ? AND g.DateReceived < ? "
                            "UNION ALL "
                            "SELECT %1, %5, 0, %6 "
                            "FROM Paid p LEFT JOIN Account a ON a.Account = p.Account "
                            "WHERE p.CashDate >= ? AND p.CashDate < ?"
                            ") x GROUP BY grp, mon ORDER BY grp, mon")
                 .arg(collector, d.monthOf(QStringLiteral("g.DateReceived")),
                      exactAmount(d, QStringLiteral("g.CheckAmount")),
                      d.val(QStringLiteral("g.AccountNumber")), d.monthOf(QStringLiteral("p.CashDate")),
                      exactAmount(d, QStringLiteral("p.CustomerPaymentAmount")));
    // From the first day of the first month up to (not including) the first
    // day after the last.
    const QDate start = monthOf(query.from);
    const QDate end = monthOf(query.to).addMonths(1);
    // Bound once for each half of the UNION, in the order of the four placeholders.
    st.params = {start, end, start, end};
    return st;
}

QVector<Cell> read(Connection &connection, const Query &query)
{
    QVector<Cell> cells;
    // An invalid query returns no cells and runs no statement.
    if (!query.isValid())
        return cells;
    const Statement st = statementFor(connection.dialect(), query);
    const QueryResult result = connection.query(st.sql, st.params);
    cells.reserve(int(result.rows.size()));
    for (const QVariantList &values : result.rows) {
        Cell cell;
        cell.collector = values.value(0).isNull() ? QString() : values.value(0).toString();
        // A month text that does not parse gives an invalid date, which Table then leaves out.
        cell.month = monthFromText(values.value(1).toString()).value_or(QDate());
        cell.checks = summedAmount(values.value(2), st.amountsInCents);
        cell.payments = summedAmount(values.value(3), st.amountsInCents);
        cells << cell;
    }
    return cells;
}

Table::Table(const Query &query, const QVector<Cell> &cells) : m_months(query.months())
{
    std::map<QDate, int> monthIndex;
    for (int m = 0; m < m_months.size(); ++m)
        monthIndex[m_months.at(m)] = m;
    // The collectors in the order of their characters, whatever order the
    // engine's collation gave them.
    std::map<QString, int> collectorIndex;
    for (const Cell &cell : cells) {
        // Only collectors with a cell in one of the table's months get a row, so a collector with
        // amounts only outside the span is left out.
        if (monthIndex.count(cell.month))
            collectorIndex.emplace(cell.collector, 0);
    }
    // Indexes follow the map's sorted order, so grid row c is the c-th collector in character
    // order.
    for (auto &[collector, index] : collectorIndex) {
        index = int(m_collectors.size());
        m_collectors << collector;
    }
    // Every collector gets one default Money per month, so a month without a cell shows the same
    // amount as an empty sum.
    m_checks.fill(QVector<Money>(m_months.size()), m_collectors.size());
    m_payments.fill(QVector<Money>(m_months.size()), m_collectors.size());
    for (const Cell &cell : cells) {
        const auto month = monthIndex.find(cell.month);
        if (month == monthIndex.end())
            continue;
        const int c = collectorIndex.at(cell.collector);
        // Adding lets cells with the same collector and month add up instead of overwriting one
        // another.
        m_checks[c][month->second] += cell.checks;
        m_payments[c][month->second] += cell.payments;
    }
}

Money Table::amount(Series series, int collector, int month) const
{
    const Money checks = m_checks.at(collector).at(month);
    const Money payments = m_payments.at(collector).at(month);
    switch (series) {
    case Series::Checks:
        return checks;
    case Series::Payments:
        return payments;
    case Series::Both:
        break;
    }
    // Both is the sum of the checks and payments of the cell.
    return checks + payments;
}

Money Table::collectorTotal(Series series, int collector) const
{
    Money sum;
    for (int m = 0; m < m_months.size(); ++m)
        sum += amount(series, collector, m);
    return sum;
}

Money Table::monthTotal(Series series, int month) const
{
    Money sum;
    for (int c = 0; c < m_collectors.size(); ++c)
        sum += amount(series, c, month);
    return sum;
}

Money Table::total(Series series) const
{
    Money sum;
    // Adds the collector totals, so each cell counts once, as it does in the month totals.
    for (int c = 0; c < m_collectors.size(); ++c)
        sum += collectorTotal(series, c);
    return sum;
}

QString collectorText(const QString &collector)
{
    return collector.isEmpty() ? tr("(none)") : collector;
}

QString titleOf(const Query &query)
{
    return tr("Collections %1 to %2: %3")
        .arg(monthText(query.from), monthText(query.to), seriesTitle(query.series).toLower());
}

ReportChart chartOf(const Query &query, const Table &table)
{
    ReportChart chart;
    chart.title = titleOf(query);
    for (const QDate &month : table.months())
        chart.categories << monthText(month);
    chart.bars = ReportChart::Bars::Stacked;
    QList<Series> bars;
    // Both shows two stacked bar series, checks then payments; a single series shows only its own
    // bars.
    if (query.series != Series::Payments)
        bars << Series::Checks;
    if (query.series != Series::Checks)
        bars << Series::Payments;
    const quint32 colours[] = {0x2E6DA4, 0xE3A21A};
    for (Series series : bars) {
        ReportChart::Series s;
        s.name = seriesTitle(series);
        // The colour goes with the series and not its position, so payments keep their colour when
        // shown alone.
        s.rgb = colours[series == Series::Checks ? 0 : 1];
        for (int m = 0; m < table.months().size(); ++m)
            s.values << table.monthTotal(series, m);
        chart.series << s;
    }
    ReportChart::Series line;
    line.name = tr("Agency total");
    line.kind = ReportChart::Kind::Line;
    line.rgb = 0x2B2B2B;
    for (int m = 0; m < table.months().size(); ++m)
        line.values << table.monthTotal(query.series, m);
    chart.series << line;
    return chart;
}

ReportDocument reportFor(const Query &query, const Table &table, const QVector<int> &order)
{
    ReportDocument doc;
    doc.title = titleOf(query);
    doc.columnTitles << tr("Collector");
    for (const QDate &month : table.months())
        doc.columnTitles << monthText(month);
    doc.columnTitles << tr("Total");
    // Columns 1 through the month count plus one hold amounts: every month, then Total; column 0
    // is the collector.
    for (int c = 1; c <= table.months().size() + 1; ++c)
        doc.amountColumns << c;
    QVector<int> rows = order;
    // An empty order lists every collector in table order; otherwise only the listed indexes
    // appear, in that order, while the total row still sums all collectors.
    if (rows.isEmpty()) {
        for (int c = 0; c < table.collectors().size(); ++c)
            rows << c;
    }
    for (int c : rows) {
        QVariantList cells{collectorText(table.collectors().at(c))};
        for (int m = 0; m < table.months().size(); ++m)
            cells << table.amount(query.series, c, m).toVariant();
        cells << table.collectorTotal(query.series, c).toVariant();
        doc.rows << cells;
    }
    QVariantList total{tr("Total")};
    for (int m = 0; m < table.months().size(); ++m)
        total << table.monthTotal(query.series, m).toVariant();
    total << table.total(query.series).toVariant();
    doc.totalRow = total;
    doc.chart = chartOf(query, table);
    return doc;
}

QStringList csvLines(const Query &query, const Table &table)
{
    ReportDocument doc = reportFor(query, table);
    // Moves the total to the end of the ordinary rows and clears totalRow before the lines are
    // written.
    doc.rows << doc.totalRow;
    doc.totalRow.clear();
    return ReportOutput::csvLines(doc);
}

} // namespace Collections
} // namespace torvale
