/*
 * Holds the aging rules that need no database. These are the five age buckets and the way an age
 * in days is placed in them, using the same exclusive bounds the run's SQL uses. The file also
 * builds the texts for bucket totals and for lines left out of every bucket. It names the work
 * tables each side of a run drops, and gives the grid's titles and widths. Finally it turns a
 * fetched invoice or container line into tab-separated grid text.
 */
#include "aging/AgingRules.h"

#include "core/values/ValueText.h"

namespace torvale {
namespace AgingRules {

namespace {

QString cell(const QVariantList &values, int index)
{
    // An index past the end of the values gives an empty cell rather than an error.
    return index < values.size() ? fieldText(values.at(index)) : QString();
}

QString row(const QStringList &cells)
{
    // Each cell is followed by a tab, the last one included: {"a","b"} becomes "a\tb\t".
    return cells.join(QLatin1Char('\t')) + QLatin1Char('\t');
}

} // namespace

const std::array<AgingBucket, bucketCount> &buckets()
{
    // Built once, on the first call, and shared by every later caller.
    static const std::array<AgingBucket, bucketCount> all = [] {
        // The bounds overlap by one because both are exclusive. Age 30 falls in "0-30" (30 > 0 and
        // 30 < 31), and age 31 falls in "31-60" (31 > 30 and 31 < 61). Ages 1 to 2999 each land in
        // exactly one bucket.
        const int bounds[bucketCount][2] = {{0, 31}, {30, 61}, {60, 91}, {90, 121}, {120, 3000}};
        const char *const titles[bucketCount] = {"0-30", "31-60", "61-90", "91-120", "121 +"};
        std::array<AgingBucket, bucketCount> made;
        for (int k = 0; k < bucketCount; ++k) {
            AgingBucket &b = made[std::size_t(k)];
            b.lower = bounds[k][0];
            b.upper = bounds[k][1];
            // The table names come from the lower bound: DAYS0, DAYS30, up to DAYS120, and DAYSAC0
            // up to DAYSAC120.
            b.invoiceTable = QStringLiteral("DAYS%1").arg(b.lower);
            b.containerTable = QStringLiteral("DAYSAC%1").arg(b.lower);
            b.title = QString::fromLatin1(titles[k]);
        }
        return made;
    }();
    return all;
}

int bucketOf(std::optional<int> age, UnagedReason *reason)
{
    const auto &all = buckets();
    // The reason stays NoDate when there is no age at all.
    UnagedReason why = UnagedReason::NoDate;
    if (age) {
        for (int k = 0; k < bucketCount; ++k) {
            const AgingBucket &b = all[std::size_t(k)];
            // For age 45, bucket 0 fails (45 is not below 31) and bucket 1 matches (45 > 30 and 45
            // < 61), so 1 is returned.
            if (*age > b.lower && *age < b.upper)
                return k;
        }
        // An age that matched no bucket is either 0 or less, or 3000 and over, since every value
        // in between has a bucket.
        why = *age <= all.front().lower ? UnagedReason::BilledTodayOrLater : UnagedReason::OlderThanLastBand;
    }
    // The reason is written only when the line is in no bucket.
    if (reason)
        *reason = why;
    return -1;
}

QString bucketTotalText(Money total)
{
    return QStringLiteral("Total\n") + total.toGroupedString();
}

QString unagedText(const UnagedSummary &unaged)
{
    QStringList lines;
    // Reasons appear in enum order, and a reason with no lines gets no line.
    for (int r = 0; r < unagedReasonCount; ++r) {
        const UnagedLines &u = unaged[std::size_t(r)];
        if (u.lines == 0)
            continue;
        QString why;
        switch (UnagedReason(r)) {
        case UnagedReason::BilledTodayOrLater:
            why = QStringLiteral("billed today or later");
            break;
        case UnagedReason::OlderThanLastBand:
            // The text takes the bound from the bucket table, so it reads "3000 days or more".
            why = QStringLiteral("older than the last band (%1 days or more)").arg(buckets().back().upper);
            break;
        case UnagedReason::NoDate:
            why = QStringLiteral("without a date");
            break;
        }
        // For example, one undated line of 12.50 reads "1 line without a date: 12.50", with the
        // amount formatted by Money.
        lines << QStringLiteral("%1 %2 %3: %4")
                     .arg(u.lines)
                     .arg(u.lines == 1 ? QStringLiteral("line") : QStringLiteral("lines"), why,
                          u.amount.toGroupedString());
    }
    if (lines.isEmpty())
        return QStringLiteral("Not aged: none");
    return QStringLiteral("Not aged:\n") + lines.join(QLatin1Char('\n'));
}

QStringList invoiceWorkTables()
{
    return {QStringLiteral("AgeInvoice"), QStringLiteral("AgePaid"), QStringLiteral("AgeMatched"),
            QStringLiteral("AGED"),       QStringLiteral("DAYS0"),   QStringLiteral("DAYS30"),
            QStringLiteral("DAYS60"),     QStringLiteral("DAYS90"),  QStringLiteral("DAYS120")};
}

QStringList containerWorkTables()
{
    return {QStringLiteral("AgeACInvoice"), QStringLiteral("AgeACPaid"), QStringLiteral("AgeACMatched"),
            QStringLiteral("AGEDAC"),       QStringLiteral("DaysAC0"),   QStringLiteral("DaysAC30"),
            QStringLiteral("DaysAC60"),     QStringLiteral("DaysAC90"),  QStringLiteral("DaysAC120")};
}

QStringList agedNeverMade()
{
    return {QStringLiteral("AGED"), QStringLiteral("AgeACPaid"), QStringLiteral("AgeACMatched"),
            QStringLiteral("AGEDAC")};
}

QStringList columnTitles()
{
    return {QStringLiteral("INV"), QStringLiteral("INV  DATE"), QStringLiteral("A/B  NUMBER"),
            QStringLiteral("DST"), QStringLiteral("A/B  DATE"), QStringLiteral("REF  NUM"),
            QStringLiteral("C"),   QStringLiteral("AC"),        QStringLiteral("CHARGE"),
            QStringLiteral("PAID")};
}

const std::array<int, 10> &columnWidthsTwips()
{
    static const std::array<int, 10> widths{800, 700, 800, 1200, 600, 900, 1000, 400, 400, 800};
    return widths;
}

QString containerMark()
{
    return QStringLiteral("ACTION");
}

QString invoiceRowText(const QVariantList &v)
{
    // A blank first cell followed by ten values gives eleven cells, one per grid column 0 to 10.
    QStringList cells{QStringLiteral("      ")};
    for (int i = 0; i < 10; ++i)
        cells << cell(v, i);
    return row(cells);
}

QString containerRowText(const QVariantList &v)
{
    const QString blank = QStringLiteral(" ");
    // ItemSerialNumber, AirWaybillReferenceNumber, InvoiceDate, ActionCode, TotalCharge
    return row({containerMark(), blank, cell(v, 2), cell(v, 0), blank, cell(v, 2), cell(v, 1), blank,
                cell(v, 3), cell(v, 4), blank});
}

} // namespace AgingRules
} // namespace torvale
