/*
 * Writes and reads the blocks of lines that mark each batch in the undo file. The writing side
 * builds the opening and closing lines, refuses rows whose values could be read as marker lines,
 * and appends after ending a torn last line. The reading side splits the decoded text into lines
 * and passes them to Parser. Parser keeps the list of batches, the index of the batch that rows
 * currently go into, and up to eight pending row lines. A closing line is matched back against
 * earlier blocks by name, row count and exact total, so a block is Closed only when its closing
 * line agrees with what was actually read.
 */
#include "payments/UndoFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

namespace torvale::UndoFile {

namespace {

const QString kOpening = QStringLiteral("==== NEW BATCH, ARCHIVE TABLE ");

const QRegularExpression &closingPattern()
{
    // Counts have one to nine digits, and totals have up to seventeen integer digits, exactly two
    // decimals and an optional minus sign. The table name is the rest of the line, so it may hold
    // spaces. A total written as 119.5 does not match, so that line reads as a torn batch line.
    static const QRegularExpression pattern(QStringLiteral(
        "^==== BATCH CLOSED: (\\d{1,9}) ROWS, TOTAL (-?\\d{1,17}\\.\\d\\d), ARCHIVE TABLE (.*)$"));
    return pattern;
}

// The lines of the text: CR LF, LF or CR end a line; a line end at the end
// adds no empty line.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        // A CR followed directly by LF is one line end; skipping the LF stops it from adding an
        // empty line.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Text after the last line end is the last line: "a\nb\n" gives a and b, while "a\n\nb" gives
    // a, an empty line and b.
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

// Turns the lines into batches in one pass. m_current is the batch that rows go into, or -1 at the
// start and after a closing line. m_pending gathers the lines of one row until there are eight.
// m_damaged, kept parallel to m_batches, marks the batches a torn line has spoiled, and a closing
// line then passes over them.
class Parser
{
public:
    QVector<Batch> run(const QStringList &lines)
    {
        for (int i = 0; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            // Numbers count from 1, as Batch::firstLine does.
            const int number = i + 1;
            if (line.startsWith(markerPrefix()))
                batchLine(line, number);
            else
                rowLine(line, number);
        }
        endPendingRow(QStringLiteral("the file ends"));
        return m_batches;
    }

private:
    void batchLine(const QString &line, int number)
    {
        // A batch line in the middle of a row means the row was cut short; the row is charged to
        // the block it was in before anything new opens.
        endPendingRow(QStringLiteral("a batch line follows"));
        if (line.startsWith(kOpening)) {
            Batch batch;
            batch.archiveTable = line.mid(kOpening.size());
            batch.firstLine = number;
            // Every opened block starts unclosed with this reason, and only a closing line that
            // matches clears it.
            batch.problem = QStringLiteral("it has no closing line");
            open(batch);
            return;
        }
        const QRegularExpressionMatch m = closingPattern().match(line);
        if (!m.hasMatch()) {
            // A batch line the disk could not take whole: it spoils the block
            // it ends, or stands as a remnant of its own.
            if (m_current < 0 || m_batches.at(m_current).archiveTable.isEmpty()) {
                Batch remnant;
                remnant.firstLine = number;
                open(remnant);
            }
            damage(m_current, QStringLiteral("line %1 is a torn batch line").arg(number));
            return;
        }
        // An amount out of Money's range parses to nothing; close then cannot match and only
        // records its problem.
        close(m.captured(3), m.captured(1).toLongLong(), Money::parse(m.captured(2)), number);
        // After any closing line, matched or not, rows belong to no block, so rows that follow
        // open an OldFormat batch until the next opening line.
        m_current = -1;
    }

