#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace torvale {

// The program's text files: Windows-1252, every line ended by CR LF.
// Reading accepts CR LF, LF or CR as line ends, and honours a byte-order
// mark: a file that starts with the UTF-8, UTF-16 LE or UTF-16 BE mark is
// read in that encoding (an editor may have saved it so).
namespace TextFile {

enum class Status {
    Ok,
    Missing, // the file does not exist; error stays empty
    Failed   // the file exists but could not be read; error says why
};

struct LineResult
{
    Status status = Status::Missing;
    QString text;
    QString error;
    bool ok() const { return status == Status::Ok; }
};

struct LinesResult
{
    Status status = Status::Missing;
    QStringList lines;
    QString error;
    bool ok() const { return status == Status::Ok; }
};

// How a file without a byte-order mark is read.
enum class Encoding { Cp1252, Utf8 };

// The first line without its line end; an empty file gives an empty line.
LineResult readFirstLine(const QString &path);
// Every line without its line end. A line end at the end of the file does
// not add an empty line; an empty file has no lines.
LinesResult readLines(const QString &path, Encoding encoding = Encoding::Cp1252);

// The text of a file's bytes: a byte-order mark chooses the encoding and is
// dropped; without one the bytes are read in `encoding`.
QString decode(const QByteArray &bytes, Encoding encoding = Encoding::Cp1252);

// How sure a written file must be before writeText returns.
enum class Durability {
    Written, // every byte reached the file system (a full disk is reported)
    Synced   // and the file system has put it on the disk: for a file that is a record
};

// Writes each line followed by CR LF. The file is written whole or not at
// all: on failure (a full disk included) the old file, if any, is left as it
// was and false is returned with the reason in *error.
bool writeText(const QString &path, const QStringList &lines, QString *error = nullptr,
               Durability durability = Durability::Written);

// Writes bytes as they are, whole or not at all, as writeText does.
bool writeBytes(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                Durability durability = Durability::Written);

// Appends each line followed by CR LF (Windows-1252) and puts the bytes on
// the disk before returning (for a log that is a record, such as an undo
// file); a file that did not exist is created. False with the reason in
// *error when the bytes are not all on the disk.
bool appendText(const QString &path, const QStringList &lines, QString *error = nullptr);

// Characters outside the code page become '?'. The five bytes the code page
// leaves undefined read as U+0081, U+008D, U+008F, U+0090 and U+009D and are
// written back as the same bytes.
QByteArray encodeCp1252(const QString &text);
QString decodeCp1252(const QByteArray &bytes);

} // namespace TextFile
} // namespace torvale
