// Reading the audit trail: the texts of its changes, the account's history
// (newest first, field by field, filtered by user and dates) and the
// Account History window on the account screen.
#include "AccountFixture.h"
#include "support/StrayWindows.h"

#include "accounts/AccountScreenMenus.h"
#include "accounts/AccountSession.h"
#include "accounts/AuditStore.h"
#include "accounts/AuditTrailWindow.h"
#include "core/db/RecordSet.h"
#include "core/db/SchemaAudit.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace torvale;

namespace {

// Writes one AuditLog row by hand, with positional parameters and a fixed workstation. Changes is
// a JSON array of [column, old, new] triples, with null on the side that does not exist, such as
// the old value of an insert.
void addEntry(Connection &c, const QDateTime &when, const QString &who, const QString &table,
              const QString &key, const QVariant &account, const QString &action, const QString &changes)
{
    c.exec(
        QStringLiteral("INSERT INTO AuditLog (ChangedAt, ChangedBy, Workstation, TableName, RowKey, Account, "
                       "Action, Changes) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {when, who, QStringLiteral("10.0.0.5, Torvale on desk-1"), table, key, account, action, changes});
}

// Every timestamp falls in one fixed month, and the filter rows below pick their bounds inside
// that month.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 1, day), QTime(hour, minute));
}

// Two earlier changes of account 20 by two users, and one of account 30.
void addHistory(Connection &c)
{
    // The row key 41 is a Notes key, not an account; the entry belongs to account 20 only through
    // its Account column, and accountHistory still finds it.
    addEntry(c, at(2, 10), QStringLiteral("ann"), QStringLiteral("Notes"), QStringLiteral("41"), 20,
             QStringLiteral("insert"),
             QStringLiteral(R"([["account",null,20],["note",null,"Promised to pay"]])"));
    // Two changed columns in one entry, which the report later splits into two rows. The balance
    // is written as 2001.0 and is expected back as "2001.00".
    addEntry(c, at(3, 15, 30), QStringLiteral("bob"), QStringLiteral("Account"), QStringLiteral("20"), 20,
             QStringLiteral("update"),
             QStringLiteral(R"([["phone","(713) 555-0100","(713) 555-0111"],["balance",2001.0,1500.25]])"));
    // Same user, but account 30, so it stays out of account 20's history. It shows up once the
    // window follows the list to account 30.
    addEntry(c, at(3, 16), QStringLiteral("bob"), QStringLiteral("Account"), QStringLiteral("30"), 30,
             QStringLiteral("update"), QStringLiteral(R"([["city","Houston","Dallas"]])"));
}

// Reduces each entry to "Table:action" so that order and membership can be compared without times
// or users.
QStringList keysOf(const QVector<AuditStore::Entry> &entries)
{
    QStringList keys;
    for (const AuditStore::Entry &e : entries)
        keys << e.table + QLatin1Char(':') + e.action;
    return keys;
}

} // namespace

class TestAuditTrail : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void changeTexts_data();
    void changeTexts();
    void historyNewestFirstFieldByField();
    void historyFilters_data();
    void historyFilters();
    void historyWindowOnTheScreen();
};

// The expected texts show the formatting rules: column names are respelled whatever their case, a
// missing side reads "(empty)" in updates and is dropped in inserts and deletes, amounts get two
// decimals from integer or decimal JSON, a true or 0 flag reads Yes or No, and a count stays an
// integer.
void TestAuditTrail::changeTexts_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");

    QTest::newRow("update, names as the program spells them")
        << "Account"
        << "update"
        << R"([["company","Acme","Acme Inc"],["zip","10001",null]])"
        << "Company: Acme → Acme Inc; ZIP: 10001 → (empty)";
    QTest::newRow("amounts with two decimals, from either engine")
        << "GreenBook"
        << "update"
        << R"([["checkamount",100,120.5000],["CheckNo","7","8"]])"
        << "CheckAmount: 100.00 → 120.50; CheckNo: 7 → 8";
    QTest::newRow("flags as yes and no") << "Contacts"
                                         << "insert"
                                         << R"([["makecall",null,true],["SendFax",null,0]])"
                                         << "MakeCall: Yes; SendFax: No";
    QTest::newRow("date/time with a blank") << "Notes"
                                            << "delete"
                                            << R"([["date","2026-01-02T10:00:00",null]])"
                                            << "Date: 2026-01-02 10:00:00";
    QTest::newRow("close") << "APAYTARVIN"
                           << "close"
                           << R"([["Archive",null,"Remit_1"],["Rows",null,3],["Total",null,350.75]])"
                           << "Archive: Remit_1; Rows: 3; Total: 350.75";
}