    void rowLine(const QString &line, int number)
    {
        if (m_current < 0) {
            // Rows outside a block: written before the batch lines existed.
            Batch batch;
            batch.state = BatchState::OldFormat;
            batch.firstLine = number;
            open(batch);
        }
        // A row's line number is the line of its first value; the messages below count from it,
        // and the amount is six lines further on.
        if (m_pending.isEmpty())
            m_pendingLine = number;
        m_pending << line;
        if (m_pending.size() < 8)
            return;
        const QStringList v = m_pending;
        m_pending.clear();
        // When the eighth line is not empty, the batch is damaged and all eight lines are dropped.
        if (!v.at(7).isEmpty()) {
            damage(m_current,
                   QStringLiteral("the row at line %1 does not end with an empty line").arg(m_pendingLine));
            return;
        }
        const std::optional<Money> payment = Money::parse(v.at(6));
        if (!payment) {
            damage(m_current, QStringLiteral("line %1 is not an amount").arg(m_pendingLine + 6));
            return;
        }
        m_batches[m_current].rows.append(
            RemitRow{v.at(0), v.at(1), v.at(2), v.at(3), v.at(4), v.at(5), *payment});
    }

    // A row cut short by a batch line or the end of the file.
    void endPendingRow(const QString &why)
    {
        if (m_pending.isEmpty())
            return;
        const QString problem =
            QStringLiteral("the row at line %1 is incomplete (%2)").arg(m_pendingLine).arg(why);
        m_pending.clear();
        // Pending lines always belong to m_current: rowLine opens a batch before collecting any,
        // and every batch line ends the pending row before it can set m_current to -1.
        Batch &batch = m_batches[m_current];
        if (batch.state == BatchState::OldFormat && !batch.rows.isEmpty()) {
            // The old rows before it stay closed; the torn row is a remnant of
            // its own that never reads as closed.
            Batch remnant;
            remnant.firstLine = m_pendingLine;
            open(remnant);
        }
        // An OldFormat batch that has no complete row yet is itself damaged, and so becomes
        // Unclosed without any closed rows being lost.
        damage(m_current, problem);
    }

    void close(const QString &archiveTable, qint64 rows, std::optional<Money> total, int number)
    {
        // Searches from the last batch backwards, so the closing line pairs with the latest
        // candidate of that name; damaged, Closed, OldFormat and nameless batches are passed over.
        int named = -1;
        for (int k = int(m_batches.size()) - 1; k >= 0; --k) {
            const Batch &b = m_batches.at(k);
            if (b.state != BatchState::Unclosed || m_damaged.at(k) || b.archiveTable != archiveTable ||
                b.archiveTable.isEmpty())
                continue;
            if (named < 0)
                named = k;
            // Count and exact total must both agree: a line for 3 rows totalling 119.55 leaves a
            // block of 3 rows totalling 119.50 unclosed, and an earlier block of the same name may
            // still match instead.
            if (b.rows.size() == rows && total && totalOf(b.rows) == total) {
                m_batches[k].state = BatchState::Closed;
                m_batches[k].problem.clear();
                return;
            }
        }
        // When no block matched, the latest block of that name carries the reason.
        if (named >= 0)
            m_batches[named].problem =
                QStringLiteral("the closing line at line %1 does not count or total its rows").arg(number);
    }

    void open(const Batch &batch)
    {
        m_batches.append(batch);
        m_damaged.append(false);
        m_current = int(m_batches.size()) - 1;
    }

    void damage(int index, const QString &problem)
    {
        Batch &batch = m_batches[index];
        // Only the first problem is kept, so the message points to where the damage started; every
        // call still forces the state to Unclosed.
        if (!m_damaged.at(index))
            batch.problem = problem;
        m_damaged[index] = true;
        batch.state = BatchState::Unclosed;
    }

