/*
 * Sums each group's open invoice amounts as of a date into five age buckets, then lays the result
 * out as a report, CSV lines or a stacked bar chart. statementFor builds one grouped SELECT whose
 * bucket bounds come from kUpperAges. read runs it, and rowFromValues turns each result row into a
 * Row. reportFor, csvLines and chartFor then format those rows. The grouping (collector, account
 * or portfolio) and the optional collector and portfolio filters come from the Query, and the same
 * group expressions serve both grouping and filtering.
 */
#include "aging/PortfolioAging.h"
#include "core/db/ExactSums.h"

#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "ui/ReportOutput.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

namespace torvale {
namespace PortfolioAging {

namespace {

// The upper age of each bucket but the last.
constexpr std::array<int, bucketCount - 1> kUpperAges{30, 60, 90, 120};

QString tr(const char *text)
{
    return QCoreApplication::translate("PortfolioAging", text);
}

} // namespace

QString groupingWord(Grouping by)
{
    switch (by) {
    case Grouping::Collector:
        return QStringLiteral("collector");
    case Grouping::Account:
        return QStringLiteral("account");
    case Grouping::Portfolio:
        return QStringLiteral("portfolio");
    }
    return QString();
}

std::optional<Grouping> groupingFromWord(const QString &word)
{
    // The word is trimmed and compared without regard to case, so " Portfolio " gives
    // Grouping::Portfolio; any other word gives no grouping.
    for (Grouping by : {Grouping::Collector, Grouping::Account, Grouping::Portfolio}) {
        if (word.trimmed().compare(groupingWord(by), Qt::CaseInsensitive) == 0)
            return by;
    }
    return std::nullopt;
}

QString groupingTitle(Grouping by)
{
    switch (by) {
    case Grouping::Collector:
        return tr("Collector");
    case Grouping::Account:
        return tr("Account");
    case Grouping::Portfolio:
        return tr("Portfolio");
    }
    return QString();
}

int bucketOfAge(int age)
{
    // Negative ages give -1, which is no bucket. Each upper age is inclusive, so 30 is bucket 0,
    // 31 is bucket 1, 120 is bucket 3, and anything above 120 goes to the last bucket, 4.
    if (age < 0)
        return -1;
    for (int b = 0; b < int(kUpperAges.size()); ++b) {
        if (age <= kUpperAges[std::size_t(b)])
            return b;
    }
    return bucketCount - 1;
}

const std::array<QString, bucketCount> &bucketTitles()
{
    // The titles follow kUpperAges: each bucket starts one day after the previous upper age.
    static const std::array<QString, bucketCount> titles{QStringLiteral("0-30"), QStringLiteral("31-60"),
                                                         QStringLiteral("61-90"), QStringLiteral("91-120"),
                                                         QStringLiteral("121+")};
    return titles;
}

Money Row::total() const
{
    Money sum;
    for (const Money &m : buckets)
        sum += m;
    return sum;
}

Money Row::over90() const
{
    // Buckets 3 and 4 hold the ages above 90 days.
    return buckets[3] + buckets[4];
}

Row totalOf(const QVector<Row> &rows)
{
    // The summed row keeps an empty group; callers give it their own label.
    Row total;
    for (const Row &row : rows) {
        total.openLines += row.openLines;
        for (int b = 0; b < bucketCount; ++b)
            total.buckets[std::size_t(b)] += row.buckets[std::size_t(b)];
    }
    return total;
}

namespace {

// `part` of `whole` in tenths of a percent, rounded half up; 0 of nothing.
int permilleOf(Money part, Money whole)
{
    const qint64 total = whole.cents();
    // A zero or negative whole gives 0 instead of being divided by.
    if (total <= 0)
        return 0;
    // Exact in 128 bits: the cents of a portfolio times 1000 may pass 64 bits.
    const __int128 over = __int128(part.cents()) * 1000;
    // Doubling both sides rounds half up. A part of 1 cent in 16 is 62.5 permille, and (2000 + 16)
    // / 32 gives 63. A part of 1 in 3 gives 2003 / 6 = 333.
    return int((over * 2 + total) / (__int128(total) * 2));
}

QString permilleText(int permille)
{
    // 333 permille shows as "33.3%", and 1000 as "100.0%".
    return QStringLiteral("%1.%2%").arg(permille / 10).arg(permille % 10);
}

QString groupingPlural(Grouping by)
{
    switch (by) {
    case Grouping::Collector:
        return tr("collectors");
    case Grouping::Account:
        return tr("accounts");
    case Grouping::Portfolio:
        return tr("portfolios");
    }
    return QString();
}

} // namespace

int over90Permille(const Row &row)
{
    return permilleOf(row.over90(), row.total());
}

QString over90Text(const Row &row)
{
    return permilleText(over90Permille(row));
}

QString groupText(const QString &group)
{
    // An empty group, from a missing or blank collector or portfolio, shows as "(none)".
    return group.isEmpty() ? tr("(none)") : group;
}

Statement statementFor(const Dialect &d, const Query &query)
{
    Statement st;
    // amountsInCents is set only on SQLite and travels with the Statement, so rowFromValues can
    // hand it to summedAmount.
    st.amountsInCents = d.isSqlite();
    // Account is joined only when the grouping or a filter reads its Collector or COM column;
    // grouping by account alone reads i.Account.
    const bool needsAccount = query.by != Grouping::Account || query.collector || query.portfolio;
    // The drill-down compares the group as the grouping writes it.
    const QString collectorGroup = QStringLiteral("coalesce(upper(trim(a.Collector)), '')");
    const QString portfolioGroup = QStringLiteral("coalesce(trim(a.COM), '')");
    QString group;
    switch (query.by) {
    case Grouping::Collector:
        group = collectorGroup;
        break;
    case Grouping::Account:
        group = QStringLiteral("i.Account");
        break;
    case Grouping::Portfolio:
        group = portfolioGroup;
        break;
    }
    // Each bucket is a CASE of its own, with both bounds.
    QString buckets;
    // With the bounds 30, 60, 90 and 120, the five conditions are age <= 30, 30 < age <= 60, 60 <
    // age <= 90, 90 < age <= 120 and age > 120, which matches bucketOfAge.
    for (int b = 0; b < bucketCount; ++b) {
        QString when;
        if (b == 0)
            when = QStringLiteral("age <= %1").arg(kUpperAges[0]);
        else if (b < bucketCount - 1)
            when = QStringLiteral("age > %1 AND age <= %2")
                       .arg(kUpperAges[std::size_t(b - 1)])
                       .arg(kUpperAges[std::size_t(b)]);
        else
            when = QStringLiteral("age > %1").arg(kUpperAges.back());
        buckets += QStringLiteral(", sum(CASE WHEN %1 THEN open_amount ELSE 0 END)").arg(when);
    }
    // Invoices dated after the as-of date are left out, as are payments with a later cash date in
    // the subquery, so each invoice is aged on what was still open on that date.
    QString where = QStringLiteral("i.InvoiceDate <= ?");
    if (query.collector)
        where += QStringLiteral(" AND %1 = ?").arg(collectorGroup);
    if (query.portfolio)
        where += QStringLiteral(" AND %1 = ?").arg(portfolioGroup);
    // The outer query keeps only lines with an open amount above zero, so paid or overpaid
    // invoices are neither counted nor summed, and count(*) gives the group's open lines. The
    // multi-argument arg fills %1 to %7 in one pass.
    st.sql =
        QStringLiteral("SELECT grp, count(*)%1 FROM ("
                       "SELECT %2 AS grp, %3 AS age, %4 - coalesce(p.paid, 0) AS open_amount "
                       "FROM Invoice i %5"
                       "LEFT JOIN (SELECT ItemSerialNumber AS serial, sum(%6) AS paid FROM Paid "
                       "WHERE CashDate <= ? GROUP BY ItemSerialNumber) p ON p.serial = i.ItemSerialNumber "
                       "WHERE %7) x WHERE open_amount > 0 GROUP BY grp ORDER BY grp")
            .arg(buckets, group, d.dayDiff(QStringLiteral("i.InvoiceDate"), QStringLiteral("?")),
                 exactAmount(d, QStringLiteral("i.TotalCharge")),
                 needsAccount ? QStringLiteral("LEFT JOIN Account a ON a.Account = i.Account ") : QString(),
                 exactAmount(d, QStringLiteral("CustomerPaymentAmount")), where);
    // The three as-of values feed the day difference, the cash-date limit and the invoice-date
    // limit. The filter values follow in the order their placeholders appear in the WHERE clause.
    st.params = {query.asOf, query.asOf, query.asOf};
    if (query.collector)
        st.params << query.collector->trimmed().toUpper();
    if (query.portfolio)
        st.params << query.portfolio->trimmed();
    return st;
}

Row rowFromValues(const QVariantList &values, bool amountsInCents)
{
    Row row;
    const QVariant group = values.value(0);
    // Columns follow the SELECT: the group, the count, then one sum per bucket. A null group
    // becomes the empty string.
    row.group = group.isNull() ? QString() : group.toString();
    row.openLines = values.value(1).toLongLong();
    for (int b = 0; b < bucketCount; ++b)
        row.buckets[std::size_t(b)] = summedAmount(values.value(2 + b), amountsInCents);
    return row;
}

QVector<Row> read(Connection &connection, const Query &query)
{
    const Statement st = statementFor(connection.dialect(), query);
    const QueryResult result = connection.query(st.sql, st.params);
    QVector<Row> rows;
    rows.reserve(int(result.rows.size()));
    for (const QVariantList &values : result.rows)
        rows << rowFromValues(values, st.amountsInCents);
    return rows;
}

namespace {

QVariantList cellsOf(const Row &row, const QString &group, bool withShare)
{
    QVariantList cells{group, row.openLines};
    for (const Money &m : row.buckets)
        cells << m.toVariant();
    // The cells are the group, the open lines, the five bucket amounts and their total, plus the
    // over-90 share only when it is asked for.
    cells << row.total().toVariant();
    if (withShare)
        cells << over90Text(row);
    return cells;
}

} // namespace

ReportDocument reportFor(const Query &query, const QVector<Row> &rows, bool withShare)
{
    ReportDocument doc;
    doc.title =
        tr("Portfolio aging as of %1 by %2").arg(query.asOf.toString(Qt::ISODate), groupingWord(query.by));
    doc.columnTitles << groupingTitle(query.by) << tr("Open lines");
    for (const QString &title : bucketTitles())
        doc.columnTitles << title;
    doc.columnTitles << tr("Total");
    if (withShare)
        doc.columnTitles << tr("Over 90");
    // Columns 2 to 7, the five buckets and the total, are marked as amounts; the over-90 share in
    // column 8 is text.
    for (int c = 2; c < 2 + bucketCount + 1; ++c)
        doc.amountColumns << c;
    for (const Row &row : rows)
        doc.rows << cellsOf(row, groupText(row.group), withShare);
    doc.totalRow = cellsOf(totalOf(rows), tr("Total"), withShare);
    // The collector label is set only for a collector drill-down.
    if (query.collector)
        doc.labels.insert(QStringLiteral("lblColID"), groupText(*query.collector));
    return doc;
}

QStringList csvLines(const Query &query, const QVector<Row> &rows)
{
    ReportDocument doc = reportFor(query, rows, false);
    // The totals join the data as the last row and the separate total row is emptied; the CSV has
    // no over-90 column.
    doc.rows << doc.totalRow;
    doc.totalRow.clear();
    return ReportOutput::csvLines(doc);
}

ReportChart chartFor(const Query &query, const QVector<Row> &rows, int maxGroups)
{
    static const quint32 colours[bucketCount] = {0x4E9A06, 0xC4A000, 0xF57900, 0xCC0000, 0x7A0A0A};
    ReportChart chart;
    chart.title = tr("Open amounts by age");
    chart.bars = ReportChart::Bars::Stacked;

    QVector<int> shown;
    for (int i = 0; i < rows.size(); ++i) {
        // A group whose total is zero gets no bar.
        if (!rows.at(i).total().isZero())
            shown << i;
    }
    const qsizetype withAmounts = shown.size();
    // When maxGroups is above zero and there are more groups than that, the largest totals are
    // kept, and the stable sort keeps group order among ties. For example, with 12 accounts and
    // maxGroups 5, the note names 5 of 12 accounts and their share of the open amount of all rows.
    if (maxGroups > 0 && shown.size() > maxGroups) {
        std::stable_sort(shown.begin(), shown.end(),
                         [&rows](int a, int b) { return rows.at(a).total() > rows.at(b).total(); });
        shown.resize(maxGroups);
        Money inChart;
        for (int i : std::as_const(shown))
            inChart += rows.at(i).total();
        chart.note = tr("The %1 largest of %2 %3 by total, with %4 of the open amount.")
                         .arg(maxGroups)
                         .arg(QLocale().toString(qlonglong(withAmounts)))
                         .arg(groupingPlural(query.by))
                         .arg(permilleText(permilleOf(inChart, totalOf(rows).total())));
    }
    // The categories and every series follow the same shown order, so bar i of each series belongs
    // to the same group.
    for (int i : std::as_const(shown))
        chart.categories << groupText(rows.at(i).group);
    for (int b = 0; b < bucketCount; ++b) {
        ReportChart::Series series;
        series.name = bucketTitles()[std::size_t(b)];
        // There is one colour per bucket, in bucket order.
        series.rgb = colours[b];
        for (int i : std::as_const(shown))
            series.values << rows.at(i).buckets[std::size_t(b)];
        chart.series << series;
    }
    return chart;
}

} // namespace PortfolioAging
} // namespace torvale
