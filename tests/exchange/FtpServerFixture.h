#pragma once

// A throwaway FTP server on the loopback address for the transfer tests: the
// system's vsftpd in the foreground with a configuration, a self-signed
// certificate and a local user of its own, all removed afterwards. It needs
// root (to add the user); reason() says why it cannot run otherwise.

#include "LoopbackPorts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace torvale {

class FtpServerFixture
{
public:
    static constexpr const char *vsftpd = "/usr/sbin/vsftpd";

    // The temporary root holds the key, certificate, configuration and home folder, and it is
    // deleted together with the fixture.
    FtpServerFixture() { m_root.setAutoRemove(true); }
    ~FtpServerFixture() { tearDown(); }

    // Why the server cannot run here; empty when it can.
    static QString reason()
    {
        // Checked first because useradd, chpasswd and the chown of the home folder all need an
        // effective user id of 0.
        if (::geteuid() != 0)
            return QStringLiteral("the FTP tests add a throwaway local user and so must run as root");
        if (!QFile::exists(QString::fromLatin1(vsftpd)))
            return QStringLiteral("vsftpd is not installed (scripts/install-deps.sh installs it)");
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            return QStringLiteral("openssl is not installed (scripts/install-deps.sh installs it)");
        return QString();
    }

    // Makes the certificate and the user once, then starts the server.
    bool setUp(QString *error)
    {
        if (!m_root.isValid())
            return fail(error, QStringLiteral("no temporary folder"));
        // Opens the root to group and others for reading and traversal, so the added user's
        // sessions can reach the home folder inside it.
        QFile::setPermissions(m_root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                 QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                 QFile::ExeOther);
        // home is the user's home and what the server lists; empty is the folder given to vsftpd
        // as secure_chroot_dir.
        QDir(m_root.path()).mkpath(QStringLiteral("home"));
        QDir(m_root.path()).mkpath(QStringLiteral("empty"));
        if (!run(QStringLiteral("openssl"),
                 {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                  "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", path("key.pem"), "-out",
                  path("cert.pem")},
                 {}, error))
            return false;
        // The user name is built from the process id, keeping at most five digits: pid 1234567
        // gives tvftp34567.
        m_user = QStringLiteral("tvftp%1").arg(::getpid() % 100000);
        // Id128 gives 32 hex digits with no braces or dashes, and 16 of them follow the Tv-
        // prefix.
        m_password = QStringLiteral("Tv-") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        // The shell must be one of /etc/shells for the PAM stack of vsftpd.
        if (!run(QStringLiteral("useradd"), {"-M", "-d", home(), "-s", "/bin/sh", m_user}, {}, error))
            return false;
        // Set as soon as useradd succeeds, so tearDown() deletes the user even if a later step
        // fails.
        m_userAdded = true;
        // chpasswd reads user:password lines on standard input, so the password is never on a
        // command line.
        if (!run(QStringLiteral("chpasswd"), {},
                 (m_user + QLatin1Char(':') + m_password + QLatin1Char('\n')).toUtf8(), error))
            return false;
        // -M kept useradd from creating the home folder, and this process made it as root, so its
        // owner is changed here.
        const passwd *entry = ::getpwnam(m_user.toLocal8Bit().constData());
        if (!entry || ::chown(QFile::encodeName(home()).constData(), entry->pw_uid, entry->pw_gid) != 0)
            return fail(error, QStringLiteral("cannot give the home folder to %1").arg(m_user));
        // Kept for put() and putRaw(), which hand each new file to the user.
        m_uid = entry->pw_uid;
        m_gid = entry->pw_gid;
        return start(error);
    }