void TestAuditTrail::changeTexts()
{
    QFETCH(QString, table);
    QFETCH(QString, action);
    QFETCH(QString, json);
    QFETCH(QString, expected);
    AuditStore::Entry e;
    e.table = table;
    e.action = action;
    // No database is involved; only parseChanges and changesText are exercised, so this test gives
    // the same result on every backend row.
    e.changes = AuditStore::parseChanges(table, json);
    QCOMPARE(AuditStore::changesText(e), expected);
}

void TestAuditTrail::historyNewestFirstFieldByField()
{
    TORVALE_FRESH_DATABASE(db, true);
    // Set before the trigger-made change. On SQLite that entry records this name; on other engines
    // it records session_user, as the check below expects.
    SchemaAudit::setProgramUser(QStringLiteral("Test Tina"));
    const auto c = db.open();
    fillAccounts(*c);
    addHistory(*c);
    // A change now, through the database's triggers.
    c->exec(QStringLiteral("UPDATE account SET company = 'Bravo Cargo Two' WHERE account = 20"));
    c->exec(QStringLiteral("INSERT INTO recall (account, collector, status) VALUES (20, 'TRV', 'O')"));
    // The recall for account 40 must stay out of account 20's history; only the recall for 20
    // appears.
    c->exec(QStringLiteral("INSERT INTO recall (account, collector, status) VALUES (40, 'TRV', 'O')"));

    const QVector<AuditStore::Entry> history = AuditStore::accountHistory(*c, 20);
    // Newest first: the recall insert, the trigger-made company update, the account's own insert
    // from filling, then the two hand-written entries, with the later one first.
    QCOMPARE(keysOf(history), (QStringList{"Recall:insert", "Account:update", "Account:insert",
                                           "Account:update", "Notes:insert"}));
    const QString me = c->dialect().isSqlite() ? QStringLiteral("Test Tina")
                                               : c->scalar(QStringLiteral("SELECT session_user")).toString();
    // Index 1 is the trigger-made update. Only company changed, and the column comes back spelled
    // "Company" even though the SQL wrote it in lower case.
    QCOMPARE(history.at(1).who, me);
    QCOMPARE(history.at(1).changes.size(), 1);
    QCOMPARE(history.at(1).changes.first().column, QStringLiteral("Company"));
    QCOMPARE(history.at(1).changes.first().oldValue, QStringLiteral("Bravo Cargo"));
    QCOMPARE(history.at(1).changes.first().newValue, QStringLiteral("Bravo Cargo Two"));

    const ReportDocument report = AuditStore::historyReport(QStringLiteral("Account History"), history);
    // Column 6 is the field; as the checks below show, it is followed by the old and new values,
    // and the time and user lead each row.
    QCOMPARE(report.columnTitles.at(6), QStringLiteral("Field"));
    // Bob's update of two fields is two rows, old and new side by side.
    QList<QVariantList> bobs;
    for (const QVariantList &row : report.rows) {
        if (row.at(1).toString() == QLatin1String("bob"))
            bobs << row;
    }
    QCOMPARE(bobs.size(), 2);
    // Both rows of the split entry repeat its time (formatted with seconds) and its user in
    // columns 0 and 1.
    QCOMPARE(bobs.at(0).mid(0, 2), (QVariantList{QStringLiteral("1/3/26 15:30:00"), QStringLiteral("bob")}));
    QCOMPARE(bobs.at(0).mid(6), (QVariantList{QStringLiteral("Phone"), QStringLiteral("(713) 555-0100"),
                                              QStringLiteral("(713) 555-0111")}));
    QCOMPARE(bobs.at(1).mid(6),
             (QVariantList{QStringLiteral("Balance"), QStringLiteral("2001.00"), QStringLiteral("1500.25")}));
}

void TestAuditTrail::historyFilters_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("expected");
    // An invalid QDate means no bound on that side, so these rows filter by user only. A user with
    // no entries gives an empty list.
    QTest::newRow("ann") << "ann" << QDate() << QDate() << QStringList{"Notes:insert"};
    QTest::newRow("bob") << "bob" << QDate() << QDate() << QStringList{"Account:update"};
    QTest::newRow("nobody") << "carl" << QDate() << QDate() << QStringList{};
    // With from and to on the same day, the 15:30 entry still passes, so the end bound covers the
    // whole of that day.
    QTest::newRow("one day, to its end")
        << "" << QDate(2026, 1, 3) << QDate(2026, 1, 3) << QStringList{"Account:update"};
    QTest::newRow("up to a day") << "" << QDate() << QDate(2026, 1, 2) << QStringList{"Notes:insert"};
    QTest::newRow("from a day") << "" << QDate(2026, 1, 3) << QDate(2026, 1, 31)
                                << QStringList{"Account:update"};
    QTest::newRow("user and days") << "ann" << QDate(2026, 1, 3) << QDate(2026, 1, 31) << QStringList{};
}

