/*
 * Turns the work table's rows into the bytes of GO.DAT, HEADER.TXT, Done.dat and REPORT.DAT, and
 * gives the helpers the batch close uses: undo lines, archive names and record comparison.
 * DetailRecordBytes builds each 80-character detail record straight into Windows-1252 bytes with
 * CR LF, noting as it goes which records have the wrong length, the running total read at the
 * amount position, and whether the text survives the code page. writeRemitFiles refuses the batch
 * before writing anything when those notes show a problem, writes GO.DAT, reads it back and
 * requires the same bytes. It then builds the header, Done.dat and the report only from those
 * read-back bytes. The files are written in a fixed order and stop at the first failure, so the
 * total in every file comes from the amount fields the client will read.
 */
#include "payments/RemitFiles.h"

#include "core/files/TextFile.h"
#include "payments/PaymentCodes.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace torvale::RemitFiles {

namespace {

// The 49 filler characters that close every detail and header record.
const QString kXs = QString(49, QLatin1Char('X'));

QString amountField(Money amount)
{
    return amountToCents(amount);
}

// The numeric value of the leading whole number of a text (blanks, a sign,
// digits), 0 when there is none.
qint64 leadingWholeNumber(QStringView text)
{
    // Skips leading white space, takes one optional sign, then takes digits; anything else ends
    // the number, so "12ab" gives 12 and "  -7" gives -7.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    qint64 value = 0;
    // Digits stop being taken once the value reaches Money::maxCents, so a long run of digits
    // cannot grow the value without bound.
    for (; i < text.size() && text.at(i).isDigit() && value < Money::maxCents; ++i)
        value = value * 10 + text.at(i).digitValue();
    return negative ? -value : value;
}

// The same for a field as the file holds it: plain ASCII is read as it is,
// anything else as the text it decodes to.
qint64 leadingWholeNumber(QByteArrayView field)
{
    // Any byte of 0x80 or above sends the field through the Windows-1252 decode, so it is read
    // with the same space and digit rules as the text form; pure ASCII skips the decode.
    if (std::any_of(field.begin(), field.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; }))
        return leadingWholeNumber(QStringView(TextFile::decodeCp1252(field.toByteArray())));
    // The ASCII blanks are space and tab through carriage return, the ASCII characters
    // QChar::isSpace accepts.
    const auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    qsizetype i = 0;
    while (i < field.size() && isBlank(field.at(i)))
        ++i;
    bool negative = false;
    if (i < field.size() && (field.at(i) == '-' || field.at(i) == '+'))
        negative = field.at(i++) == '-';
    qint64 value = 0;
    for (; i < field.size() && field.at(i) >= '0' && field.at(i) <= '9' && value < Money::maxCents; ++i)
        value = value * 10 + (field.at(i) - '0');
    return negative ? -value : value;
}