    // Can be called again after kill() to restart with the same user and certificate; each call
    // takes new ports and rewrites vsftpd.conf.
    bool start(QString *error)
    {
        m_port = freeLoopbackPort();
        // The passive data ports run from this port up to 40 above it, capped at 65535 by the
        // std::min below.
        const int passive = freeLoopbackPort();
        if (m_port == 0 || passive == 0)
            return fail(error, QStringLiteral("no free port on the loopback address"));
        QFile conf(path("vsftpd.conf"));
        if (!conf.open(QIODevice::WriteOnly))
            return fail(error, conf.errorString());
        // background=NO keeps vsftpd as the QProcess child, so its sessions are found under its
        // pid; the ssl options require TLS for logins and data, and local_max_rate is maxRate
        // bytes a second.
        conf.write(QStringLiteral(
                       "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=%1\n"
                       "background=NO\nanonymous_enable=NO\nlocal_enable=YES\nwrite_enable=YES\n"
                       "local_umask=022\nssl_enable=YES\nrequire_ssl_reuse=NO\nforce_local_data_ssl=YES\n"
                       "force_local_logins_ssl=YES\nrsa_cert_file=%2\nrsa_private_key_file=%3\n"
                       "pasv_enable=YES\npasv_address=127.0.0.1\npasv_min_port=%4\npasv_max_port=%5\n"
                       "seccomp_sandbox=NO\nsecure_chroot_dir=%6\ncheck_shell=NO\n"
                       "pam_service_name=vsftpd\nxferlog_enable=NO\nforce_dot_files=YES\nlocal_max_rate=%7\n")
                       .arg(m_port)
                       .arg(path("cert.pem"), path("key.pem"))
                       .arg(passive)
                       .arg(std::min(passive + 40, 65535))
                       .arg(path("empty"))
                       .arg(maxRate)
                       .toUtf8());
        conf.close();
        m_server = std::make_unique<QProcess>();
        // Merged, so readAll() after a failure to listen returns whatever vsftpd wrote on either
        // channel.
        m_server->setProcessChannelMode(QProcess::MergedChannels);
        m_server->start(QString::fromLatin1(vsftpd), {path("vsftpd.conf")});
        if (!m_server->waitForStarted(5000))
            return fail(error, QStringLiteral("vsftpd did not start: ") + m_server->errorString());
        QElapsedTimer waited;
        waited.start();
        // Polls every 20 ms by connecting to the control port, and gives up with an error if
        // vsftpd exits or 10 seconds pass.
        while (!loopbackPortOpen(m_port)) {
            if (m_server->state() == QProcess::NotRunning || waited.elapsed() > 10000)
                return fail(error, QStringLiteral("vsftpd did not listen: ") +
                                       QString::fromLocal8Bit(m_server->readAll()));
            QThread::msleep(20);
        }
        return true;
    }

    // Stops the server and every session process it forked, at once.
    void kill()
    {
        // Nothing to do before start() or once the server has exited.
        if (!m_server || m_server->state() == QProcess::NotRunning)
            return;
        const pid_t server = pid_t(m_server->processId());
        // The descendants are collected while the server is alive; after it dies they are
        // reparented and no longer found under its pid.
        for (pid_t child : descendants(server))
            ::kill(child, SIGKILL);
        ::kill(server, SIGKILL);
        m_server->waitForFinished(5000);
        // Resetting makes isRunning() false and a later kill() or freezeSessions() a no-op.
        m_server.reset();
    }
    bool isRunning() const { return m_server && m_server->state() == QProcess::Running; }

    // Stops (SIGSTOP) or lets go on (SIGCONT) every session process: a
    // transfer then stalls with its connections open, as behind a hung
    // server or a dead route.
    void freezeSessions(bool frozen)
    {
        if (!m_server || m_server->state() == QProcess::NotRunning)
            return;
        // The listening server process itself is left running; only its descendants are stopped or
        // continued.
        for (pid_t child : descendants(pid_t(m_server->processId())))
            ::kill(child, frozen ? SIGSTOP : SIGCONT);
    }

    void tearDown()
    {
        kill();
        if (m_userAdded) {
            // userdel errors are dropped, since tearDown() also runs from the destructor and has
            // nowhere to report them.
            QString ignored;
            run(QStringLiteral("userdel"), {m_user}, {}, &ignored);
            m_userAdded = false;
        }
    }

