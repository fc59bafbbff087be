#include "core/files/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace torvale::TextFile {

namespace {

// Bytes 0x80-0x9F. The undefined ones stand for the C1 control of the same value.
constexpr char16_t kHighHalf[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char encodeChar(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i) {
        if (kHighHalf[i] == c)
            return char(0x80 + i);
    }
    return '?';
}

QString cannotRead(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

// Opens path for reading; on failure sets status (Missing or Failed) and error.
bool openForReading(QFile &file, Status &status, QString &error)
{
    if (file.open(QIODevice::ReadOnly)) {
        status = Status::Ok;
        return true;
    }
    if (QFileInfo::exists(file.fileName())) {
        status = Status::Failed;
        error = cannotRead(file.fileName(), file.errorString());
    } else {
        status = Status::Missing;
    }
    return false;
}

} // namespace

QByteArray encodeCp1252(const QString &text)
{
    // Plain ASCII is the same in the code page.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLatin1();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A character outside the basic plane is one '?', not one per half.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        bytes.append(encodeChar(c.unicode()));
    }
    return bytes;
}

QString decodeCp1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        *out++ =
            (byte >= 0x80 && byte < 0xA0) ? QChar(kHighHalf[byte - 0x80]) : QChar(QLatin1Char(char(byte)));
    }
    return text;
}

QString decode(const QByteArray &bytes, Encoding encoding)
{
    std::optional<QStringConverter::Encoding> marked;
    qsizetype skip = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        marked = QStringConverter::Utf8;
        skip = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        marked = QStringConverter::Utf16LE;
        skip = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        marked = QStringConverter::Utf16BE;
        skip = 2;
    } else if (encoding == Encoding::Utf8) {
        marked = QStringConverter::Utf8;
    }
    if (!marked)
        return decodeCp1252(bytes);
    QStringDecoder decoder(*marked, QStringConverter::Flag::Stateless);
    return decoder.decode(QByteArrayView(bytes).sliced(skip));
}

namespace {

// The text up to the first line end.
QString firstLineOf(const QString &text)
{
    const auto end =
        std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    return text.left(end - text.cbegin());
}

} // namespace

LineResult readFirstLine(const QString &path)
{
    LineResult result;
    QFile file(path);
    if (!openForReading(file, result.status, result.error))
        return result;

    const QByteArray head = file.peek(3);
    if (head.startsWith("\xEF\xBB\xBF") || head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        // A marked file is small (a settings file): read it whole.
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            result.status = Status::Failed;
            result.error = cannotRead(path, file.errorString());
            return result;
        }
        result.text = firstLineOf(decode(bytes));
        return result;
    }

    QByteArray line;
    for (;;) {
        const QByteArray chunk = file.read(4096);
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError) {
            result.status = Status::Failed;
            result.error = cannotRead(path, file.errorString());
            return result;
        }
        const auto end =
            std::find_if(chunk.cbegin(), chunk.cend(), [](char b) { return b == '\r' || b == '\n'; });
        line.append(chunk.cbegin(), end - chunk.cbegin());
        if (end != chunk.cend() || chunk.isEmpty())
            break;
    }
    result.text = decodeCp1252(line);
    return result;
}

LinesResult readLines(const QString &path, Encoding encoding)
{
    LinesResult result;
    QFile file(path);
    if (!openForReading(file, result.status, result.error))
        return result;

    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.status = Status::Failed;
        result.error = cannotRead(path, file.errorString());
        return result;
    }

    const QString text = decode(bytes, encoding);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        result.lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        result.lines.append(text.mid(start));
    return result;
}

namespace {

// The lines in the code page, each followed by CR LF.
QByteArray linesBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes.append(encodeCp1252(line));
        bytes.append("\r\n");
    }
    return bytes;
}

// Writes every byte to an open file; the system's reason when that failed.
// Qt reports a write that the disk cut short as "Unknown error": the
// system names the cause ("No space left on device") on the next write.
QString writeAllBytes(int fd, const QByteArray &bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
        at += n;
    }
    return QString();
}

// Puts the folder of a file on the disk (a new or renamed name in it);
// the reason when that failed.
QString syncFolderOf(const QString &path)
{
    QString reason;
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0 || ::fsync(fd) != 0)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
    return reason;
}

} // namespace

bool writeText(const QString &path, const QStringList &lines, QString *error, Durability durability)
{
    return writeBytes(path, linesBytes(lines), error, durability);
}

bool writeBytes(const QString &path, const QByteArray &bytes, QString *error, Durability durability)
{
    // QSaveFile writes a temporary file beside the target and renames it over
    // the target on commit; left uncommitted, the temporary file is removed.
    // commit() does not report a failed final flush of its buffer (a full
    // disk), so the bytes are flushed and checked before it.
    QSaveFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
    } else if (const QString written = writeAllBytes(file.handle(), bytes); !written.isEmpty()) {
        reason = written;
    } else if (durability == Durability::Synced && ::fsync(file.handle()) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
    } else if (!file.commit()) {
        reason = file.errorString();
    } else if (durability == Durability::Synced) {
        // The rename is on the disk once the folder is.
        reason = syncFolderOf(path);
    }
    if (reason.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason);
    return false;
}

bool appendText(const QString &path, const QStringList &lines, QString *error)
{
    const QByteArray bytes = linesBytes(lines);
    const bool existed = QFileInfo::exists(path);
    QFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        reason = file.errorString();
    } else if (const QString written = writeAllBytes(file.handle(), bytes); !written.isEmpty()) {
        reason = written;
    } else if (::fsync(file.handle()) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    file.close();
    if (reason.isEmpty() && !existed) {
        // A new file's name is on the disk once its folder is.
        reason = syncFolderOf(path);
    }
    if (reason.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("Cannot append to %1: %2").arg(QDir::toNativeSeparators(path), reason);
    return false;
}

} // namespace torvale::TextFile
