#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace torvale {

// A small tmpfs of its own, mounted where the test may (as root): the only
// way to meet a really full disk without filling the machine's. Tests skip
// with reason() when it cannot be mounted.
class SmallFileSystem
{
public:
    // `options` as mount's: "size=64k" by default.
    explicit SmallFileSystem(const char *options = "size=64k")
    {
        if (m_dir.isValid() &&
            ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options) == 0)
            m_mounted = true;
        else
            m_reason = QStringLiteral("cannot mount a small tmpfs (needs root): ") +
                       QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallFileSystem()
    {
        if (m_mounted && ::umount(QFile::encodeName(m_dir.path()).constData()) != 0)
            qWarning("cannot unmount %s", qPrintable(m_dir.path()));
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Writes the file "filler" until the file system has no room left.
    bool fill()
    {
        const int fd = ::open(QFile::encodeName(filePath(QStringLiteral("filler"))).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        const bool full = errno == ENOSPC;
        // Single bytes take what is left of a partly used page.
        while (::write(fd, "f", 1) > 0) {
        }
        ::close(fd);
        return full;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_reason;
};

} // namespace torvale
