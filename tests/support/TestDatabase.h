#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace torvale {

class Connection;

// A fresh, empty database for one test, on SQLite (a file in a temporary
// folder) or on the PostgreSQL server named by TORVALE_TEST_PG (a schema of
// its own, dropped afterwards), so the same tests run on every backend.
class TestDatabase
{
public:
    // Adds the global data rows "sqlite" and "postgresql" (column "backend").
    static void addBackendRows();
    // Skips the running test when its backend is not available.
    static bool available(const QString &backend, QString *why);

    explicit TestDatabase(const QString &backend, bool withSchema = true);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    bool isValid() const { return !m_connectionString.isEmpty(); }
    QString error() const { return m_error; }
    const QString &connectionString() const { return m_connectionString; }
    // The folder of the SQLite file (a temporary folder on PostgreSQL as well).
    QString folder() const { return m_dir.path(); }
    std::shared_ptr<Connection> open() const;

private:
    QTemporaryDir m_dir;
    QString m_connectionString;
    QString m_pgSchema;
    QString m_error;
};

// Makes the database refuse a change the way a locked or protected row would:
// a trigger named `name` that fails every `event` ("UPDATE" or "DELETE") of
// `table` with `message`, or only those of rows meeting `oldRowCondition`
// (an SQL condition on the row as it was, e.g. "old.account = 20").
void refuseChanges(Connection &connection, const QString &name, const QString &table, const QString &event,
                   const QString &message, const QString &oldRowCondition = QString());

} // namespace torvale

// In a test function of a test with backend rows: get a fresh database or skip.
#define TORVALE_FRESH_DATABASE(var, withSchema)                                                              \
    QFETCH_GLOBAL(QString, backend);                                                                         \
    {                                                                                                        \
        QString why_;                                                                                        \
        if (!::torvale::TestDatabase::available(backend, &why_))                                             \
            QSKIP(qPrintable(why_));                                                                         \
    }                                                                                                        \
    ::torvale::TestDatabase var(backend, withSchema);                                                        \
    QVERIFY2(var.isValid(), qPrintable(var.error()))
