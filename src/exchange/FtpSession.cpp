#include "FtpSession.h"

#include "core/platform/FailureLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTimer>

#include <curl/curl.h>

#include <mutex>

namespace torvale {

struct FtpSession::Task
{
    Job job = Job::List;
    QString name;          // the file's name on the server as shown (empty for a listing)
    QByteArray rawName;    // the file's name as the server's bytes
    QString localPath;     // where a fetched file goes, or the file sent
    QByteArray listing;    // the listing as libcurl hands it over (line ends made LF)
    QByteArray rawListing; // the listing as the server sent it
    std::unique_ptr<QSaveFile> target;
    std::unique_ptr<QFile> source;
    QString localError; // why the local file could not be written or read
    qint64 bytes = 0;
    qint64 reported = -1; // the count last reported by progress()
    FtpSession *session = nullptr;
};

namespace {

CURLM *multiOf(void *p)
{
    return static_cast<CURLM *>(p);
}
CURL *easyOf(void *p)
{
    return static_cast<CURL *>(p);
}

// Keeps the data received on a transfer's data connection as it arrived.
int keepDataIn(CURL *, curl_infotype type, char *data, size_t size, void *buffer)
{
    if (type == CURLINFO_DATA_IN)
        static_cast<QByteArray *>(buffer)->append(data, qsizetype(size));
    return 0;
}

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

FtpSession::FtpSession(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    initialiseCurlOnce();
    // While a job runs, the window thread's event loop lets libcurl do what
    // its sockets allow every few milliseconds; libcurl never blocks in it.
    m_timer->setInterval(tickMs);
    connect(m_timer, &QTimer::timeout, this, &FtpSession::tick);
    m_multi = curl_multi_init();
}

FtpSession::~FtpSession()
{
    dropAll();
    if (m_easy)
        curl_easy_cleanup(easyOf(m_easy));
    curl_multi_cleanup(multiOf(m_multi));
}

void FtpSession::open(const FtpLogin &login)
{
    dropAll();
    if (m_easy)
        curl_easy_cleanup(easyOf(m_easy));
    CURL *easy = curl_easy_init();
    m_easy = easy;
    m_address = login.address;
    m_folder = login.folder;
    m_stallSeconds = login.stallSeconds;
    // libcurl copies the strings; the password lives on only in its handle.
    curl_easy_setopt(easy, CURLOPT_USERNAME, login.user.toUtf8().constData());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, login.password.toUtf8().constData());
    curl_easy_setopt(easy, CURLOPT_USE_SSL, long(login.plain ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!login.caFile.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, QFile::encodeName(login.caFile).constData());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(login.connectTimeoutSeconds));
    curl_easy_setopt(easy, CURLOPT_FTP_RESPONSE_TIMEOUT, long(login.connectTimeoutSeconds));
    // A transfer slower than one byte a second for the stall time (libcurl
    // averages the speed over the last few seconds) is given up.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(login.stallSeconds));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorText);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &FtpSession::progressCallback);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &FtpSession::writeCallback);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &FtpSession::readCallback);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &keepDataIn);
}

void FtpSession::enqueue(std::shared_ptr<Task> task)
{
    // The first job starts from the event loop, so every job of a command is
    // queued before one of them can fail (and drop the others).
    m_jobs.enqueue(std::move(task));
    if (m_jobs.size() == 1 && !m_current)
        QTimer::singleShot(0, this, &FtpSession::startNext);
}

void FtpSession::list()
{
    auto task = std::make_shared<Task>();
    task->job = Job::List;
    enqueue(task);
}

void FtpSession::fetch(const QByteArray &serverName, const QString &localPath)
{
    auto task = std::make_shared<Task>();
    task->job = Job::Fetch;
    task->name = ExchangeRules::shownName(serverName);
    task->rawName = serverName;
    task->localPath = localPath;
    enqueue(task);
}

void FtpSession::send(const QString &localPath, const QString &serverName)
{
    auto task = std::make_shared<Task>();
    task->job = Job::Send;
    task->name = serverName;
    task->localPath = localPath;
    enqueue(task);
}

void FtpSession::cancel()
{
    if (!isBusy())
        return;
    if (m_inCurl) {
        // Not from inside libcurl: the next event finishes it.
        QTimer::singleShot(0, this, &FtpSession::cancel);
        return;
    }
    dropAll();
    emit cancelled();
}

void FtpSession::dropAll()
{
    m_jobs.clear();
    m_timer->stop();
    if (m_current) {
        curl_multi_remove_handle(multiOf(m_multi), easyOf(m_easy));
        if (m_current->target)
            m_current->target->cancelWriting();
        m_current.reset(); // an uncommitted target removes its temporary file
    }
}

void FtpSession::startNext()
{
    if (m_current || m_jobs.isEmpty() || !m_easy || m_inCurl)
        return;
    std::shared_ptr<Task> task = m_jobs.dequeue();
    task->session = this;
    CURL *easy = easyOf(m_easy);
    m_errorText[0] = '\0';
    QByteArray url;
    switch (task->job) {
    case Job::List:
        url = ExchangeRules::folderUrl(m_address, m_folder);
        break;
    case Job::Fetch: {
        // The server's own bytes, percent-encoded: a name that is not UTF-8
        // is found by them alone.
        url = ExchangeRules::fileUrl(m_address, m_folder, task->rawName);
        task->target = std::make_unique<QSaveFile>(task->localPath);
        if (!task->target->open(QIODevice::WriteOnly)) {
            const QString message =
                tr("The file %1 could not be written: %2").arg(task->localPath, task->target->errorString());
            dropAll();
            emit failed(message);
            return;
        }
        break;
    }
    case Job::Send:
        url = ExchangeRules::fileUrl(m_address, m_folder, task->name);
        task->source = std::make_unique<QFile>(task->localPath);
        if (!task->source->open(QIODevice::ReadOnly)) {
            const QString message =
                tr("The file %1 could not be read: %2").arg(task->localPath, task->source->errorString());
            dropAll();
            emit failed(message);
            return;
        }
        break;
    }
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_DIRLISTONLY, long(task->job == Job::List));
    curl_easy_setopt(easy, CURLOPT_UPLOAD, long(task->job == Job::Send));
    if (task->job == Job::Send)
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(task->source->size()));
    // libcurl turns every CR LF and lone CR of a listing into LF before it
    // hands the listing over, so a line feed inside a name could not be told
    // from the end of a name. Its debug channel, on during a listing only,
    // passes the data as received; nothing else of that channel is kept.
    curl_easy_setopt(easy, CURLOPT_VERBOSE, long(task->job == Job::List));
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, &task->rawListing);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, task.get());
    curl_easy_setopt(easy, CURLOPT_READDATA, task.get());
    m_current = task;
    curl_multi_add_handle(multiOf(m_multi), easy);
    m_timer->start();
    emit started(task->job, task->name);
}

