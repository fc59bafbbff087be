/*
 * Tests AccountSession on each database backend that TestDatabase::addBackendRows lists. The
 * session reports the account at the current row of its accounts() record set. It emits
 * listReplaced and shownAccountChanged as that set opens, moves, is edited, is requeried and is
 * closed. Each test builds a SessionFixture through SESSION_FIXTURE, which fetches the global
 * backend column, skips if that backend can't be used, and then fills the five test accounts.
 * Spies are usually created after openList so that only the signals of the step under test are
 * counted.
 */
#include "AccountFixture.h"

#include "accounts/AccountSession.h"
#include "accounts/DialogResults.h"
#include "accounts/FilterLists.h"
#include "core/db/RecordSet.h"

#include <QSignalSpy>
#include <QTest>

using namespace torvale;

namespace {

// The session over the five accounts of the account tests, on one backend,
// without the screen.
struct SessionFixture
{
    // If the database is not valid, context and session stay null; the QVERIFY2 at the end of
    // SESSION_FIXTURE then stops the test before either is used.
    explicit SessionFixture(const QString &backend) : db(backend)
    {
        if (db.isValid()) {
            fillAccounts(*db.open());
            context = std::make_unique<AppContext>(services, clock, db.folder(), db.connectionString());
            session = std::make_unique<AccountSession>(*context);
        }
    }

    // Opens the accounts record set on the context's shared connection with optimistic locking
    // over the Account table; the default query lists every account. The tests expect one open to
    // emit one listReplaced and one shownAccountChanged.
    void openList(const AccountListQuery &query = AccountListQuery::all())
    {
        session->accounts().open(context->sharedConnection(), query.sql(), query.params(),
                                 LockType::Optimistic, QStringLiteral("Account"));
    }

    // Members are built in the order declared and destroyed in reverse, so services and clock
    // outlive the context built from them, and the session is destroyed before the context it was
    // given.
    FakeDesktopServices services;
    FakeClock clock;
    TestDatabase db;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<AccountSession> session;
};

// A session over a fresh database of the running test's backend, or a skip.
#define SESSION_FIXTURE(var)                                                                                 \
    QFETCH_GLOBAL(QString, backend);                                                                         \
    {                                                                                                        \
        QString why_;                                                                                        \
        if (!TestDatabase::available(backend, &why_))                                                        \
            QSKIP(qPrintable(why_));                                                                         \
    }                                                                                                        \
    SessionFixture var(backend);                                                                             \
    QVERIFY2(var.db.isValid(), qPrintable(var.db.error()))

} // namespace

class tst_AccountSession : public QObject
{
    Q_OBJECT

private slots:
    // Supplies the global backend column that SESSION_FIXTURE reads with QFETCH_GLOBAL, so every
    // test below runs once per backend row.
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void nothingShownBeforeTheListOpens();
    void openingTheListShowsItsFirstAccount();
    void movesChangeTheShownAccount_data();
    void movesChangeTheShownAccount();
    void aMoveWithinTheSameRowSaysNothing();
    void anEditedCompanyIsShown();
    void anEmptyListShowsNoAccount();
    void closingTheListShowsNoAccount();
    void dialogResultsAreSetAndCleared();
    void settersSignalOnlyChanges();
};

void tst_AccountSession::nothingShownBeforeTheListOpens()
{
    SESSION_FIXTURE(s);
    QVERIFY(s.session->shownAccount().isEmpty());
    QVERIFY(!s.session->hasShownAccount());
    QVERIFY(!s.session->shownAccountNumber());
}

void tst_AccountSession::openingTheListShowsItsFirstAccount()
{
    SESSION_FIXTURE(s);
    // The spies exist before openList, so the open's own signals are counted: one replacement and
    // one change to account 10.
    QSignalSpy replaced(s.session.get(), &AccountSession::listReplaced);
    QSignalSpy shown(s.session.get(), &AccountSession::shownAccountChanged);
    s.openList();
    QCOMPARE(replaced.count(), 1);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(s.session->shownAccount(), QStringLiteral("10"));
    QCOMPARE(s.session->shownAccountNumber(), std::optional<qlonglong>(10));
    QCOMPARE(s.session->shownCompany(), QStringLiteral("Alpha Air Freight"));
    QCOMPARE(s.session->shownCollector(), QStringLiteral("TRV"));

    // Requerying replaces the list; the shown account stays the first.
    s.session->accounts().requery();
    // A requery emits listReplaced again but no shownAccountChanged, because the current row is
    // still account 10.
    QCOMPARE(replaced.count(), 2);
    QCOMPARE(shown.count(), 1);
}

void tst_AccountSession::movesChangeTheShownAccount_data()
{
    // Positions start at 1, so position 2 is account 20 and position 1 would be account 10.
    QTest::addColumn<int>("position"); // 1-based, as the status bar counts
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("company");
    QTest::newRow("second") << 2 << QStringLiteral("20") << QStringLiteral("Bravo Cargo");
    QTest::newRow("middle") << 3 << QStringLiteral("30") << QStringLiteral("Charlie Logistics");
    QTest::newRow("last") << 5 << QStringLiteral("50") << QStringLiteral("Echo Express");
}