// The amount field of a detail record as bytes, as amountToCents writes it
// (at least 8 characters): its length.
qsizetype amountField(char (&field)[32], Money amount)
{
    // Both branches write the cents as plain decimal digits: 12300 gives "123" then "00", and
    // 11955 gives "11955". Blanks then pad the field to 8, so 11955 becomes "11955   ".
    const qint64 cents = amount.cents();
    const bool wholeDollars = cents % 100 == 0;
    char *end = std::to_chars(field, field + 24, wholeDollars ? cents / 100 : cents).ptr;
    if (wholeDollars) {
        *end++ = '0';
        *end++ = '0';
    }
    // The padding only lengthens the field. Nine or more digits stay as written, making the record
    // longer than 80, which noteRecord then reports.
    while (end - field < amountFieldLength)
        *end++ = ' ';
    return end - field;
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char b) { return static_cast<unsigned char>(b) < 0x80; });
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The locale's currency form with two decimals, as Money writes it, with the
// pattern around the number worked out once for a whole report.
class CurrencyFormat
{
public:
    explicit CurrencyFormat(const QLocale &locale) : m_locale(locale)
    {
        // The text around the number is found once for a plus and once for a minus amount, so a
        // locale that writes the minus sign as "-$" or as "($…)" is kept as the locale writes it.
        split(Money::fromCents(100).toCurrencyString(locale), m_positive);
        split(Money::fromCents(-100).toCurrencyString(locale), m_negative);
        const QString group = locale.groupSeparator();
        const QString point = locale.decimalPoint();
        // Grouping in threes from the first thousand on, with ASCII digits.
        m_plainGrouping =
            locale.toString(0ULL) == QLatin1String("0") && locale.toString(123ULL) == QLatin1String("123") &&
            locale.toString(1234ULL) == QStringLiteral("1") + group + QStringLiteral("234") &&
            locale.toString(12345ULL) == QStringLiteral("12") + group + QStringLiteral("345") &&
            locale.toString(1234567890ULL) == QStringLiteral("1") + group + QStringLiteral("234") + group +
                                                  QStringLiteral("567") + group + QStringLiteral("890");
        // The lengths are kept in characters, not bytes, so the padding below counts the same way
        // rightJustified does on the text.
        m_group = TextFile::encodeCp1252(group);
        m_groupLength = group.size();
        m_point = TextFile::encodeCp1252(point);
        m_pointLength = point.size();
        const auto piecesOf = [](const Parts &parts, Pieces &pieces) {
            pieces.found = parts.found;
            pieces.before = TextFile::encodeCp1252(parts.before);
            pieces.beforeLength = parts.before.size();
            pieces.after = TextFile::encodeCp1252(parts.after);
            pieces.afterLength = parts.after.size();
        };
        piecesOf(m_positive, m_positivePieces);
        piecesOf(m_negative, m_negativePieces);
    }
    // The amount right-aligned in 10 characters as the report file holds it:
    // the same bytes as format() right-justified and encoded, put together
    // from pieces worked out once where the locale groups whole numbers in
    // threes with ASCII digits.
    QByteArray reportField(qint64 cents) const
    {
        // The fast path needs both the plain grouping and a found pattern. If either is missing,
        // the amount goes through format() and is encoded, which gives the same bytes by
        // definition.
        const Pieces &p = cents < 0 ? m_negativePieces : m_positivePieces;
        if (!m_plainGrouping || !p.found)
            return TextFile::encodeCp1252(format(cents).rightJustified(10, QLatin1Char(' ')));
        // Subtracting in unsigned arithmetic gives the magnitude even for the most negative
        // qint64, where negating the signed value would overflow.
        const quint64 magnitude = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
        char digits[24];
        const qsizetype count = std::to_chars(digits, digits + sizeof digits, magnitude / 100).ptr - digits;
        // Example for 123456 cents in en_US: the whole part "1234" has count 4 and groups 1. The
        // characters are 1 ("$") + 4 + 1 + 1 + 2 + 0 = 9, so one blank leads and the field is "
        // $1,234.56".
        const qsizetype groups = (count - 1) / 3;
        const qsizetype characters =
            p.beforeLength + count + groups * m_groupLength + m_pointLength + 2 + p.afterLength;
        QByteArray field;
        field.reserve(std::max<qsizetype>(10, characters) + 8);
        // Wider amounts are not cut; they simply run past 10 characters, as rightJustified leaves
        // them.
        if (characters < 10)
            field.append(10 - characters, ' ');
        field.append(p.before);
        for (qsizetype i = 0; i < count; ++i) {
            // A separator goes before each digit that starts a group of three counted from the
            // right, so count 7 puts separators before positions 1 and 4: "1,234,567".
            if (i > 0 && (count - i) % 3 == 0)
                field.append(m_group);
            field.append(digits[i]);
        }
        field.append(m_point);
        field.append(char('0' + magnitude % 100 / 10));
        field.append(char('0' + magnitude % 10));
        field.append(p.after);
        return field;
    }

    QString format(qint64 cents) const
    {
        const quint64 magnitude = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
        // The whole part is grouped by the locale and the cents always have two digits, so 5 cents
        // becomes "0.05" in en_US.
        const QString number = m_locale.toString(qulonglong(magnitude / 100)) + m_locale.decimalPoint() +
                               QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
        const Parts &p = cents < 0 ? m_negative : m_positive;
        // Without a pattern found around the one-unit sample, Money's own currency text is used as
        // it is.
        if (!p.found)
            return Money::fromCents(cents).toCurrencyString(m_locale);
        return p.before + number + p.after;
    }

private:
    struct Parts
    {
        bool found = false;
        QString before, after;
    };
    void split(const QString &text, Parts &parts)
    {
        // The one unit's number in the text ("1.00" in "$1.00").
        const QString one = m_locale.toString(1) + m_locale.decimalPoint() + QStringLiteral("00");
        // lastIndexOf finds the number even when the currency text also holds a "1" in its prefix.
        // Text before the match is the prefix and text after it the suffix.
        const qsizetype at = text.lastIndexOf(one);
        if (at < 0)
            return;
        parts.found = true;
        parts.before = text.left(at);
        parts.after = text.mid(at + one.size());
    }