void TestAuditTrail::historyFilters()
{
    QFETCH(QString, user);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, expected);
    TORVALE_FRESH_DATABASE(db, true);
    const auto c = db.open();
    addHistory(*c);
    QCOMPARE(keysOf(AuditStore::accountHistory(*c, 20, {user, from, to})), expected);
    // users() covers the whole log, not only account 20, and lists each user once even though the
    // second user has two entries.
    QCOMPARE(AuditStore::users(*c), (QStringList{"ann", "bob"}));
}

void TestAuditTrail::historyWindowOnTheScreen()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    addHistory(*f.open());
    QVERIFY(f.loadScreen());
    // A second install returns the same action, so the menu item is never duplicated.
    QAction *item = installAccountHistory(*f.screen);
    QCOMPARE(installAccountHistory(*f.screen), item);
    QCOMPARE(item->objectName(), QStringLiteral("mnuAccountHistory"));
    QVERIFY(f.screen->menus().mnuCollector->actions().contains(item));
    QVERIFY(item->isEnabled());

    // The list starts at account 10; move to 20.
    f.screen->session().accounts().moveNext();
    // The test calls refreshShownAccount after the move and before reading shownAccount.
    f.screen->session().refreshShownAccount();
    QCOMPARE(f.screen->session().shownAccount(), QStringLiteral("20"));
    item->trigger();
    auto *window = f.screen->findChild<AccountHistoryWindow *>(QStringLiteral("frmAccountHistory"));
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Account History of 20"));
    // Bob's two fields, Ann's note (one field shown: account and note), the account's own insert.
    QCOMPARE(window->entries().size(), 3);
    QCOMPARE(window->grid()->item(0, 3)->text(), QStringLiteral("Account"));
    QCOMPARE(window->grid()->horizontalHeaderItem(7)->text(), QStringLiteral("Old"));

    // Filter by user.
    const int ann = window->userBox()->findData(QStringLiteral("ann"));
    // Index 0 is the entry without a user filter, which is why a real user must be found above it
    // and why index 0 is selected later to clear the filter.
    QVERIFY(ann > 0);
    window->userBox()->setCurrentIndex(ann);
    // The filter takes effect only through the show button, which reloads the entries.
    window->showButton()->click();
    QCOMPARE(keysOf(window->entries()), QStringList{"Notes:insert"});
    QCOMPARE(window->userBox()->currentData().toString(), QStringLiteral("ann"));

    // A date that is not a date says so and keeps the rows.
    window->fromField()->setText(QStringLiteral("13/45/2026"));
    // The services are cleared first so that only the message from this failed load is counted;
    // the previous single row must survive it.
    f.services.clear();
    QVERIFY(!window->load());
    QCOMPARE(f.services.messages().size(), 1);
    QVERIFY(f.services.messages().first().contains(QLatin1String("month/day/year")));
    QCOMPARE(window->entries().size(), 1);
    // Valid bounds and no user filter are set before moving, so the reload for account 30 uses
    // them and finds its one update.
    window->fromField()->setText(QStringLiteral("1/1/2026"));
    window->toField()->setText(QStringLiteral("1/31/2026"));
    window->userBox()->setCurrentIndex(0);

    // The window follows the account shown.
    f.screen->session().accounts().moveNext();
    f.screen->session().refreshShownAccount();
    QCOMPARE(window->windowTitle(), QStringLiteral("Account History of 30"));
    QCOMPARE(keysOf(window->entries()), QStringList{"Account:update"});

    // Print hands the rows to the report facility.
    QVERIFY(window->print());
    QVERIFY(f.services.lastReport());
    QCOMPARE(f.services.lastReport()->rows.size(), 1);
    QCOMPARE(f.services.lastReport()->title, QStringLiteral("Account History of 30"));

    // The same item brings the open window forward.
    item->trigger();
    // Triggering again reuses the open window instead of creating a second one.
    QCOMPARE(f.screen->findChildren<AccountHistoryWindow *>().size(), 1);
    window->close();
    // Processing the posted deferred deletes lets the closed window actually be destroyed, after
    // which the screen has no such child left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!f.screen->findChild<AccountHistoryWindow *>());
}

// QTEST_MAIN supplies main; the moc include is needed for the Q_OBJECT class declared here.
QTEST_MAIN(TestAuditTrail)
#include "tst_audittrail.moc"