void FtpSession::checkDone()
{
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(multiOf(m_multi), &left)) {
        if (message->msg == CURLMSG_DONE && m_current && message->easy_handle == m_easy) {
            finishCurrent(int(message->data.result));
            return; // the next job, if any, has its own messages
        }
    }
}

void FtpSession::finishCurrent(int curlCode)
{
    curl_multi_remove_handle(multiOf(m_multi), easyOf(m_easy));
    std::shared_ptr<Task> task = std::move(m_current);
    m_current.reset();
    if (curlCode == CURLE_OK && task->job == Job::Fetch && !task->target->commit()) {
        task->localError = task->target->errorString();
        curlCode = CURLE_WRITE_ERROR;
    }
    if (curlCode != CURLE_OK) {
        if (task->target)
            task->target->cancelWriting();
        const QString message = describeFailure(curlCode, *task);
        task.reset();
        dropAll();
        emit failed(message);
        return;
    }
    switch (task->job) {
    case Job::List:
        emit listed(
            ExchangeRules::listingNames(task->rawListing.isEmpty() ? task->listing : task->rawListing));
        break;
    case Job::Fetch:
        emit fetched(task->localPath, task->bytes);
        break;
    case Job::Send:
        emit sent(task->name, task->bytes);
        break;
    }
    if (m_jobs.isEmpty() && !m_current)
        emit finished();
    else
        startNext();
}