    // The parts as the file holds them, with their lengths in characters.
    struct Pieces
    {
        bool found = false;
        QByteArray before, after;
        qsizetype beforeLength = 0, afterLength = 0;
    };

    QLocale m_locale;
    Parts m_positive, m_negative;
    bool m_plainGrouping = false;
    QByteArray m_group, m_point;
    qsizetype m_groupLength = 0, m_pointLength = 0;
    Pieces m_positivePieces, m_negativePieces;
};

QString plainDollars(qint64 cents)
{
    // A blank for the sign, then the number without trailing zeros.
    const Money amount = Money::fromCents(cents < 0 ? -cents : cents);
    // The sign position is always one character, a blank or "-", so positive and negative totals
    // line up in the report's last line.
    return (cents < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + amount.toPlainString();
}

} // namespace

QString goFileName()
{
    return QStringLiteral("GO.DAT");
}
QString headerFileName()
{
    return QStringLiteral("HEADER.TXT");
}
QString doneFileName()
{
    return QStringLiteral("Done.dat");
}
QString reportFileName()
{
    return QStringLiteral("REPORT.DAT");
}

QString batchDate(const QDate &date)
{
    return date.toString(QStringLiteral("MMddyy"));
}

QString undoFileName(const QDate &batchDay)
{
    return batchDate(batchDay) + QStringLiteral(".bak");
}

QString detailRecord(const RemitRow &row)
{
    // The fixed parts place the air bill at index 14 and the amount at index 23 when airline and
    // origin are 3 characters and the air bill 8. For example "C 000   " + "AAL" + "JFK" + 8
    // air-bill characters + "X" + "11955   " + 49 "X" makes 80.
    return QStringLiteral("C 000   ") + row.airline + row.origin + row.airBill + QLatin1Char('X') +
           amountField(row.payment) + kXs;
}

DetailFields readDetailRecord(const QString &record)
{
    DetailFields f;
    // Reads by position even from a record of the wrong length; mid gives a shorter or empty text
    // there, and an empty amount field reads as 0.
    f.airBill = record.mid(14, 8);
    f.amountField = record.mid(23, amountFieldLength);
    f.cents = leadingWholeNumber(f.amountField);
    return f;
}

QString headerRecord(const QDate &today, qint64 totalCents)
{
    // leftJustified pads the total to 8 but never cuts it, so a total of nine or more digits would
    // lengthen the header; refusal stops such a batch first.
    return QStringLiteral("B ") + dayOfYearCode(today) + QStringLiteral("055000   00000000") +
           QLatin1Char(' ') + QString::number(totalCents).leftJustified(amountFieldLength, QLatin1Char(' ')) +
           kXs;
}

