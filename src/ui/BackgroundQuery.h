#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QThread;

namespace torvale {

class Connection;

// Database work that runs on a thread and a connection of its own, so the
// window that asked for it stays usable: a report window's figures, with
// Cancel. One piece of work at a time.
//
// The work runs on the other thread with the connection it opened there; a
// DbError it throws (or the opening throws) becomes the outcome's error.
// Afterwards `done` is called on the thread this object lives on. Cancel
// stops the statement running (through the connection's canceller) or the
// work not yet begun; the outcome then says cancelled, whatever the work
// managed. The destructor cancels and waits for the thread, and `done` is
// then never called.
class BackgroundQuery : public QObject
{
    Q_OBJECT

public:
    struct Outcome
    {
        bool cancelled = false;
        // The database's description of the failure; empty when it worked.
        QString error;
        bool ok() const { return !cancelled && error.isEmpty(); }
    };
    using Work = std::function<void(Connection &connection)>;
    using Done = std::function<void(const Outcome &outcome)>;

    explicit BackgroundQuery(const QString &connectionString, QObject *parent = nullptr);
    ~BackgroundQuery() override;

    // False, and nothing started, while earlier work runs.
    bool start(Work work, Done done);
    void cancel();
    bool isRunning() const { return m_thread != nullptr; }

private:
    struct Job;
    void finish(const std::shared_ptr<Job> &job, const QString &error);

    QString m_connectionString;
    QThread *m_thread = nullptr;
    std::shared_ptr<Job> m_job;
};

} // namespace torvale