void tst_AccountSession::movesChangeTheShownAccount()
{
    QFETCH(int, position);
    QFETCH(QString, account);
    QFETCH(QString, company);
    SESSION_FIXTURE(s);
    s.openList();
    // Created after openList, so a single setAbsolutePosition should add exactly one shown change
    // and no replacement.
    QSignalSpy shown(s.session.get(), &AccountSession::shownAccountChanged);
    QSignalSpy replaced(s.session.get(), &AccountSession::listReplaced);
    s.session->accounts().setAbsolutePosition(position);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(replaced.count(), 0);
    QCOMPARE(s.session->shownAccount(), account);
    // shownAccountNumber is the account text read as a number, for example "50" gives 50.
    QCOMPARE(s.session->shownAccountNumber(), std::optional<qlonglong>(account.toLongLong()));
    QCOMPARE(s.session->shownCompany(), company);

    s.session->accounts().moveFirst();
    // Moving back to the first row is a real change of row, so it counts as a second signal.
    QCOMPARE(shown.count(), 2);
    QCOMPARE(s.session->shownAccount(), QStringLiteral("10"));
}

void tst_AccountSession::aMoveWithinTheSameRowSaysNothing()
{
    SESSION_FIXTURE(s);
    s.openList();
    QSignalSpy shown(s.session.get(), &AccountSession::shownAccountChanged);
    // The list already stands on its first row, so moveFirst changes nothing and must emit
    // nothing.
    s.session->accounts().moveFirst();
    QCOMPARE(shown.count(), 0);
}

void tst_AccountSession::anEditedCompanyIsShown()
{
    SESSION_FIXTURE(s);
    s.openList();
    QSignalSpy shown(s.session.get(), &AccountSession::shownAccountChanged);
    // An edit of the current row, without any move, still emits one change, and the shown company
    // is read from the edited value.
    s.session->accounts().setValue(QStringLiteral("Company"), QStringLiteral("Zulu Air"));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(s.session->shownCompany(), QStringLiteral("Zulu Air"));
    QCOMPARE(s.session->shownAccount(), QStringLiteral("10"));
}

void tst_AccountSession::anEmptyListShowsNoAccount()
{
    SESSION_FIXTURE(s);
    s.openList();
    QSignalSpy shown(s.session.get(), &AccountSession::shownAccountChanged);
    QSignalSpy replaced(s.session.get(), &AccountSession::listReplaced);
    // The collector filter matches none of the five accounts. Reopening may emit more than one
    // replacement, so only at least one is required, but the shown account must change exactly
    // once, to empty.
    s.openList(AccountListQuery::collector(QStringLiteral("NOBODY")));
    QVERIFY(replaced.count() >= 1);
    QCOMPARE(shown.count(), 1);
    QVERIFY(s.session->shownAccount().isEmpty());
    QVERIFY(s.session->shownCompany().isEmpty());
    QVERIFY(!s.session->hasShownAccount());
    QVERIFY(!s.session->shownAccountNumber());
}

void tst_AccountSession::closingTheListShowsNoAccount()
{
    SESSION_FIXTURE(s);
    s.openList();
    // Moving to the last row before creating the spy means close changes the shown account from 50
    // to none, which gives one signal.
    s.session->accounts().moveLast();
    QSignalSpy shown(s.session.get(), &AccountSession::shownAccountChanged);
    s.session->accounts().close();
    QCOMPARE(shown.count(), 1);
    QVERIFY(!s.session->hasShownAccount());
}

void tst_AccountSession::dialogResultsAreSetAndCleared()
{
    SESSION_FIXTURE(s);
    // dialogResults returns a reference; the later address check shows that each call returns the
    // same object.
    DialogResults &results = s.session->dialogResults();
    QSignalSpy changed(&results, &DialogResults::changed);
    results.setStatus(QStringLiteral("Recall"));
    results.setValue(0, QStringLiteral("12/5/2026"));
    results.setValue(1, QStringLiteral("9:30 PM"));
    // Only indexes 0 and 1 are kept. Index 2 is ignored, which is why there are three changes
    // (status and two values) and why value(2) is a null string.
    results.setValue(2, QStringLiteral("ignored"));
    QCOMPARE(changed.count(), 3);
    QCOMPARE(results.status(), QStringLiteral("Recall"));
    QCOMPARE(results.value(0), QStringLiteral("12/5/2026"));
    QCOMPARE(results.value(1), QStringLiteral("9:30 PM"));
    QVERIFY(results.value(2).isNull());
    // The same slots, however the session is reached.
    QCOMPARE(&s.session->dialogResults(), &results);

    // clear emits a single changed signal for all the slots, bringing the count to four, and
    // empties the status and both values.
    results.clear();
    QCOMPARE(changed.count(), 4);
    QVERIFY(results.status().isEmpty());
    QVERIFY(results.value(0).isEmpty());
    QVERIFY(results.value(1).isEmpty());
}

void tst_AccountSession::settersSignalOnlyChanges()
{
    SESSION_FIXTURE(s);
    QSignalSpy mode(s.session.get(), &AccountSession::modeChanged);
    QSignalSpy user(s.session.get(), &AccountSession::userNameChanged);
    QSignalSpy connection(s.session.get(), &AccountSession::connectionStringChanged);
    // The repeated identical name must not signal again; the one signal carries the new name as
    // its first argument.
    s.session->setModeName(QStringLiteral("Supervisor"));
    s.session->setModeName(QStringLiteral("Supervisor"));
    s.session->setUserName(QStringLiteral("TRV"));
    s.session->setConnectionString(QStringLiteral("sqlite:/tmp/x.db"));
    QCOMPARE(mode.count(), 1);
    QCOMPARE(mode.at(0).at(0).toString(), QStringLiteral("Supervisor"));
    QCOMPARE(s.session->modeName(), QStringLiteral("Supervisor"));
    QCOMPARE(user.count(), 1);
    QCOMPARE(s.session->userName(), QStringLiteral("TRV"));
    QCOMPARE(connection.count(), 1);
    QCOMPARE(s.session->connectionString(), QStringLiteral("sqlite:/tmp/x.db"));
}

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(tst_AccountSession)
#include "tst_accountsession.moc"