namespace {

QString airBillName(const QString &airBill)
{
    return airBill.isEmpty() ? QStringLiteral("(empty)") : airBill;
}

// The refusal of records that are not 80 characters (named by their air
// bills) or of a total that does not fit the header: empty when neither.
QString refusal(const QStringList &badAirBills, qint64 total)
{
    // Both problems can be reported together, one line each, after a line saying Done.dat was not
    // written.
    QStringList problems;
    if (!badAirBills.isEmpty())
        problems.append(
            QStringLiteral("These air bills do not make %1-character records (Airline and Origin "
                           "need 3 characters, AirBill 8, the amount at most 99,999,999 cents): %2.")
                .arg(recordLength)
                .arg(badAirBills.join(QStringLiteral(", "))));
    const QString totalField = QString::number(total);
    // The total is measured as printed, so -1234567 (8 characters) fits while 123456789 does not.
    if (totalField.size() > amountFieldLength)
        problems.append(QStringLiteral("The batch total of %1 cents does not fit the header's %2 characters.")
                            .arg(totalField)
                            .arg(amountFieldLength));
    if (problems.isEmpty())
        return QString();
    return QStringLiteral("%1 was not written.\n").arg(doneFileName()) + problems.join(QLatin1Char('\n'));
}

// details and rows are matched by index; the caller builds details from rows one for one.
QString checkDetails(const QVector<RemitRow> &rows, const QStringList &details)
{
    QStringList badAirBills;
    qint64 total = 0;
    for (qsizetype i = 0; i < details.size(); ++i) {
        const QString &record = details.at(i);
        if (record.size() != recordLength)
            badAirBills.append(airBillName(rows.at(i).airBill));
        // The total adds the value read at the amount position, not the row's payment, so it
        // matches what buildReport and the header would add up, even for records of the wrong
        // length.
        total += readDetailRecord(record).cents;
    }
    return refusal(badAirBills, total);
}

// The report's lines 1 to 6.
QStringList reportHead(const QDate &today)
{
    return {QStringLiteral("Remit Report"),
            QString(),
            today.toString(QStringLiteral("MM-dd-yyyy")),
            QString(),
            QStringLiteral("AIRBILL    PAYMENT"),
            QString(recordLength, QLatin1Char('-'))};
}

// The amount of a report line: the currency form right-aligned in 10.
QString reportAmount(const CurrencyFormat &currency, qint64 cents)
{
    return currency.format(cents).rightJustified(10, QLatin1Char(' '));
}

// The report's last two lines.
QStringList reportFoot(qint64 totalCents)
{
    // The dashes are as wide as a record. The total line starts after 22 blanks and ends with one
    // blank.
    return {QString(recordLength, QLatin1Char('-')),
            QString(22, QLatin1Char(' ')) + plainDollars(totalCents) + QLatin1Char(' ')};
}

QString totalMessage(qint64 totalCents)
{
    // A batch whose payments cancel out to zero also reads "NO Payments", since only the total is
    // tested.
    return totalCents == 0 ? QStringLiteral("NO Payments")
                           : QStringLiteral(" Total: ") + plainDollars(totalCents);
}

QStringList detailRecords(const QVector<RemitRow> &rows)
{
    QStringList details;
    details.reserve(rows.size());
    for (const RemitRow &row : rows)
        details.append(detailRecord(row));
    return details;
}

} // namespace

QString checkRecords(const QVector<RemitRow> &rows)
{
    return checkDetails(rows, detailRecords(rows));
}

