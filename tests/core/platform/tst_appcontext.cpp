// The shared connection and its replacement: lists opened before the
// replacement keep working, and writes after it still reach the database.
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/db/Connection.h"
#include "core/db/RecordSet.h"
#include "support/FakeDesktopServices.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace torvale;

class TestAppContext : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void replacementKeepsOpenListsWorking();
};

void TestAppContext::replacementKeepsOpenListsWorking()
{
    TORVALE_FRESH_DATABASE(db, true);
    FakeDesktopServices services;
    FakeClock clock;
    AppContext context(services, clock, db.folder(), db.connectionString());
    QCOMPARE(context.connectionString(), db.connectionString());

    auto first = context.sharedConnection();
    QCOMPARE(context.sharedConnection(), first); // one shared connection
    first->exec(QStringLiteral("INSERT INTO account (account, company) VALUES (1, 'One'), (2, 'Two')"));
    RecordSet accounts;
    accounts.open(first, QStringLiteral("select Account, HVNotes from Account order by Account"), {},
                  LockType::Optimistic, QStringLiteral("Account"));

    // Another window replaces the shared connection.
    auto second = context.replaceSharedConnection();
    QVERIFY(second != first);
    QCOMPARE(context.sharedConnection(), second);

    // The account list still writes through the connection it was opened on ...
    accounts.setValue(QStringLiteral("HVNotes"), QStringLiteral("typed before"));
    accounts.moveNext();
    // ... and statements issued afterwards go through the new one.
    context.sharedConnection()->exec(QStringLiteral("INSERT INTO notes (account, note) VALUES (?, ?)"),
                                     {1, QStringLiteral("Guest - after the replacement")});
    auto reader = context.openConnection();
    QCOMPARE(reader->scalar(QStringLiteral("select hvnotes from account where account = 1")).toString(),
             QStringLiteral("typed before"));
    QCOMPARE(reader->scalar(QStringLiteral("select count(*) from notes where account = 1")).toInt(), 1);

    context.closeSharedConnection();
    QVERIFY(!context.hasSharedConnection());
    QVERIFY(first->isOpen()); // still held by the open list
}

QTEST_GUILESS_MAIN(TestAppContext)
#include "tst_appcontext.moc"
