/*
 * Reads CSV records from bytes held in memory by feeding libcsv one physical line at a time, so
 * that each record can carry the line it starts on. libcsv's callbacks fill a Parser: fields
 * gather into the record being read, and each finished record joins a queue with its start line.
 * next() pulls lines through feedLine() until that queue holds a record, then decodes its fields
 * by the file's encoding. The constructor must settle the encoding, the separator and any UTF-8
 * damage before the first read. Once an error is set, the reader gives out no more lines.
 */
#include "load/CsvReader.h"

#include "core/files/TextFile.h"

#include <csv.h>

#include <cstring>

namespace torvale {

// The libcsv state and what its callbacks build; the callbacks reach it through libcsv's data
// pointer.
struct CsvReader::Parser
{
    struct RawRecord
    {
        qint64 line = 0;
        std::vector<QByteArray> fields;
    };

    csv_parser csv{};
    std::vector<QByteArray> fields; // of the record being read
    // Records libcsv has finished that next() has not yet handed out.
    std::deque<RawRecord> ready;
    // Stays true until a non-blank line starts a record, so blank lines are skipped only between
    // records, never inside a quoted field.
    bool betweenRecords = true;
    qint64 recordStart = 0;

    static void onField(void *text, size_t length, void *data)
    {
        auto *self = static_cast<Parser *>(data);
        // A null text from libcsv becomes an empty field.
        self->fields.emplace_back(text ? static_cast<const char *>(text) : "", qsizetype(length));
    }

