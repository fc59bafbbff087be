#pragma once

#include "core/platform/ProgramInfo.h"
#include "exchange/ExchangeRules.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <memory>

class QSaveFile;
class QFile;
class QTimer;

namespace torvale {

// How to reach the server. The password is handed to libcurl when the
// session opens and is not kept anywhere else.
struct FtpLogin
{
    ServerAddress address;
    QString user;
    QString password;
    QString folder;     // empty: the login folder
    bool plain = false; // plain FTP; otherwise FTP with explicit TLS, certificate verified
    QString caFile;     // empty: the system's certificate authorities
    int connectTimeoutSeconds = 20;
    // A transfer that moves no byte for this long is given up as stalled.
    int stallSeconds = 60;
};

// One FTP session with the server, through libcurl's multi interface driven
// by the calling thread's event loop (a timer while a job runs), so a
// window that runs a transfer stays responsive. Jobs run one after another
// on one connection; the first failure drops the jobs behind it.
class FtpSession : public QObject
{
    Q_OBJECT

public:
    enum class Job { List, Fetch, Send };

    explicit FtpSession(QObject *parent = nullptr);
    ~FtpSession() override;

    // libcurl, with the version the program runs with, for the About window.
    static LibraryNotice libraryNotice();

    // Prepares the connection (signing on happens with the first job).
    // Forgets jobs and a connection of an earlier login.
    void open(const FtpLogin &login);
    bool isOpen() const { return m_easy != nullptr; }
    bool isBusy() const { return m_current != nullptr || !m_jobs.isEmpty(); }

    // Queues a listing of the folder's names.
    void list();
    // Queues a fetch of `serverName` (the server's bytes, as listed) into
    // `localPath`: written beside it and renamed into place when the whole
    // file has arrived. Signals and messages name it as
    // ExchangeRules::shownName shows it.
    void fetch(const QByteArray &serverName, const QString &localPath);
    // Queues sending `localPath` under `serverName`.
    void send(const QString &localPath, const QString &serverName);
    // Stops the running job and drops the rest; emits cancelled().
    void cancel();

signals:
    // The job that starts now, with its file name (empty for a listing).
    void started(torvale::FtpSession::Job job, const QString &name);
    // Bytes received or sent so far by the running job.
    void progress(torvale::FtpSession::Job job, qint64 bytes);
    // The names of the folder as the server's bytes (ExchangeRules::listingNames).
    void listed(const QList<QByteArray> &names);
    void fetched(const QString &localPath, qint64 bytes);
    void sent(const QString &serverName, qint64 bytes);
    // Every queued job is done.
    void finished();
    // A job failed: one sentence naming the cause. The jobs behind it are dropped.
    void failed(const QString &message);
    void cancelled();

private:
    struct Task;
    static constexpr int tickMs = 5;

    void enqueue(std::shared_ptr<Task> task);
    void startNext();
    void finishCurrent(int curlCode);
    void checkDone();
    void dropAll();
    void tick();
    QString describeFailure(int curlCode, const Task &task) const;

    static size_t writeCallback(char *data, size_t size, size_t count, void *task);
    static size_t readCallback(char *data, size_t size, size_t count, void *task);
    static int progressCallback(void *self, long long downTotal, long long downNow, long long upTotal,
                                long long upNow);

    void *m_multi = nullptr;
    void *m_easy = nullptr;
    ServerAddress m_address;
    QString m_folder;
    int m_stallSeconds = 0;
    char m_errorText[256] = {};
    QQueue<std::shared_ptr<Task>> m_jobs;
    std::shared_ptr<Task> m_current;
    QTimer *m_timer = nullptr;
    bool m_inCurl = false;
};

} // namespace torvale
