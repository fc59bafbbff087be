#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

namespace torvale {

// Reads the records of a CSV file held in memory (the client's files: a
// header row, then one record per row). Fields are split by libcsv in strict
// mode: quoted fields may hold the separator, doubled quotes and line
// breaks; blanks around an unquoted field are dropped; a quote inside an
// unquoted field or a quote that never closes is an error.
//
// Encoding: a UTF-8 byte-order mark, or bytes that are valid UTF-8 through
// and through, are read as UTF-8; anything else as Windows-1252, except a
// file that holds UTF-8 sequences (or the mark) and also bytes that are not
// UTF-8: that file is refused at the line of its first such byte.
// Line ends: CR LF, LF or a CR alone.
// Separator: the header row's comma or semicolon, whichever it has more of
// outside quotes (a comma when it has neither).
// Line numbers count physical lines from 1 (the header); a record's line is
// the line it starts on. Lines that hold only blanks are skipped.
class CsvReader
{
public:
    enum class Encoding { Utf8, Windows1252 };

    struct Record
    {
        qint64 line = 0;
        QStringList fields;
    };

    // `bytes` must stay alive while the reader is used (it may be a mapped file).
    CsvReader(const char *bytes, qint64 size);
    ~CsvReader();
    CsvReader(const CsvReader &) = delete;
    CsvReader &operator=(const CsvReader &) = delete;

    static Encoding detectEncoding(const char *bytes, qint64 size, int *bomLength = nullptr);
    static bool isValidUtf8(const char *bytes, qint64 size);
    // The separator of a header line: ';' or ','.
    static char detectSeparator(const char *line, qint64 size);
    static QString encodingName(Encoding encoding);

    Encoding encoding() const { return m_encoding; }
    char separator() const { return m_separator; }

    // The next record; false at the end of the file or on an error (see error()).
    bool next(Record *record);
    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    qint64 errorLine() const { return m_errorLine; }
    // How far the reader has come, in bytes.
    qint64 position() const { return m_pos; }
    qint64 size() const { return m_size; }

    struct Parser; // the libcsv state and the callbacks' view of it

private:
    bool feedLine();
    QString decode(const QByteArray &field) const;

    const char *m_bytes;
    qint64 m_size;
    qint64 m_pos = 0;
    qint64 m_line = 0; // the line fed last
    Encoding m_encoding = Encoding::Utf8;
    char m_separator = ',';
    bool m_finished = false;
    QString m_error;
    qint64 m_errorLine = 0;
    std::unique_ptr<Parser> m_parser;
};

} // namespace torvale