QLocale reportLocale(const QLocale &userLocale)
{
    // The C locale has no currency sign of its own, so it gives way to en_US; any other user
    // locale is kept.
    if (userLocale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return userLocale;
}

RemitReport buildReport(const QStringList &detailRecords, const QDate &today, const QLocale &locale)
{
    RemitReport r;
    r.report << reportHead(today);
    const CurrencyFormat currency(reportLocale(locale));
    for (const QString &record : detailRecords) {
        const DetailFields f = readDetailRecord(record);
        // The total and each report line both come from the record's amount field as read back, so
        // the report, header and Done.dat agree on every amount.
        r.totalCents += f.cents;
        r.report << f.airBill + QLatin1Char(' ') + reportAmount(currency, f.cents);
    }
    r.report << reportFoot(r.totalCents);
    r.header << headerRecord(today, r.totalCents);
    // Done.dat is the header record followed by the detail records in their given order.
    r.done << r.header << detailRecords;
    r.message = totalMessage(r.totalCents);
    return r;
}

QByteArray doneDetailRecords(const QByteArray &doneFile)
{
    // Everything after the first CR LF, which is the header record's end; a file with no CR LF has
    // no detail records and gives an empty result.
    const qsizetype end = doneFile.indexOf("\r\n");
    return end < 0 ? QByteArray() : doneFile.mid(end + 2);
}

bool sameRecords(const QByteArray &a, const QByteArray &b)
{
    // Differing lengths cannot hold the same records, so the split and sort are skipped.
    if (a.size() != b.size())
        return false;
    // Splitting on LF alone leaves each CR on its record, and both sides are split the same way,
    // so the comparison still works.
    QList<QByteArray> left = a.split('\n');
    QList<QByteArray> right = b.split('\n');
    // Sorting both lists then comparing them whole makes the order irrelevant but still counts
    // duplicates: two copies of a record on one side and one on the other do not match.
    std::sort(left.begin(), left.end());
    std::sort(right.begin(), right.end());
    return left == right;
}

QStringList undoLines(const QVector<RemitRow> &rows)
{
    QStringList lines;
    for (const RemitRow &row : rows) {
        // Eight lines per row: the seven values in table order, then the empty separator line.
        lines << row.account << row.invoice << row.airline << row.origin << row.destination << row.airBill
              << row.payment.toPlainString() << QString();
    }
    return lines;
}

QString archiveTableName(const QDateTime &moment, const QString &dataPathLine)
{
    // The date and the minute of the moment make the stamp, so two closes in the same minute give
    // the same name; archiveNameProblem and closeBatch check for that clash.
    const QString stamp =
        batchDate(moment.date()) + QLatin1Char('-') + moment.time().toString(QStringLiteral("HH:mm"));
    return stamp.trimmed() + dataPathLine.trimmed();
}

void DetailRecordBytes::reserve(qsizetype rows)
{
    // Reserves room for each row as a full 80-byte record plus CR LF; a longer record only makes
    // the buffer grow.
    m_bytes.reserve(rows * (recordLength + 2));
}

void DetailRecordBytes::noteRecord(qsizetype length, qint64 centsAtAmountField, const QString &airBill)
{
    ++m_count;
    // Only records of the wrong length are named, and each is named by its air bill, or "(empty)"
    // when it has none.
    if (length != recordLength)
        m_badAirBills.append(airBillName(airBill));
    m_total += centsAtAmountField;
}

void DetailRecordBytes::appendAscii(QByteArrayView airline, QByteArrayView origin, QByteArrayView airBill,
                                    Money payment, const QString &airBillText)
{
    char amount[32];
    const qsizetype amountLength = amountField(amount, payment);
    const qsizetype start = m_bytes.size();
    // The buffer grows by exactly the record's own length, which differs from 80 when a field has
    // an unexpected width, so the bytes are written in place without extra copies.
    m_bytes.resize(start + 8 + airline.size() + origin.size() + airBill.size() + 1 + amountLength + 49);
    char *out = m_bytes.data() + start;
    const auto put = [&out](QByteArrayView bytes) {
        std::memcpy(out, bytes.data(), size_t(bytes.size()));
        out += bytes.size();
    };
    put("C 000   ");
    put(airline);
    put(origin);
    put(airBill);
    *out++ = 'X';
    put(QByteArrayView(amount, amountLength));
    // The filler fills the last 49 bytes the resize made, so no byte of the record is left unset.
    std::memset(out, 'X', 49);
    const QByteArrayView record = QByteArrayView(m_bytes).sliced(start);
    // ASCII comes back from the file as it went in, unless a line end splits the record.
    if (record.contains('\r') || record.contains('\n'))
        m_survives = false;
    const qsizetype length = record.size();
    // The amount is read at index 23 whatever the record's length, clipped to what the record
    // holds; a record too short to reach it counts as 0.
    const qint64 cents =
        length > 23
            ? leadingWholeNumber(record.sliced(23, std::min<qsizetype>(amountFieldLength, length - 23)))
            : 0;
    // The air bill's text is only built for a record of the wrong length, the only case where it
    // is named; with no text given, the ASCII bytes are read as Latin-1.
    noteRecord(length, cents,
               length == recordLength ? QString()
                                      : (airBillText.isNull() ? QString::fromLatin1(airBill) : airBillText));
    // The line end is appended after the record is measured, so the length checked is the record
    // alone.
    m_bytes.append("\r\n", 2);
}

void DetailRecordBytes::append(const RemitRow &row)
{
    // Values that are all ASCII encode to the same single bytes in Windows-1252, so they take the
    // byte path without building the text.
    if (isAscii(row.airline) && isAscii(row.origin) && isAscii(row.airBill)) {
        appendAscii(row.airline.toLatin1(), row.origin.toLatin1(), row.airBill.toLatin1(), row.payment,
                    row.airBill);
        return;
    }
    const QString record = detailRecord(row);
    const QByteArray encoded = TextFile::encodeCp1252(record);
    // A character Windows-1252 lacks does not decode back to itself. The record is still stored,
    // but survivesTheFile turns false and writeRemitFiles refuses it after writing GO.DAT.
    if (TextFile::decodeCp1252(encoded) != record || record.contains(QLatin1Char('\r')) ||
        record.contains(QLatin1Char('\n')))
        m_survives = false;
    m_bytes.append(encoded);
    m_bytes.append("\r\n", 2);
    // The length checked is the record's length in characters; when the text survives, each
    // character is one byte in the file.
    noteRecord(record.size(), readDetailRecord(record).cents, row.airBill);
}

void DetailRecordBytes::append(QByteArrayView airline, QByteArrayView origin, QByteArrayView airBill,
                               Money payment)
{
    // ASCII bytes in UTF-8 are the same bytes in Windows-1252, so database text that is all ASCII
    // goes to the byte path without decoding.
    if (isAscii(airline) && isAscii(origin) && isAscii(airBill)) {
        appendAscii(airline, origin, airBill, payment, QString());
        return;
    }
    RemitRow row;
    row.airline = QString::fromUtf8(airline);
    row.origin = QString::fromUtf8(origin);
    row.airBill = QString::fromUtf8(airBill);
    row.payment = payment;
    append(row);
}

QString DetailRecordBytes::problem() const
{
    return refusal(m_badAirBills, m_total);
}

WriteOutcome writeRemitFiles(const QString &folder, const QVector<RemitRow> &rows, const QDate &today,
                             const QLocale &locale)
{
    DetailRecordBytes records;
    records.reserve(rows.size());
    // Each row gets exactly one record, in the order the rows are given.
    for (const RemitRow &row : rows)
        records.append(row);
    return writeRemitFiles(folder, records, today, locale);
}

WriteOutcome writeRemitFiles(const QString &folder, const DetailRecordBytes &records, const QDate &today,
                             const QLocale &locale)
{
    WriteOutcome outcome;
    // A refusal returns before any file is touched, so a batch with a bad record leaves all four
    // files as they were.
    outcome.error = records.problem();
    if (!outcome.ok())
        return outcome;
    const QDir dir(folder);
    // Each failure names its file and overwrites any earlier error, and returning false lets the
    // calls below stop at the first failed file.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QString error;
        if (TextFile::writeBytes(dir.filePath(name), bytes, &error))
            return true;
        outcome.error =
            QStringLiteral("%1 was not written; the files written before it stay as they are.\n%2")
                .arg(name, error);
        return false;
    };
    if (!write(goFileName(), records.bytes()))
        return outcome;

    // The header and the report are built from the records as they are read
    // back from GO.DAT, field by field.
    const QString goPath = dir.filePath(goFileName());
    QFile goFile(goPath);
    QByteArray written;
    QString readError;
    // A file that cannot be opened but does not exist gives no read error here; the check below
    // still fails, and the message becomes "the file is not as written".
    if (!goFile.open(QIODevice::ReadOnly)) {
        if (goFile.exists())
            readError = QStringLiteral("Cannot read %1: %2")
                            .arg(QDir::toNativeSeparators(goPath), goFile.errorString());
    } else {
        written = goFile.readAll();
        if (goFile.error() != QFileDevice::NoError)
            readError = QStringLiteral("Cannot read %1: %2")
                            .arg(QDir::toNativeSeparators(goPath), goFile.errorString());
    }
    // The read-back must match the built bytes exactly and every record must have survived the
    // code page; otherwise no header, Done.dat or report is written after GO.DAT.
    if (!goFile.isOpen() || !readError.isEmpty() || !records.survivesTheFile() ||
        written != records.bytes()) {
        outcome.error =
            QStringLiteral("%1 could not be read back: %2")
                .arg(goFileName(),
                     readError.isEmpty() ? QStringLiteral("the file is not as written") : readError);
        return outcome;
    }
    goFile.close();

    // Every record is 80 characters of one byte each and its line end.
    const qsizetype stride = recordLength + 2;
    const CurrencyFormat currency(reportLocale(locale));
    QByteArray report;
    report.reserve(200 + records.count() * 24);
    const auto appendLine = [&report](const QString &line) {
        report.append(TextFile::encodeCp1252(line));
        report.append("\r\n", 2);
    };
    for (const QString &line : reportHead(today))
        appendLine(line);
    qint64 total = 0;
    // Only whole 82-byte strides are read. Because the read-back matched and every record was 80
    // characters, this takes each record once, and a trailing partial stride could not occur.
    for (qsizetype at = 0; at + stride <= written.size(); at += stride) {
        const QByteArrayView record = QByteArrayView(written).sliced(at, recordLength);
        const qint64 cents = leadingWholeNumber(record.sliced(23, amountFieldLength));
        total += cents;
        // The report line is the air bill's bytes, one blank and the 10-character amount, copied
        // straight from GO.DAT without decoding.
        report.append(record.sliced(14, 8));
        report.append(' ');
        report.append(currency.reportField(cents));
        report.append("\r\n", 2);
    }
    for (const QString &line : reportFoot(total))
        appendLine(line);
    const QByteArray header = TextFile::encodeCp1252(headerRecord(today, total)) + "\r\n";
    // The header comes first, then Done.dat (the header followed by GO.DAT's bytes), then the
    // report. A failure stops the chain, and the total message is set only when all three were
    // written.
    if (write(headerFileName(), header) && write(doneFileName(), header + written) &&
        write(reportFileName(), report))
        outcome.message = totalMessage(total);
    return outcome;
}

} // namespace torvale::RemitFiles
