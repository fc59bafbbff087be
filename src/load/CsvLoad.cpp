/*
 * Loads one delimited text file into one of six fixed tables inside a single transaction, and
 * commits only when no problem was recorded. loadFile runs a FileLoad over the caller's Result.
 * run reads and hashes the whole file, maps the header to table columns, checks LoadLog for the
 * same hash, then converts each row field by field and inserts it at once or adds it to a batch
 * for copyRows. Every problem goes into Result::problems; the allProblems option decides whether
 * checking goes on after the first. A LoadLog row and an audit entry go into the same transaction,
 * which lets a later load of the same bytes be caught unless the again option is set.
 */
#include "load/CsvLoad.h"

#include "accounts/AccountMaintenanceRules.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Schema.h"
#include "core/db/SchemaAudit.h"
#include "core/platform/Clock.h"
#include "core/values/DateEntry.h"
#include "core/values/Money.h"
#include "core/values/TextHelpers.h"
#include "load/CsvReader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace torvale {
namespace CsvLoad {

namespace {

namespace Rules = AccountMaintenanceRules;

// The only tables a file may load. loadableTable matches names against this list without regard to
// case and returns the spelling used here.
const char *const kTables[] = {"Invoice",         "Paid",    "ContainerInvoice",
                               "AdjustmentTable", "Account", "GreenBook"};

// Rows between two progress reports.
constexpr qint64 kProgressEvery = 50000;

// A column of the table the file writes, and where its value comes from.
struct Target
{
    // A copy of the schema's column definition, so later steps need not look the column up again.
    ColumnDef column;
    int field = -1; // the file's field, or -1 for a column only the rules fill
};

// Only ASCII 0 to 9 count. Empty text is false, so a bare sign or an empty body fails.
bool allDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// One leading sign is skipped for the digit check, but the whole trimmed text, sign included, is
// parsed. This refuses "1.0", "1e3" and "1 2". toLongLong also fails on values beyond the 64-bit
// range, so those are refused too. For example, "-7" becomes -7. The reason quotes the untrimmed
// text.
std::optional<QString> toWholeNumber(const QString &text, QVariant *out)
{
    QStringView digits = QStringView(text).trimmed();
    QStringView body = digits;
    if (!body.isEmpty() && (body.front() == QLatin1Char('-') || body.front() == QLatin1Char('+')))
        body = body.mid(1);
    bool ok = allDigits(body);
    qlonglong value = 0;
    if (ok)
        value = digits.toLongLong(&ok);
    if (!ok)
        return QStringLiteral("\"%1\" is not a whole number").arg(text);
    *out = value;
    return std::nullopt;
}

// The shape allows an optional sign, plain digits or digits grouped by commas in threes, then an
// optional decimal part. For example, "1,234.50" and "-12." pass the shape, while "12,34" fails.
// Money::parse with the C locale then makes the final decision.
std::optional<QString> toAmount(const QString &text, QVariant *out)
{
    static const QRegularExpression shape(
        QStringLiteral("^[+-]?(?:\\d+|\\d{1,3}(?:,\\d{3})+)?(?:\\.\\d*)?$"));
    const QString trimmed = text.trimmed();
    std::optional<Money> money;
    if (shape.match(trimmed).hasMatch())
        money = Money::parse(trimmed, QLocale::c());
    if (!money)
        return QStringLiteral("\"%1\" is not an amount").arg(text);
    *out = money->toVariant();
    return std::nullopt;
}

// Uses the C locale, so "." is the decimal point whatever the machine's locale is.
std::optional<QString> toNumber(const QString &text, QVariant *out)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        return QStringLiteral("\"%1\" is not a number").arg(text);
    *out = value;
    return std::nullopt;
}

// Appended to the refusal of text that matches neither date form.
QString dateForms()
{
    return QStringLiteral("write 2026-01-31 or 1/31/2026");
}

// A date as 2026-01-31 or as month/day/year; nothing with the reason otherwise.
std::optional<QString> readDate(const QString &text, QDate *date)
{
    // The ISO form has a four-digit year and one- or two-digit month and day, and QDate validity
    // rejects days such as 2026-02-30. The slash form only checks the shape; DateEntry::parseDate
    // then decides, and its failure is reported as a date that does not exist. Text of any other
    // form gets the hint from dateForms.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    static const QRegularExpression mdy(QStringLiteral("^\\d{1,2}/\\d{1,2}/(?:\\d{2}|\\d{4})$"));
    const QString trimmed = text.trimmed();
    const QRegularExpressionMatch m = iso.match(trimmed);
    if (m.hasMatch()) {
        *date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!date->isValid())
            return QStringLiteral("the date %1 does not exist").arg(trimmed);
        return std::nullopt;
    }
    if (mdy.match(trimmed).hasMatch()) {
        if (const auto d = DateEntry::parseDate(trimmed)) {
            *date = *d;
            return std::nullopt;
        }
        return QStringLiteral("the date %1 does not exist").arg(trimmed);
    }
    return QStringLiteral("\"%1\" is not a date (%2)").arg(text, dateForms());
}