    static void onRecordEnd(int, void *data)
    {
        auto *self = static_cast<Parser *>(data);
        RawRecord record;
        record.line = self->recordStart;
        // The swap hands the fields to the record and leaves the member empty for the next record.
        record.fields.swap(self->fields);
        self->ready.push_back(std::move(record));
        self->betweenRecords = true;
    }
};

namespace {

bool isBlankLine(const char *line, qint64 size)
{
    for (qint64 i = 0; i < size; ++i) {
        const char c = line[i];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return true;
}

// Where the line that starts at `from` ends, past its line end: LF, CR LF
// or a CR alone.
qint64 lineEnd(const char *bytes, qint64 from, qint64 size)
{
    // Finds the LF first, then any CR before it; a CR not directly before that LF ends the line
    // alone. For "a\rb\n" from 0: lf is 3, the CR at 1 is not at 2, so the end is 2; for "a\r\n"
    // the CR at 1 sits right before the LF, so the end is 3.
    const void *nl = std::memchr(bytes + from, '\n', size_t(size - from));
    const qint64 lf = nl ? static_cast<const char *>(nl) - bytes : size;
    const void *cr = std::memchr(bytes + from, '\r', size_t(lf - from));
    if (cr) {
        const qint64 at = static_cast<const char *>(cr) - bytes;
        if (at + 1 != lf)
            return at + 1;
    }
    return lf < size ? lf + 1 : size;
}

// Where the first byte that is not UTF-8 stands, or -1; *sequences says
// whether the bytes hold a UTF-8 sequence of more than one byte anywhere.
qint64 firstInvalidUtf8(const char *bytes, qint64 size, bool *sequences)
{
    *sequences = false;
    // Scanning stops once both a bad byte and a valid multi-byte sequence are known, since the
    // caller needs no more than that.
    qint64 first = -1;
    const auto *begin = reinterpret_cast<const unsigned char *>(bytes);
    const auto *p = begin;
    const auto *end = p + size;
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra = 0;
        unsigned int code = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            code = c & 0x07;
        }
        // A lead byte outside the three ranges (a stray continuation byte, 0xC0, 0xC1, 0xF5 and
        // up) keeps extra at 0 and is refused below.
        bool valid = end - p > extra;
        for (int i = 1; valid && i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                valid = false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Over-long forms, surrogates and code points past U+10FFFF.
        if (extra == 0 || (extra == 2 && code < 0x800) ||
            (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) || (code >= 0xD800 && code <= 0xDFFF))
            valid = false;
        if (!valid) {
            if (first < 0)
                first = p - begin;
            if (*sequences)
                return first;
            // A bad byte is stepped over one byte at a time, so the scan goes on looking for a
            // valid sequence.
            ++p;
            continue;
        }
        *sequences = true;
        if (first >= 0)
            return first;
        p += extra + 1;
    }
    return first;
}

} // namespace

CsvReader::CsvReader(const char *bytes, qint64 size)
    : m_bytes(bytes), m_size(size), m_parser(std::make_unique<Parser>())
{
    int bom = 0;
    m_encoding = detectEncoding(bytes, size, &bom);
    m_pos = bom;
    // The header is the first line that is not blank.
    qint64 start = m_pos;
    // With no non-blank line the separator stays ','.
    while (start < m_size) {
        const qint64 end = lineEnd(m_bytes, start, m_size);
        if (!isBlankLine(m_bytes + start, end - start)) {
            m_separator = detectSeparator(m_bytes + start, end - start);
            break;
        }
        start = end;
    }
    // Strict mode makes a stray quote an error in csv_parse; CSV_STRICT_FINI makes an unclosed
    // quote at the end an error in csv_fini.
    csv_init(&m_parser->csv, CSV_STRICT | CSV_STRICT_FINI);
    csv_set_delim(&m_parser->csv, static_cast<unsigned char>(m_separator));
    if (bom > 0 || m_encoding == Encoding::Windows1252) {
        // UTF-8 text with a byte that is not UTF-8 is a damaged file, not
        // Windows-1252: read so, every letter of it would come out wrong.
        bool sequences = false;
        const qint64 bad = firstInvalidUtf8(m_bytes, m_size, &sequences);
        // A file with no multi-byte UTF-8 sequence and no mark is taken as plain Windows-1252.
        if (bad >= 0 && (sequences || bom > 0)) {
            // Counts the line ends at or before the bad byte. With a bad byte at 10 and lines
            // ending at 5 and 12, the line becomes 2.
            qint64 line = 1;
            for (qint64 at = 0; (at = lineEnd(m_bytes, at, m_size)) <= bad;)
                ++line;
            m_errorLine = line;
            m_error = QStringLiteral("the file is UTF-8, but this line holds a byte that is not UTF-8 (0x%1); "
                                     "save the file again as UTF-8")
                          .arg(QString::number(static_cast<unsigned char>(m_bytes[bad]), 16).toUpper());
            // Both settings make feedLine() and next() return false from now on.
            m_finished = true;
            m_pos = m_size;
        }
    }
}

CsvReader::~CsvReader()
{
    csv_free(&m_parser->csv);
}

bool CsvReader::isValidUtf8(const char *bytes, qint64 size)
{
    bool sequences = false;
    return firstInvalidUtf8(bytes, size, &sequences) < 0;
}

CsvReader::Encoding CsvReader::detectEncoding(const char *bytes, qint64 size, int *bomLength)
{
    if (bomLength)
        *bomLength = 0;
    if (size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
        if (bomLength)
            *bomLength = 3;
        return Encoding::Utf8;
    }
    return isValidUtf8(bytes, size) ? Encoding::Utf8 : Encoding::Windows1252;
}

char CsvReader::detectSeparator(const char *line, qint64 size)
{
    qint64 commas = 0;
    qint64 semicolons = 0;
    bool quoted = false;
    // Each quote flips the quoted state, so a doubled quote leaves it unchanged. For "a;b",c the
    // semicolon is inside quotes, and one comma gives ','; a tie gives ','.
    for (qint64 i = 0; i < size; ++i) {
        const char c = line[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == ',')
            ++commas;
        else if (!quoted && c == ';')
            ++semicolons;
    }
    return semicolons > commas ? ';' : ',';
}

QString CsvReader::encodingName(Encoding encoding)
{
    return encoding == Encoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1252");
}

QString CsvReader::decode(const QByteArray &field) const
{
    return m_encoding == Encoding::Utf8 ? QString::fromUtf8(field) : TextFile::decodeCp1252(field);
}

bool CsvReader::feedLine()
{
    Parser &p = *m_parser;
    // At the end, csv_fini runs only once; it hands over a last record that has no line end.
    if (m_pos >= m_size) {
        if (m_finished)
            return false;
        m_finished = true;
        if (csv_fini(&p.csv, &Parser::onField, &Parser::onRecordEnd, &p) != 0) {
            m_errorLine = p.recordStart;
            m_error =
                QStringLiteral("the quoted field that starts on line %1 is never closed").arg(p.recordStart);
        }
        return true;
    }
    const qint64 end = lineEnd(m_bytes, m_pos, m_size);
    const char *line = m_bytes + m_pos;
    const qint64 length = end - m_pos;
    m_pos = end;
    ++m_line;
    // A record's line is the first non-blank line fed after the last record ended.
    if (p.betweenRecords) {
        if (isBlankLine(line, length))
            return true;
        p.betweenRecords = false;
        p.recordStart = m_line;
    }
    const size_t used = csv_parse(&p.csv, line, size_t(length), &Parser::onField, &Parser::onRecordEnd, &p);
    // libcsv uses fewer bytes than it was given only when it stops on an error.
    if (used != size_t(length)) {
        m_errorLine = m_line;
        m_error = csv_error(&p.csv) == CSV_EPARSE
                      ? QStringLiteral("a quote stands inside a field that is not quoted, or a quoted field "
                                       "goes on after its closing quote")
                      : QString::fromLatin1(csv_strerror(csv_error(&p.csv)));
    }
    return true;
}

bool CsvReader::next(Record *record)
{
    Parser &p = *m_parser;
    // Blank lines, and lines inside a quoted field that spans lines, finish no record, so several
    // lines may be fed before one is ready.
    while (p.ready.empty()) {
        if (failed() || !feedLine())
            return false;
        // Records finished before an error are still handed out; the next call then returns false.
        if (failed() && p.ready.empty())
            return false;
    }
    Parser::RawRecord raw = std::move(p.ready.front());
    p.ready.pop_front();
    record->line = raw.line;
    record->fields.clear();
    record->fields.reserve(qsizetype(raw.fields.size()));
    for (const QByteArray &field : raw.fields)
        record->fields.append(decode(field));
    return true;
}

} // namespace torvale
