#include "payments/RemitFiles.h"

#include "core/TextFile.h"
#include "payments/PaymentCodes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace torvale::RemitFiles {

namespace {

const QString kXs = QString(49, QLatin1Char('X'));

QString amountField(Money amount)
{
    // Every amount the program holds converts; the fallback only keeps the
    // record's shape should that ever change.
    return amountToCents(amount.toDecimalString()).value_or(QStringLiteral("000     "));
}

// The numeric value of the leading whole number of a text, 0 when there is none.
qint64 leadingWholeNumber(const QString &text)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*([-+]?\\d+)"));
    const QRegularExpressionMatch m = leading.match(text);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

QString plainDollars(qint64 cents)
{
    // A blank for the sign, then the number without trailing zeros.
    const Money amount = Money::fromCents(cents < 0 ? -cents : cents);
    return (cents < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + amount.toPlainString();
}

} // namespace

QString goFileName() { return QStringLiteral("GO.DAT"); }
QString headerFileName() { return QStringLiteral("HEADER.TXT"); }
QString doneFileName() { return QStringLiteral("Done.dat"); }
QString reportFileName() { return QStringLiteral("REPORT.DAT"); }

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

QString checkRecords(const QVector<RemitRow> &rows)
{
    QStringList badAirBills;
    qint64 total = 0;
    for (const RemitRow &row : rows) {
        const QString record = detailRecord(row);
        if (record.size() != recordLength)
            badAirBills.append(row.airBill.isEmpty() ? QStringLiteral("(empty)") : row.airBill);
        total += readDetailRecord(record).cents;
    }
    QStringList problems;
    if (!badAirBills.isEmpty())
        problems.append(QStringLiteral("These air bills do not make %1-character records (Airline and Origin "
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
    const QLocale currency = reportLocale(locale);
    for (const QString &record : detailRecords) {
        const DetailFields f = readDetailRecord(record);
        r.totalCents += f.cents;
        r.report << f.airBill + QLatin1Char(' ') +
                        Money::fromCents(f.cents).toCurrencyString(currency).rightJustified(10, QLatin1Char(' '));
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
    const QString stamp = batchDate(moment.date()) + QLatin1Char('-') + moment.time().toString(QStringLiteral("HH:mm"));
    return stamp.trimmed() + dataPathLine.trimmed();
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
