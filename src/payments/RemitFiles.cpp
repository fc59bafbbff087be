#include "payments/RemitFiles.h"

#include "core/TextFile.h"
#include "payments/PaymentCodes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace torvale::RemitFiles {

namespace {

const QString kXs = QString(49, QLatin1Char('X'));

QString amountField(Money amount)
{
    return amountToCents(amount);
}

// The numeric value of the leading whole number of a text (blanks, a sign,
// digits), 0 when there is none.
qint64 leadingWholeNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    qint64 value = 0;
    for (; i < text.size() && text.at(i).isDigit() && value < Money::maxCents; ++i)
        value = value * 10 + text.at(i).digitValue();
    return negative ? -value : value;
}

// The locale's currency form with two decimals, as Money writes it, with the
// pattern around the number worked out once for a whole report.
class CurrencyFormat
{
public:
    explicit CurrencyFormat(const QLocale &locale) : m_locale(locale)
    {
        split(Money::fromCents(100).toCurrencyString(locale), m_positive);
        split(Money::fromCents(-100).toCurrencyString(locale), m_negative);
    }
    QString format(qint64 cents) const
    {
        const quint64 magnitude = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
        const QString number = m_locale.toString(qulonglong(magnitude / 100)) + m_locale.decimalPoint() +
                               QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
        const Parts &p = cents < 0 ? m_negative : m_positive;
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
        const qsizetype at = text.lastIndexOf(one);
        if (at < 0)
            return;
        parts.found = true;
        parts.before = text.left(at);
        parts.after = text.mid(at + one.size());
    }

    QLocale m_locale;
    Parts m_positive, m_negative;
};

QString plainDollars(qint64 cents)
{
    // A blank for the sign, then the number without trailing zeros.
    const Money amount = Money::fromCents(cents < 0 ? -cents : cents);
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
    return QStringLiteral("C 000   ") + row.airline + row.origin + row.airBill + QLatin1Char('X') +
           amountField(row.payment) + kXs;
}

DetailFields readDetailRecord(const QString &record)
{
    DetailFields f;
    f.airBill = record.mid(14, 8);
    f.amountField = record.mid(23, amountFieldLength);
    f.cents = leadingWholeNumber(f.amountField);
    return f;
}

QString headerRecord(const QDate &today, qint64 totalCents)
{
    return QStringLiteral("B ") + dayOfYearCode(today) + QStringLiteral("055000   00000000") +
           QLatin1Char(' ') + QString::number(totalCents).leftJustified(amountFieldLength, QLatin1Char(' ')) +
           kXs;
}

namespace {

QString checkDetails(const QVector<RemitRow> &rows, const QStringList &details)
{
    QStringList badAirBills;
    qint64 total = 0;
    for (qsizetype i = 0; i < details.size(); ++i) {
        const QString &record = details.at(i);
        if (record.size() != recordLength)
            badAirBills.append(rows.at(i).airBill.isEmpty() ? QStringLiteral("(empty)") : rows.at(i).airBill);
        total += readDetailRecord(record).cents;
    }
    QStringList problems;
    if (!badAirBills.isEmpty())
        problems.append(
            QStringLiteral("These air bills do not make %1-character records (Airline and Origin "
                           "need 3 characters, AirBill 8, the amount at most 99,999,999 cents): %2.")
                .arg(recordLength)
                .arg(badAirBills.join(QStringLiteral(", "))));
    const QString totalField = QString::number(total);
    if (totalField.size() > amountFieldLength)
        problems.append(QStringLiteral("The batch total of %1 cents does not fit the header's %2 characters.")
                            .arg(totalField)
                            .arg(amountFieldLength));
    if (problems.isEmpty())
        return QString();
    return QStringLiteral("%1 was not written.\n").arg(doneFileName()) + problems.join(QLatin1Char('\n'));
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
    if (userLocale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return userLocale;
}

RemitReport buildReport(const QStringList &detailRecords, const QDate &today, const QLocale &locale)
{
    RemitReport r;
    const QString rule(recordLength, QLatin1Char('-'));
    r.report << QStringLiteral("Remit Report") << QString() << today.toString(QStringLiteral("MM-dd-yyyy"))
             << QString() << QStringLiteral("AIRBILL    PAYMENT") << rule;
    const CurrencyFormat currency(reportLocale(locale));
    for (const QString &record : detailRecords) {
        const DetailFields f = readDetailRecord(record);
        r.totalCents += f.cents;
        r.report << f.airBill + QLatin1Char(' ') +
                        currency.format(f.cents).rightJustified(10, QLatin1Char(' '));
    }
    r.report << rule << QString(22, QLatin1Char(' ')) + plainDollars(r.totalCents) + QLatin1Char(' ');
    r.header << headerRecord(today, r.totalCents);
    r.done << r.header << detailRecords;
    r.message = r.totalCents == 0 ? QStringLiteral("NO Payments")
                                  : QStringLiteral(" Total: ") + plainDollars(r.totalCents);
    return r;
}

QStringList undoLines(const QVector<RemitRow> &rows)
{
    QStringList lines;
    for (const RemitRow &row : rows) {
        lines << row.account << row.invoice << row.airline << row.origin << row.destination << row.airBill
              << row.payment.toPlainString() << QString();
    }
    return lines;
}

QString archiveTableName(const QDateTime &moment, const QString &dataPathLine)
{
    const QString stamp =
        batchDate(moment.date()) + QLatin1Char('-') + moment.time().toString(QStringLiteral("HH:mm"));
    return stamp.trimmed() + dataPathLine.trimmed();
}

WriteOutcome writeRemitFiles(const QString &folder, const QVector<RemitRow> &rows, const QDate &today,
                             const QLocale &locale)
{
    WriteOutcome outcome;
    const QStringList details = detailRecords(rows);
    outcome.error = checkDetails(rows, details);
    if (!outcome.ok())
        return outcome;
    const QDir dir(folder);
    const auto write = [&](const QString &name, const QStringList &lines) {
        QString error;
        if (TextFile::writeText(dir.filePath(name), lines, &error))
            return true;
        outcome.error =
            QStringLiteral("%1 was not written; the files written before it stay as they are.\n%2")
                .arg(name, error);
        return false;
    };
    if (!write(goFileName(), details))
        return outcome;

    // The header and the report are built from the records as they are read
    // back from GO.DAT, field by field.
    const TextFile::LinesResult written = TextFile::readLines(dir.filePath(goFileName()));
    if (!written.ok() || written.lines != details) {
        outcome.error =
            QStringLiteral("%1 could not be read back: %2")
                .arg(goFileName(),
                     written.error.isEmpty() ? QStringLiteral("the file is not as written") : written.error);
        return outcome;
    }
    const RemitReport report = buildReport(written.lines, today, locale);
    if (write(headerFileName(), report.header) && write(doneFileName(), report.done) &&
        write(reportFileName(), report.report))
        outcome.message = report.message;
    return outcome;
}

bool appendLines(const QString &path, const QStringList &lines, QString *error)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes.append(TextFile::encodeCp1252(line));
        bytes.append("\r\n");
    }
    const bool existed = QFileInfo::exists(path);
    QFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        reason = file.errorString();
    } else if (::fsync(file.handle()) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    file.close();
    if (reason.isEmpty() && !existed) {
        // A new file's name is on the disk once its folder is.
        const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0 || ::fsync(fd) != 0)
            reason = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
    }
    if (reason.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("Cannot append to %1: %2").arg(QDir::toNativeSeparators(path), reason);
    return false;
}

} // namespace torvale::RemitFiles