std::optional<QString> toDate(const QString &text, QVariant *out)
{
    QDate date;
    if (auto reason = readDate(text, &date))
        return reason;
    *out = date;
    return std::nullopt;
}

// Splits at the first space or T. The part before it must be a date for readDate; a value without
// a time part becomes midnight. The time is tried as H:mm:ss, then H:mm, then
// DateEntry::parseTime. For example, "2026-01-31T14:05" fails H:mm:ss and gives 14:05 with H:mm.
std::optional<QString> toDateTime(const QString &text, QVariant *out)
{
    const QString trimmed = text.trimmed();
    static const QRegularExpression dateEnd(QStringLiteral("[ T]"));
    const qsizetype blank = trimmed.indexOf(dateEnd);
    QDate date;
    if (auto reason = readDate(blank < 0 ? trimmed : trimmed.left(blank), &date))
        return reason;
    QTime time(0, 0);
    if (blank >= 0) {
        const QString rest = trimmed.mid(blank + 1).trimmed();
        time = QTime::fromString(rest, QStringLiteral("H:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(rest, QStringLiteral("H:mm"));
        if (!time.isValid()) {
            if (const auto t = DateEntry::parseTime(rest))
                time = *t;
        }
        if (!time.isValid())
            return QStringLiteral("\"%1\" is not a time of day").arg(rest);
    }
    *out = QDateTime(date, time);
    return std::nullopt;
}

// The same three time forms as toDateTime, in the same order, tried on the whole trimmed text.
std::optional<QString> toTime(const QString &text, QVariant *out)
{
    const QString trimmed = text.trimmed();
    QTime time = QTime::fromString(trimmed, QStringLiteral("H:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(trimmed, QStringLiteral("H:mm"));
    if (!time.isValid()) {
        if (const auto t = DateEntry::parseTime(trimmed))
            time = *t;
    }
    if (!time.isValid())
        return QStringLiteral("\"%1\" is not a time of day").arg(text);
    *out = time;
    return std::nullopt;
}

// Case-insensitive after trimming. -1 also counts as true. Any other text, such as "y", is
// refused.
std::optional<QString> toBool(const QString &text, QVariant *out)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("1") || t == QLatin1String("-1") || t == QLatin1String("true") ||
        t == QLatin1String("yes")) {
        *out = true;
        return std::nullopt;
    }
    if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("no")) {
        *out = false;
        return std::nullopt;
    }
    return QStringLiteral("\"%1\" is not yes or no").arg(text);
}

// The value a column gets from a field's text; nothing with the reason when
// the text does not fit. An empty field leaves a text empty and anything
// else without a value.
std::optional<QString> convert(const ColumnDef &column, const QString &text, QVariant *out)
{
    // Computed before the switch but only used for the non-text types. Text and LongText keep the
    // field exactly, blanks and spaces included.
    const bool blank = text.trimmed().isEmpty();
    switch (column.type) {
    case ColumnType::Text:
        // A length of zero or less means no limit. The size is counted in UTF-16 units of the
        // untrimmed text.
        if (column.length > 0 && text.size() > column.length)
            return QStringLiteral("\"%1\" is longer than %2 characters").arg(text).arg(column.length);
        *out = text;
        return std::nullopt;
    case ColumnType::LongText:
        *out = text;
        return std::nullopt;
    default:
        break;
    }
    // Every non-text type, including one the second switch does not know, stores a blank field as
    // a null value.
    if (blank) {
        *out = QVariant();
        return std::nullopt;
    }
    switch (column.type) {
    case ColumnType::Integer:
        return toWholeNumber(text, out);
    case ColumnType::Amount:
        return toAmount(text, out);
    case ColumnType::Number:
        return toNumber(text, out);
    case ColumnType::Date:
        return toDate(text, out);
    case ColumnType::DateTime:
        return toDateTime(text, out);
    case ColumnType::Time:
        return toTime(text, out);
    case ColumnType::Bool:
        return toBool(text, out);
    // Reached only for a non-blank value of a type this loader cannot convert, so that column
    // refuses every non-blank value.
    default:
        return QStringLiteral("the column cannot be loaded from a file");
    }
}

// A row whose fields are all blank, such as ",,," or a stray empty line, is skipped without being
// counted. An empty field list also counts as blank.
bool isAllEmpty(const QStringList &fields)
{
    for (const QString &f : fields) {
        if (!f.trimmed().isEmpty())
            return false;
    }
    return true;
}

// The columns the add-account window fills with "0" when they are blank.
const QStringList &zeroRuleColumns()
{
    // The names are lower case because they are looked up in m_targetByName, whose keys are lower
    // case.
    static const QStringList names{
        QStringLiteral("company"), QStringLiteral("address1"), QStringLiteral("address2"),
        QStringLiteral("city"),    QStringLiteral("state"),    QStringLiteral("zip"),
        QStringLiteral("email"),   QStringLiteral("contact"),  QStringLiteral("collector")};
    return names;
}

// Everything the add-account window writes, which a new account therefore always gets.
const QStringList &accountRuleColumns()
{
    // The four added names are the columns applyAccountRules fills with defaults when they are
    // blank.
    static const QStringList names =
        zeroRuleColumns() + QStringList{QStringLiteral("com"), QStringLiteral("start"),
                                        QStringLiteral("status"), QStringLiteral("balance")};
    return names;
}

// Lives for one run. It holds references to the caller's connection, clock, options and result.
// mapHeader fills the column mapping, run fills the insert statement, and write and flush share
// the batch fields.
class FileLoad
{
public:
    FileLoad(Connection &connection, const Clock &clock, const Options &options, Result &result)
        : m_connection(connection), m_clock(clock), m_options(options), m_result(result)
    {
    }

    void run(const QString &path);

private:
    // Records the problem and returns whether checking should go on, which is true only when the
    // allProblems option is set.
    bool problem(qint64 line, const QString &column, const QString &reason)
    {
        m_result.problems.append(Problem{line, column, reason});
        return m_options.allProblems;
    }
    bool mapHeader(const CsvReader::Record &header);
    bool checkAlreadyLoaded();
    // The row's values; false after noting its problems.
    bool rowValues(const CsvReader::Record &record, QVariantList *values);
    bool applyAccountRules(qint64 line, QStringList &texts);
    void write(qint64 line, qint64 bytes, const QVariantList &values);
    void flush();
    // The refusal of rows the database did not take: the server gone, or a
    // statement refused.
    void refused(qint64 firstLine, qint64 lastLine, const DbError &error);

    Connection &m_connection;
    const Clock &m_clock;
    const Options &m_options;
    Result &m_result;

    // Targets follow the header order of the accepted columns, then any account rule columns. Each
    // row's values, m_columnNames and the insert placeholders use this same order.
    QString m_table;
    const TableDef *m_def = nullptr;
    int m_fieldCount = 0;
    QVector<Target> m_targets;
    bool m_isAccount = false;
    QHash<QString, int> m_targetByName; // lower-case column -> target
    QSet<qlonglong> m_existingAccounts;
    QHash<qlonglong, qint64> m_fileAccounts; // account -> the line that brought it

    QString m_insertSql;
    QStringList m_columnNames;
    QVariantList m_batch;
    int m_batchRows = 0;
    qint64 m_batchBytes = 0;
    qint64 m_batchFirstLine = 0;
    qint64 m_lastLine = 0;
};

// Checks every header name and ignores problem()'s answer, so all header problems are listed
// whatever allProblems says. m_fieldCount includes rejected names, so each row must still have as
// many fields as the header.
bool FileLoad::mapHeader(const CsvReader::Record &header)
{
    const QStringList &names = header.fields;
    const qint64 line = header.line;
    m_fieldCount = int(names.size());
    bool ok = true;
    QHash<QString, int> seen;
    for (int i = 0; i < names.size(); ++i) {
        const QString name = names.at(i).trimmed();
        if (name.isEmpty()) {
            ok = false;
            problem(line, QString(), QStringLiteral("column %1 of the header has no name").arg(i + 1));
            continue;
        }
        const ColumnDef *found = nullptr;
        for (const ColumnDef &c : m_def->columns) {
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                found = &c;
        }
        // AutoKey columns and columns generated from others are filled by the table, so naming
        // them in the header is refused.
        if (!found || found->type == ColumnType::AutoKey || !found->generatedFrom.isEmpty()) {
            ok = false;
            problem(line, name,
                    found
                        ? QStringLiteral("the table %1 fills the column %2 itself").arg(m_table, found->name)
                        : QStringLiteral("the table %1 has no column %2").arg(m_table, name));
            continue;
        }
        // Duplicates are found by the schema's name, so "account" and "ACCOUNT" count as the same
        // column. The message gives both positions from 1, for example columns 2 and 5.
        if (seen.contains(found->name.toLower())) {
            ok = false;
            problem(line, found->name,
                    QStringLiteral("the header names the column %1 twice (columns %2 and %3)")
                        .arg(found->name)
                        .arg(seen.value(found->name.toLower()) + 1)
                        .arg(i + 1));
            continue;
        }
        seen.insert(found->name.toLower(), i);
        m_targetByName.insert(found->name.toLower(), int(m_targets.size()));
        m_targets.append(Target{*found, i});
    }
    // An account file must name Account. Each rule column that the header leaves out, if the table
    // has it, is added as a target with field -1, so it starts empty and the rules fill it.
    if (m_isAccount) {
        if (!seen.contains(QStringLiteral("account"))) {
            ok = false;
            problem(line, QStringLiteral("Account"),
                    QStringLiteral("the header does not name the column Account"));
        }
        for (const QString &name : accountRuleColumns()) {
            if (seen.contains(name))
                continue;
            for (const ColumnDef &c : m_def->columns) {
                if (c.name.toLower() == name) {
                    m_targetByName.insert(name, int(m_targets.size()));
                    m_targets.append(Target{c, -1});
                }
            }
        }
    }
    return ok;
}

bool FileLoad::checkAlreadyLoaded()
{
    const QueryResult earlier = m_connection.query(
        QStringLiteral("SELECT FileName, TableName, RowCount, LoadedAt, LoadedBy FROM LoadLog "
                       "WHERE Sha256 = ? ORDER BY LoadedAt, RecId"),
        {m_result.sha256});
    if (earlier.rows.empty())
        return false;
    const QVariantList &row = earlier.rows.back();
    m_result.alreadyLoaded = true;
    problem(
        0, QString(),
        QStringLiteral("the same file was loaded before: %1 into %2 (%3 rows) on %4 by %5")
            .arg(row.at(0).toString(), row.at(1).toString())
            .arg(row.at(2).toLongLong())
            .arg(row.at(3).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")), row.at(4).toString()));
    return true;
}

// Works on the text before conversion, so the defaults go through the same conversion as values
// from the file. Zero-rule columns go through Rules::zeroIfEmpty, and the account number and COM
// go through checkNewAccount. A failure refuses the row whatever allProblems says. A blank start
// gets today's date in ISO form, which toDate accepts; a blank status gets AD and a blank balance
// gets 0.
bool FileLoad::applyAccountRules(qint64 line, QStringList &texts)
{
    auto text = [&](const char *name) -> QString & {
        return texts[m_targetByName.value(QString::fromLatin1(name))];
    };
    for (const QString &name : zeroRuleColumns())
        texts[m_targetByName.value(name)] = Rules::zeroIfEmpty(texts.at(m_targetByName.value(name)));
    if (const auto wrong = Rules::checkNewAccount(text("account"), text("com"))) {
        problem(line,
                wrong->field == Rules::PortfolioField ? QStringLiteral("COM") : QStringLiteral("Account"),
                wrong->message);
        return false;
    }
    text("company") = CheckStringOnApostroph(text("company"));
    if (text("start").trimmed().isEmpty())
        text("start") = m_clock.today().toString(Qt::ISODate);
    if (text("status").trimmed().isEmpty())
        text("status") = QStringLiteral("AD");
    if (text("balance").trimmed().isEmpty())
        text("balance") = QStringLiteral("0");
    return true;
}

// A row with the wrong number of fields gets one problem and is refused. Otherwise texts are built
// by target, and rule-only columns start empty.
bool FileLoad::rowValues(const CsvReader::Record &record, QVariantList *values)
{
    const qint64 line = record.line;
    if (record.fields.size() != m_fieldCount) {
        problem(line, QString(),
                QStringLiteral("the row has %1 fields where the header names %2 columns")
                    .arg(record.fields.size())
                    .arg(m_fieldCount));
        return false;
    }
    QStringList texts;
    texts.reserve(m_targets.size());
    for (const Target &t : std::as_const(m_targets))
        texts.append(t.field >= 0 ? record.fields.at(t.field) : QString());
    if (m_isAccount && !applyAccountRules(line, texts))
        return false;

    bool ok = true;
    values->clear();
    values->reserve(m_targets.size());
    // With allProblems set, every column that fails is noted; otherwise the row stops at the
    // first. A value is appended even after a failure, so positions stay aligned with the targets.
    for (int i = 0; i < m_targets.size(); ++i) {
        QVariant value;
        if (const auto reason = convert(m_targets.at(i).column, texts.at(i), &value)) {
            ok = false;
            if (!problem(line, m_targets.at(i).column.name, *reason))
                return false;
        }
        values->append(value);
    }
    if (ok && m_isAccount) {
        const qlonglong account = values->at(m_targetByName.value(QStringLiteral("account"))).toLongLong();
        if (m_existingAccounts.contains(account)) {
            problem(line, QStringLiteral("Account"),
                    QStringLiteral("the account number %1 already exists").arg(account));
            return false;
        }
        const auto earlier = m_fileAccounts.constFind(account);
        if (earlier != m_fileAccounts.cend()) {
            problem(line, QStringLiteral("Account"),
                    QStringLiteral("the account number %1 is on line %2 already")
                        .arg(account)
                        .arg(earlier.value()));
            return false;
        }
        m_fileAccounts.insert(account, line);
    }
    return ok;
}

// A lost connection gets its own wording. Otherwise the message names one row or a range of lines.
// The caller sees the problem because the run loop checks the problem list after each row.
void FileLoad::refused(qint64 firstLine, qint64 lastLine, const DbError &error)
{
    const QString lines = firstLine == lastLine
                              ? QStringLiteral("line %1").arg(firstLine)
                              : QStringLiteral("lines %1 to %2").arg(firstLine).arg(lastLine);
    if (error.number() == DbError::ConnectionLost) {
        problem(firstLine, QString(),
                QStringLiteral("the database server stopped answering while the rows of %1 were sent: %2")
                    .arg(lines, error.description()));
        return;
    }
    problem(firstLine, QString(),
            firstLine == lastLine
                ? QStringLiteral("the database refused the row: %1").arg(error.description())
                : QStringLiteral("the database refused the rows of %1: %2").arg(lines, error.description()));
}

// Without copy support, each row is inserted at once, and a DbError refers to that single line.
// With copy support, rows gather until the batch reaches batchRows rows or batchBytes file bytes,
// whichever comes first; with batchRows at 1000, the 1000th row triggers the flush.
void FileLoad::write(qint64 line, qint64 bytes, const QVariantList &values)
{
    if (!m_connection.canCopy()) {
        try {
            if (m_connection.exec(m_insertSql, values) != 1)
                problem(line, QString(), QStringLiteral("the database did not store the row"));
        } catch (const DbError &e) {
            refused(line, line, e);
        }
        return;
    }
    if (m_batchRows == 0)
        m_batchFirstLine = line;
    // QList's append of a whole list adds its elements, so m_batch holds the rows' values end to
    // end, one group per row in m_columnNames order.
    m_batch.append(values);
    ++m_batchRows;
    m_batchBytes += bytes;
    m_lastLine = line;
    if (m_batchRows >= m_options.batchRows || m_batchBytes >= m_options.batchBytes)
        flush();
}

// Does nothing when the batch is empty. A short count or a DbError is noted for the whole line
// range. The batch is reset in every case, so its rows are never sent twice.
void FileLoad::flush()
{
    if (m_batchRows == 0)
        return;
    try {
        const int stored = m_connection.copyRows(m_table, m_columnNames, m_batch);
        if (stored != m_batchRows)
            problem(m_batchFirstLine, QString(),
                    QStringLiteral("the database stored %1 of the %2 rows of lines %3 to %4")
                        .arg(stored)
                        .arg(m_batchRows)
                        .arg(m_batchFirstLine)
                        .arg(m_lastLine));
    } catch (const DbError &e) {
        refused(m_batchFirstLine, m_lastLine, e);
    }
    m_batch.clear();
    m_batchRows = 0;
    m_batchBytes = 0;
}

void FileLoad::run(const QString &path)
{
    // An unknown table name is refused before the file is opened, and the message lists the tables
    // that can be loaded.
    m_table = loadableTable(m_options.table);
    if (m_table.isEmpty()) {
        problem(0, QString(),
                QStringLiteral("the table \"%1\" cannot be loaded; the tables are %2")
                    .arg(m_options.table, loadableTables().join(QStringLiteral(", "))));
        return;
    }
    m_def = Schema::table(m_table);
    m_isAccount = m_table == QLatin1String("Account");

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem(0, QString(), QStringLiteral("the file cannot be read: %1").arg(file.errorString()));
        return;
    }
    // The file is read into memory, not mapped: a mapped file that another
    // program cuts short ends the loader with a bus error.
    const QByteArray readBytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        problem(0, QString(), QStringLiteral("the file cannot be read: %1").arg(file.errorString()));
        return;
    }
    // The hash covers exactly the bytes read, which are also the bytes the reader parses. This is
    // the value checkAlreadyLoaded and LoadLog compare.
    m_result.fileSize = readBytes.size();
    const char *bytes = readBytes.constData();
    m_result.sha256 = QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(bytes, m_result.fileSize), QCryptographicHash::Sha256)
            .toHex());

    CsvReader reader(bytes, m_result.fileSize);
    m_result.encoding = CsvReader::encodingName(reader.encoding());
    m_result.separator = reader.separator();
    CsvReader::Record header;
    // No first record means either a reader error, reported at its line, or an empty file.
    if (!reader.next(&header)) {
        if (reader.failed())
            problem(reader.errorLine(), QString(), reader.error());
        else
            problem(0, QString(),
                    QStringLiteral("the file is empty; it needs a header row naming its columns"));
        return;
    }
    // Header problems end the run before the transaction is opened and before the database is
    // queried.
    if (!mapHeader(header))
        return;

    // The transaction covers the target table and LoadLog, and the duplicate check below runs
    // inside it.
    Transaction transaction(m_connection, {m_table, QStringLiteral("LoadLog")});
    if (!m_options.again && checkAlreadyLoaded())
        return;
    // The file's rows write no audit entries of their own: the file writes one.
    const SchemaAudit::LoadScope quiet(m_connection, QFileInfo(path).fileName());
    // Existing account numbers are read once, before the rows, so rowValues can refuse each one
    // without a query per row.
    if (m_isAccount) {
        for (const QVariantList &row : m_connection.query(QStringLiteral("SELECT Account FROM Account")).rows)
            m_existingAccounts.insert(row.at(0).toLongLong());
    }
    QStringList placeholders;
    for (const Target &t : std::as_const(m_targets)) {
        m_columnNames << t.column.name;
        placeholders << QStringLiteral("?");
    }
    QStringList idents;
    for (const QString &name : std::as_const(m_columnNames))
        idents << m_connection.dialect().ident(name);
    // Identifiers are quoted by the connection's dialect, with one placeholder per target, in the
    // same order as each row's values.
    m_insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(m_connection.dialect().ident(m_table), idents.join(QStringLiteral(", ")),
                           placeholders.join(QStringLiteral(", ")));

    CsvReader::Record record;
    QVariantList values;
    qint64 rows = 0;
    // The difference between reader positions gives each record's size in the file for the batch
    // byte limit. A skipped blank record moves recordEnd too, so its bytes count toward no row.
    qint64 recordEnd = reader.position();
    while (reader.next(&record)) {
        const qint64 recordBytes = reader.position() - recordEnd;
        recordEnd = reader.position();
        if (isAllEmpty(record.fields))
            continue;
        // A refused row ends the run unless allProblems is set; in that case reading goes on so
        // later rows are checked too.
        if (!rowValues(record, &values)) {
            if (!m_options.allProblems)
                return;
            continue;
        }
        ++rows;
        // Once any problem exists, no more rows are sent. With allProblems set, the rest of the
        // file is only checked, and rows keeps counting.
        if (m_result.problems.isEmpty())
            write(record.line, recordBytes, values);
        if (!m_result.problems.isEmpty() && !m_options.allProblems)
            return;
        if (m_options.progress && rows % kProgressEvery == 0)
            m_options.progress(rows, reader.position());
    }
    // A reader failure in the middle of the file is a problem like any other, so nothing is
    // committed.
    if (reader.failed())
        problem(reader.errorLine(), QString(), reader.error());
    if (m_result.problems.isEmpty())
        flush();
    if (!m_result.problems.isEmpty())
        return;
    if (m_options.progress)
        m_options.progress(rows, reader.position());

    // Compares the file's current size at its path with the bytes that were read. A file that grew
    // or shrank during the load is refused even though what was read parsed cleanly.
    const qint64 sizeNow = QFileInfo(path).size();
    if (sizeNow != m_result.fileSize) {
        problem(0, QString(),
                QStringLiteral("the file changed while it was loaded (%1 bytes when read, %2 now); load it "
                               "again once it is complete")
                    .arg(m_result.fileSize)
                    .arg(sizeNow));
        return;
    }

    try {
        // The LoadLog row and the audit entry are in the same transaction as the rows. A non-empty
        // reason from beforeCommit vetoes the commit. A DbError at any of these steps refuses the
        // whole file.
        m_connection.exec(
            QStringLiteral("INSERT INTO LoadLog (FileName, FileSize, Sha256, TableName, RowCount, "
                           "LoadedAt, LoadedBy) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {QFileInfo(path).fileName(), m_result.fileSize, m_result.sha256, m_table, rows, m_clock.now(),
             m_options.user});
        SchemaAudit::recordLoad(m_connection, m_table, QFileInfo(path).fileName(), rows, m_result.sha256);
        if (m_options.beforeCommit) {
            const QString reason = m_options.beforeCommit(rows);
            if (!reason.isEmpty()) {
                problem(0, QString(), reason);
                return;
            }
        }
        transaction.commit();
    } catch (const DbError &e) {
        problem(0, QString(), QStringLiteral("the database refused the file: %1").arg(e.description()));
        return;
    }
    // rows and loaded are set only after a successful commit.
    m_result.rows = rows;
    m_result.loaded = true;
}

} // namespace