QString FtpSession::describeFailure(int curlCode, const Task &task) const
{
    const QString host = m_address.host;
    const QString detail = QString::fromUtf8(m_errorText).trimmed();
    const QString name = task.name;
    switch (curlCode) {
    case CURLE_LOGIN_DENIED:
        return tr("The FTP site %1 refused the login name or the password.").arg(host);
    case CURLE_COULDNT_RESOLVE_HOST:
        return tr("The FTP site %1 is unknown: no host has that name.").arg(host);
    case CURLE_COULDNT_CONNECT:
        return tr("The FTP site %1 cannot be reached on port %2.").arg(host).arg(m_address.port);
    case CURLE_OPERATION_TIMEDOUT:
        // libcurl's words for its low-speed limit, the only one of its
        // timeouts that ends a transfer under way.
        if (detail.startsWith(QLatin1String("Operation too slow"))) {
            if (task.job == Job::List)
                return tr("The listing of the FTP site %1 stalled: nothing arrived for %2 seconds, so it "
                          "was given up.")
                    .arg(host)
                    .arg(m_stallSeconds);
            if (task.job == Job::Fetch)
                return tr("The transfer of %1 from the FTP site %2 stalled: nothing arrived for %3 seconds, "
                          "so it was given up.")
                    .arg(name, host)
                    .arg(m_stallSeconds);
            return tr("The transfer of %1 to the FTP site %2 stalled: nothing went through for %3 seconds, "
                      "so it was given up.")
                .arg(name, host)
                .arg(m_stallSeconds);
        }
        return tr("The FTP site %1 did not answer in time.").arg(host);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
        return tr("The certificate of the FTP site %1 was refused, so nothing was sent to it (%2).")
            .arg(host, detail);
    case CURLE_USE_SSL_FAILED:
        return tr("The FTP site %1 offers no encrypted link. Plain FTP is used only for the hosts "
                  "listed under PlainFtpHosts in torvale.ini.")
            .arg(host);
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return tr("The file %1 is not on the FTP site %2.").arg(name, host);
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_UPLOAD_FAILED:
        return tr("The FTP site %1 refused the file %2 (%3).").arg(host, name, detail);
    case CURLE_WRITE_ERROR:
        if (!task.localError.isEmpty())
            return tr("The file %1 could not be written: %2").arg(task.localPath, task.localError);
        break;
    case CURLE_READ_ERROR:
        if (!task.localError.isEmpty())
            return tr("The file %1 could not be read: %2").arg(task.localPath, task.localError);
        break;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
        if (name.isEmpty())
            return tr("The connection to the FTP site %1 was lost while listing its files.").arg(host);
        return tr("The connection to the FTP site %1 was lost during the transfer of %2.").arg(host, name);
    default:
        break;
    }
    return tr("The transfer with the FTP site %1 failed: %2%3")
        .arg(host, QString::fromUtf8(curl_easy_strerror(CURLcode(curlCode))),
             detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail));
}

void FtpSession::tick()
{
    int running = 0;
    m_inCurl = true;
    curl_multi_perform(multiOf(m_multi), &running);
    m_inCurl = false;
    checkDone();
    if (!m_current)
        m_timer->stop();
}

size_t FtpSession::writeCallback(char *data, size_t size, size_t count, void *taskData)
{
    auto *task = static_cast<Task *>(taskData);
    const qint64 length = qint64(size * count);
    if (task->job == Job::List) {
        task->listing.append(data, length);
        return size_t(length);
    }
    if (task->target->write(data, length) != length) {
        task->localError = task->target->errorString();
        return 0; // libcurl ends the transfer with a write error
    }
    task->bytes += length;
    return size_t(length);
}

size_t FtpSession::readCallback(char *data, size_t size, size_t count, void *taskData)
{
    auto *task = static_cast<Task *>(taskData);
    const qint64 read = task->source->read(data, qint64(size * count));
    if (read < 0) {
        task->localError = task->source->errorString();
        return CURL_READFUNC_ABORT;
    }
    task->bytes += read;
    return size_t(read);
}

int FtpSession::progressCallback(void *self, long long, long long downNow, long long, long long upNow)
{
    auto *session = static_cast<FtpSession *>(self);
    if (session->m_current && session->m_current->job != Job::List) {
        Task &task = *session->m_current;
        const qint64 bytes = task.job == Job::Send ? upNow : downNow;
        if (bytes != task.reported) {
            task.reported = bytes;
            emit session->progress(task.job, bytes);
        }
    }
    return 0;
}

LibraryNotice FtpSession::libraryNotice()
{
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    return {QStringLiteral("libcurl"), info && info->version ? QString::fromLatin1(info->version) : QString(),
            QCoreApplication::translate("FtpSession", "curl licence (MIT-style)")};
}

} // namespace torvale