    QVector<Batch> m_batches;
    QVector<bool> m_damaged;
    int m_current = -1;
    QStringList m_pending;
    int m_pendingLine = 0;
};

} // namespace

// A running sum that raises std::overflow_error becomes nothing instead of an exception, so close
// simply fails to match such a batch.
std::optional<Money> totalOf(const QVector<RemitRow> &rows)
{
    Money sum;
    try {
        for (const RemitRow &row : rows)
            sum += row.payment;
    } catch (const std::overflow_error &) {
        return std::nullopt;
    }
    return sum;
}

QString markerPrefix()
{
    return QStringLiteral("====");
}

QString openingLine(const QString &archiveTable)
{
    return kOpening + archiveTable;
}

QString closingLine(const QString &archiveTable, qsizetype rows, Money total)
{
    // Must stay in step with closingPattern, which reads this text back; a total format the
    // pattern rejects would make every closing line read as torn.
    return QStringLiteral("==== BATCH CLOSED: %1 ROWS, TOTAL %2, ARCHIVE TABLE %3")
        .arg(QString::number(rows), total.toDecimalString(), archiveTable);
}

QStringList openingLines(const QString &archiveTable, const QVector<RemitRow> &rows)
{
    return QStringList{openingLine(archiveTable)} + RemitFiles::undoLines(rows);
}

QString rowsProblem(const QVector<RemitRow> &rows)
{
    QStringList airBills;
    for (const RemitRow &row : rows) {
        // Only the six text values are checked; the break lists each row's air bill once, however
        // many of its values fail.
        for (const QString *value :
             {&row.account, &row.invoice, &row.airline, &row.origin, &row.destination, &row.airBill}) {
            // A CR or LF would split a value over two lines and shift every later row; a value
            // starting with the marker would be read as a batch line.
            if (value->contains(QLatin1Char('\r')) || value->contains(QLatin1Char('\n')) ||
                value->startsWith(markerPrefix())) {
                airBills << row.airBill.simplified();
                break;
            }
        }
    }
    if (airBills.isEmpty())
        return QString();
    return QStringLiteral(
               "The undo file cannot hold the rows of these air bills: a value holds a line end or "
               "starts with \"%1\": %2")
        .arg(markerPrefix(), airBills.join(QStringLiteral(", ")));
}

bool append(const QString &path, const QStringList &lines, QString *error)
{
    QStringList all = lines;
    QFile existing(path);
    // The last byte is looked at only when the path is a non-empty regular file that opens and
    // seeks; otherwise the lines are appended as given.
    if (QFileInfo(path).isFile() && existing.size() > 0 && existing.open(QIODevice::ReadOnly) &&
        existing.seek(existing.size() - 1)) {
        // An append the disk could not take whole left its last line open:
        // end it, so the new opening line stands on a line of its own.
        if (existing.read(1) != QByteArray("\n"))
            all.prepend(QString());
    }
    // The read handle is closed before appendText opens the file again.
    existing.close();
    return TextFile::appendText(path, all, error);
}

Money Batch::total() const
{
    // A total that overflows reads as zero here; callers that need to tell the two apart use
    // totalOf.
    return totalOf(rows).value_or(Money());
}

QVector<Batch> parse(const QByteArray &bytes)
{
    return Parser().run(splitLines(TextFile::decode(bytes)));
}

QVector<RemitRow> Contents::closedRows() const
{
    QVector<RemitRow> rows;
    for (const Batch &batch : batches)
        if (batch.isClosed())
            rows += batch.rows;
    return rows;
}

Contents read(const QString &path)
{
    Contents contents;
    QFile file(path);
    // A missing file is not a failure: status stays Missing, there are no batches, and ok() is
    // false.
    if (!file.exists())
        return contents;
    if (!file.open(QIODevice::ReadOnly)) {
        contents.status = TextFile::Status::Failed;
        contents.error = file.errorString();
        return contents;
    }
    const QByteArray bytes = file.readAll();
    // A read error after opening fails the whole file rather than parsing part of it.
    if (file.error() != QFileDevice::NoError) {
        contents.status = TextFile::Status::Failed;
        contents.error = file.errorString();
        return contents;
    }
    contents.status = TextFile::Status::Ok;
    contents.batches = parse(bytes);
    return contents;
}

} // namespace torvale::UndoFile