    // Puts a file into the user's home folder (what the server lists).
    bool put(const QString &name, const QByteArray &bytes) const
    {
        const QString file = QDir(home()).filePath(name);
        QFile out(file);
        // A short write counts as failure.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return false;
        out.close();
        // The file was written as root, so it is handed to the user that the server's sessions run
        // as.
        return ::chown(QFile::encodeName(file).constData(), m_uid, m_gid) == 0;
    }
    // The same with a name of raw bytes (not necessarily UTF-8), through the
    // system's calls: Qt's file names are text.
    bool putRaw(const QByteArray &name, const QByteArray &bytes) const
    {
        // The name is appended as raw bytes with no conversion, so a name that is not valid text
        // keeps its exact bytes.
        const QByteArray file = QFile::encodeName(home()) + '/' + name;
        // O_TRUNC replaces an earlier file of the same name, and 0644 lets others read it.
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        const bool owned = ::fchown(fd, m_uid, m_gid) == 0;
        // close is evaluated first, so the descriptor is released whatever happened; the result is
        // true only if close, write and fchown all succeeded.
        return ::close(fd) == 0 && written && owned;
    }
    // Empties the home folder.
    void clearHome() const
    {
        // By the system's calls, so that names that are not UTF-8 go as well.
        const QByteArray folder = QFile::encodeName(home());
        if (DIR *dir = ::opendir(folder.constData())) {
            QList<QByteArray> names;
            while (const dirent *entry = ::readdir(dir)) {
                // Directories, . and .. among them, are skipped, so subfolders stay; an entry
                // whose d_type is DT_UNKNOWN is treated as a file.
                if (entry->d_type != DT_DIR)
                    names << QByteArray(entry->d_name);
            }
            ::closedir(dir);
            // Names are gathered first and unlinked after closedir, so the folder is not changed
            // while it is being read.
            for (const QByteArray &name : names)
                ::unlink((folder + '/' + name).constData());
        }
    }

    QString home() const { return path("home"); }
    QString caFile() const { return path("cert.pem"); }
    // host:port of the control connection; the port is 0 before start().
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    const QString &user() const { return m_user; }
    const QString &password() const { return m_password; }

    // The server sends at most this many bytes a second to a session.
    static constexpr int maxRate = 1000000;

private:
    // Names a file directly in the temporary root.
    QString path(const char *name) const { return QDir(m_root.path()).filePath(QString::fromLatin1(name)); }

    // Sets *error when one is given and returns false, so callers can write return fail(...).
    static bool fail(QString *error, const QString &text)
    {
        if (error)
            *error = text;
        return false;
    }

    // Fails if the program does not start within 5 s, does not finish within 60 s, crashes or
    // exits non-zero, and then puts its merged output into *error.
    static bool run(const QString &program, const QStringList &arguments, const QByteArray &input,
                    QString *error)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForStarted(5000))
            return fail(error, program + QStringLiteral(" did not start"));
        if (!input.isEmpty())
            process.write(input);
        // Closing stdin lets a program that reads it, as chpasswd does, see end of input and
        // finish.
        process.closeWriteChannel();
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return fail(error,
                        program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll()));
        return true;
    }

    // Every process below `root`, from /proc.
    static QList<pid_t> descendants(pid_t root)
    {
        // Maps each numeric /proc entry to its parent pid, read from its stat file.
        QHash<pid_t, pid_t> parentOf;
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool numeric = false;
            const pid_t pid = pid_t(entry.toInt(&numeric));
            if (!numeric)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            // The command name in parentheses may contain spaces or ')', so fields start after the
            // last ')': for "12 (vsftpd) S 5 ..." mid(close + 2) is "S 5 ..." and fields.at(1) is
            // 5.
            const qsizetype close = text.lastIndexOf(')');
            const QList<QByteArray> fields = text.mid(close + 2).split(' ');
            if (fields.size() > 1)
                parentOf.insert(pid, pid_t(fields.at(1).toInt()));
        }
        QList<pid_t> found;
        QList<pid_t> parents{root};
        // Breadth-first from root: each pid found is queued as a parent in turn, and
        // found.contains keeps any pid from being added twice.
        while (!parents.isEmpty()) {
            const pid_t parent = parents.takeFirst();
            for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
                if (it.value() == parent && !found.contains(it.key())) {
                    found << it.key();
                    parents << it.key();
                }
            }
        }
        // root itself is not in the list.
        return found;
    }

    QTemporaryDir m_root;
    std::unique_ptr<QProcess> m_server;
    QString m_user;
    QString m_password;
    // Owner given to files placed in the home folder; 0 until setUp() has looked the user up.
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    bool m_userAdded = false;
    // Control port from the last start().
    int m_port = 0;
};

} // namespace torvale