QStringList loadableTables()
{
    QStringList names;
    for (const char *name : kTables)
        names << QString::fromLatin1(name);
    return names;
}

// For example, "paid" gives "Paid". An unknown name gives an empty string, which run refuses.
QString loadableTable(const QString &name)
{
    for (const char *table : kTables) {
        if (name.compare(QLatin1String(table), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(table);
    }
    return QString();
}

QString Problem::text() const
{
    QString where;
    if (line > 0)
        where = QStringLiteral("line %1").arg(line);
    if (!column.isEmpty())
        where += (where.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("column ") + column;
    return where.isEmpty() ? reason : where + QStringLiteral(": ") + reason;
}

// Gives the first problem plus a count of the rest; three problems give the first text and " (and
// 2 more problems)". Returns an empty string when there are none.
QString Result::refusal() const
{
    if (problems.isEmpty())
        return QString();
    QString text = problems.first().text();
    if (problems.size() > 1)
        text += QStringLiteral(" (and %1 more problems)").arg(problems.size() - 1);
    return text;
}

// Whatever run set, a result with any problem reports nothing loaded and zero rows.
Result loadFile(Connection &connection, const Clock &clock, const QString &path, const Options &options)
{
    Result result;
    FileLoad(connection, clock, options, result).run(path);
    if (!result.problems.isEmpty()) {
        result.loaded = false;
        result.rows = 0;
    }
    return result;
}

// Returns every LoadLog row, oldest load first, with ties ordered by RecId.
QVector<LogEntry> loadLog(Connection &connection)
{
    QVector<LogEntry> entries;
    const QueryResult r = connection.query(QStringLiteral(
        "SELECT FileName, FileSize, Sha256, TableName, RowCount, LoadedAt, LoadedBy FROM LoadLog "
        "ORDER BY LoadedAt, RecId"));
    for (const QVariantList &row : r.rows) {
        LogEntry e;
        e.fileName = row.at(0).toString();
        e.fileSize = row.at(1).toLongLong();
        e.sha256 = row.at(2).toString();
        e.table = row.at(3).toString();
        e.rows = row.at(4).toLongLong();
        e.loadedAt = row.at(5).toDateTime();
        e.loadedBy = row.at(6).toString();
        entries.append(e);
    }
    return entries;
}

// A headline with the file name and the number of problems, then one line for each problem, in the
// order they were found.
QStringList reportLines(const QString &path, const Result &result)
{
    QStringList lines;
    lines << QStringLiteral("%1: %2 problem(s); nothing was loaded.")
                 .arg(QFileInfo(path).fileName())
                 .arg(result.problems.size());
    for (const Problem &p : result.problems)
        lines << p.text();
    return lines;
}

} // namespace CsvLoad
} // namespace torvale
