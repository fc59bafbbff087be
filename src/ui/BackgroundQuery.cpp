#include "ui/BackgroundQuery.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"

#include <QThread>

#include <mutex>

namespace torvale {

// One piece of work: the cancel of its connection, handed over under the
// lock so Cancel never reaches a connection that is gone.
struct BackgroundQuery::Job
{
    std::mutex lock;
    std::function<void()> cancelStatement;
    bool cancelled = false;
    Done done;
};

BackgroundQuery::BackgroundQuery(const QString &connectionString, QObject *parent)
    : QObject(parent), m_connectionString(connectionString)
{
}

BackgroundQuery::~BackgroundQuery()
{
    cancel();
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool BackgroundQuery::start(Work work, Done done)
{
    if (m_thread)
        return false;
    auto job = std::make_shared<Job>();
    job->done = std::move(done);
    m_job = job;
    const QString connectionString = m_connectionString;
    m_thread = QThread::create([this, job, work = std::move(work), connectionString] {
        QString error;
        try {
            std::shared_ptr<Connection> connection = Connection::open(connectionString);
            bool go = false;
            {
                std::lock_guard<std::mutex> hold(job->lock);
                go = !job->cancelled;
                if (go)
                    job->cancelStatement = connection->canceller();
            }
            if (go) {
                try {
                    work(*connection);
                } catch (const DbError &e) {
                    error = e.description();
                }
                // The connection closes after this; Cancel must no longer reach it.
                std::lock_guard<std::mutex> hold(job->lock);
                job->cancelStatement = nullptr;
            }
        } catch (const DbError &e) {
            error = e.description();
        }
        // Delivered to this object's thread; the destructor waits for this
        // thread, so the object is there to receive it (or gone with the
        // event when it is being destroyed).
        QMetaObject::invokeMethod(
            this, [this, job, error] { finish(job, error); }, Qt::QueuedConnection);
    });
    m_thread->start();
    return true;
}

void BackgroundQuery::cancel()
{
    if (!m_job)
        return;
    std::lock_guard<std::mutex> hold(m_job->lock);
    m_job->cancelled = true;
    if (m_job->cancelStatement)
        m_job->cancelStatement();
}

void BackgroundQuery::finish(const std::shared_ptr<Job> &job, const QString &error)
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    Outcome outcome;
    {
        std::lock_guard<std::mutex> hold(job->lock);
        outcome.cancelled = job->cancelled;
    }
    outcome.error = error;
    m_job.reset();
    if (job->done)
        job->done(outcome);
}

} // namespace torvale
