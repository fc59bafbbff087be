// Ignored failures leave one log line each, in a category the logging rules switch.
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/platform/FailureLog.h"
#include "support/TestDatabase.h"

#include <QLoggingCategory>
#include <QTest>

using namespace torvale;

namespace {

// One intercepted message: its type, the category name as text, and the formatted message.
struct Line
{
    QtMsgType type;
    QString category;
    QString text;
};
// Filled by capture and emptied in init, so each slot sees only its own messages.
QList<Line> captured;
// The handler in place before init, put back in cleanup so messages outside the slots reach it
// again.
QtMessageHandler previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // A message without a category is stored with an empty category name instead of reading
    // through a null pointer.
    captured.append({type, QString::fromLatin1(context.category ? context.category : ""), text});
}

} // namespace

class TestFailureLog : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        captured.clear();
        previous = qInstallMessageHandler(capture);
    }
    void cleanup()
    {
        qInstallMessageHandler(previous);
        // Clears the filter rules a slot set, so rules from rulesSilenceTheCategory do not silence
        // later slots.
        QLoggingCategory::setFilterRules(QString());
    }
    void databaseFailureNamesWorkTextAndCode();
    void otherFailuresAreLoggedToo();
    void rulesSilenceTheCategory();
    void rollbackFailureOfAClosedConnectionIsLogged();
};

// The text joins the work, "failed and was ignored", the database message and its code;
// DbError::General appears as code 1.
void TestFailureLog::databaseFailureNamesWorkTextAndCode()
{
    logIgnoredFailure(QStringLiteral("Loading the notes"),
                      DbError(QStringLiteral("no such table: notes"), DbError::General));
    QCOMPARE(captured.size(), 1);
    QCOMPARE(captured.at(0).type, QtWarningMsg);
    QCOMPARE(captured.at(0).category, QStringLiteral("torvale.failures"));
    QCOMPARE(captured.at(0).text,
             QStringLiteral("Loading the notes failed and was ignored: no such table: notes (code 1)"));
}

// A std::exception contributes its what() text, and a call without any failure logs "an unknown
// failure".
void TestFailureLog::otherFailuresAreLoggedToo()
{
    logIgnoredFailure(QStringLiteral("The recall timer's check"), std::runtime_error("disk full"));
    logIgnoredFailure(QStringLiteral("Closing a connection"));
    QCOMPARE(captured.size(), 2);
    QCOMPARE(captured.at(0).text,
             QStringLiteral("The recall timer's check failed and was ignored: disk full"));
    QCOMPARE(captured.at(1).text,
             QStringLiteral("Closing a connection failed and was ignored: an unknown failure"));
}

// Switching off the warning level of torvale.failures drops the message and a wildcard rule brings
// it back, so the message is a warning in exactly that category.
void TestFailureLog::rulesSilenceTheCategory()
{
    QLoggingCategory::setFilterRules(QStringLiteral("torvale.failures.warning=false"));
    logIgnoredFailure(QStringLiteral("Loading the notes"), DbError(QStringLiteral("gone")));
    QVERIFY(captured.isEmpty());
    QLoggingCategory::setFilterRules(QStringLiteral("torvale.*=true"));
    logIgnoredFailure(QStringLiteral("Loading the notes"), DbError(QStringLiteral("gone")));
    QCOMPARE(captured.size(), 1);
}

// Closing the connection inside the scope makes the rollback at the end of the scope fail; the
// failure ends up as one log line and no exception leaves the scope, since the test goes on to its
// checks.
void TestFailureLog::rollbackFailureOfAClosedConnectionIsLogged()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    auto c = db.open();
    {
        Transaction tx(*c);
        c->close(); // the rollback at the end of the scope fails
    }
    QCOMPARE(captured.size(), 1);
    QVERIFY2(captured.at(0).text.startsWith(
                 QLatin1String("Rolling back an unfinished transaction failed and was ignored: ")),
             qPrintable(captured.at(0).text));
}

QTEST_GUILESS_MAIN(TestFailureLog)
#include "tst_failurelog.moc"
