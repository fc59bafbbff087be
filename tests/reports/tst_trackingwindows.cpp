// The Tracking menu: six logs of the audit trail, each filtered to its
// subject, newest first, by user and dates, printed and exported.
#include "../accounts/AccountFixture.h"

#include "accounts/AccountScreenMenus.h"
#include "accounts/AuditStore.h"
#include "core/files/TextFile.h"
#include "reports/TrackingWindows.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace torvale;

namespace {

// Writes one audit row straight into AuditLog, with a fixed workstation and no account. Changes is
// a JSON list of [field, old, new] triples, and a null old value marks a field that is only being
// set.
void addEntry(Connection &c, const QDateTime &when, const QString &who, const QString &table,
              const QString &key, const QString &action, const QString &changes)
{
    c.exec(
        QStringLiteral("INSERT INTO AuditLog (ChangedAt, ChangedBy, Workstation, TableName, RowKey, Account, "
                       "Action, Changes) VALUES (?, ?, ?, ?, ?, NULL, ?, ?)"),
        {when, who, QStringLiteral("10.0.0.5, Torvale on desk-1"), table, key, action, changes});
}

// Builds a timestamp on the given day of one fixed month, so that the entries of the week sort by
// day, hour and minute.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 1, day), QTime(hour, minute));
}

// A week of January 2026: payments, a batch close, loads, a check and an invoice changed.
void addWeek(Connection &c)
{
    // The invoice lines the payments pay (their own entries are written now, in December).
    c.exec(QStringLiteral(
        "INSERT INTO Invoice (Account, ItemSerialNumber, TotalCharge) VALUES (20, 12345678, 100), "
        "(20, 12345679, 95.50)"));
    // A load entry names the file as its key, and its triples give the file, the table and the row
    // count.
    addEntry(
        c, at(1, 7), QStringLiteral("dan"), QStringLiteral("AdjustmentTable"), QStringLiteral("adjust.csv"),
        QStringLiteral("load"),
        QStringLiteral(R"([["File",null,"adjust.csv"],["Table",null,"AdjustmentTable"],["Rows",null,12]])"));
    addEntry(c, at(2, 9, 15), QStringLiteral("ann"), QStringLiteral("APAYTARVIN"), QStringLiteral("12345678"),
             QStringLiteral("insert"), QStringLiteral(R"([["account",null,"20"],["payment",null,100]])"));
    addEntry(c, at(2, 9, 20), QStringLiteral("ann"), QStringLiteral("APAYTARVIN"), QStringLiteral("12345679"),
             QStringLiteral("insert"), QStringLiteral(R"([["account",null,"20"],["payment",null,80]])"));
    addEntry(c, at(2, 11), QStringLiteral("dan"), QStringLiteral("Invoice"), QStringLiteral("55"),
             QStringLiteral("update"), QStringLiteral(R"([["totalcharge",95.0,95.5]])"));
    addEntry(c, at(3, 16), QStringLiteral("bob"), QStringLiteral("APAYTARVIN"), QStringLiteral("12345679"),
             QStringLiteral("update"), QStringLiteral(R"([["payment",80,75.25]])"));
    addEntry(c, at(3, 17), QStringLiteral("carl"), QStringLiteral("GreenBook"), QStringLiteral("3"),
             QStringLiteral("update"), QStringLiteral(R"([["checkamount",100,120.5]])"));
    addEntry(c, at(4, 8), QStringLiteral("carl"), QStringLiteral("Paid"), QStringLiteral("paid.csv"),
             QStringLiteral("load"),
             QStringLiteral(R"([["File",null,"paid.csv"],["Table",null,"Paid"],["Rows",null,40]])"));
    // The batch close is keyed by its archive name. Its triples carry that name, the number of
    // rows closed (two) and their total.
    addEntry(
        c, at(4, 17, 30), QStringLiteral("bob"), QStringLiteral("APAYTARVIN"),
        QStringLiteral("Remit_20260104_1730"), QStringLiteral("close"),
        QStringLiteral(R"([["Archive",null,"Remit_20260104_1730"],["Rows",null,2],["Total",null,175.25]])"));
    // Loads the load log knows from before the trail, and one it shares with the trail.
    const QString loadLog =
        QStringLiteral("INSERT INTO LoadLog (FileName, FileSize, Sha256, TableName, RowCount, "
                       "LoadedAt, LoadedBy) VALUES (?, 10, 'ab', ?, ?, ?, ?)");
    // This load is only in LoadLog and is dated two days before the first trail entry, so the
    // trail itself never mentions it.
    c.exec(loadLog, {QStringLiteral("old.csv"), QStringLiteral("Invoice"), 7, at(1, 6).addDays(-2),
                     QStringLiteral("dan")});
    // This row matches the trail's load entry for the same file at the same moment. The download
    // rows expect that file once, so the two sources are merged without a duplicate.
    c.exec(loadLog,
           {QStringLiteral("paid.csv"), QStringLiteral("Paid"), 40, at(4, 8), QStringLiteral("carl")});
}

// Keeps the order of the entries, so every comparison also checks that the newest entry comes
// first.
QStringList keysOf(const QVector<AuditStore::Entry> &entries)
{
    QStringList keys;
    for (const AuditStore::Entry &e : entries)
        keys << e.key;
    return keys;
}

const AuditStore::Filter kJanuary{QString(), QDate(), QDate(2026, 1, 31)};

} // namespace

// Lets QTest::addColumn and QFETCH carry AuditStore::Log values in the data rows.
Q_DECLARE_METATYPE(AuditStore::Log)

class TestTrackingWindows : public QObject
{
    Q_OBJECT

private slots:
    // Rows added in initTestCase_data are QtTest's global data, so every test below runs once for
    // each backend row.
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void logsShowTheirSubject_data();
    void logsShowTheirSubject();
    void shortPayNamesTheShortfall();
    void menuOpensEveryLog();
    void windowFiltersPrintsAndExports();
};

// Each expected list is newest first. In the download row, old.csv comes from LoadLog alone and
// paid.csv appears once although both sources hold it. The unfiltered paid row takes the batch
// close, the Paid load and the three APAYTARVIN entries; from the 3rd it keeps only the update at
// 16:00 on the 3rd and the two entries on the 4th.
void TestTrackingWindows::logsShowTheirSubject_data()
{
    QTest::addColumn<AuditStore::Log>("log");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QStringList>("expected");
    using L = AuditStore::Log;
    QTest::newRow("download") << L::Download << "" << QDate()
                              << QStringList{"paid.csv", "adjust.csv", "old.csv"};
    QTest::newRow("invoice") << L::Invoice << "" << QDate() << QStringList{"55"};
    QTest::newRow("paid") << L::Paid << "" << QDate()
                          << QStringList{"Remit_20260104_1730", "paid.csv", "12345679", "12345679",
                                         "12345678"};
    QTest::newRow("paid by bob") << L::Paid << "bob" << QDate()
                                 << QStringList{"Remit_20260104_1730", "12345679"};
    QTest::newRow("paid from the 3rd")
        << L::Paid << "" << QDate(2026, 1, 3) << QStringList{"Remit_20260104_1730", "paid.csv", "12345679"};
    QTest::newRow("adjustment") << L::Adjustment << "" << QDate() << QStringList{"adjust.csv"};
    QTest::newRow("check deposit") << L::CheckDeposit << "" << QDate() << QStringList{"3"};
    // Only the payments on 12345679 fall short of that line's charge of 95.50, first at 80 and
    // then at 75.25. The payment of 100 on 12345678 covers its whole charge of 100.
    QTest::newRow("short pay") << L::ShortPay << "" << QDate() << QStringList{"12345679", "12345679"};
    QTest::newRow("download by carl") << L::Download << "carl" << QDate() << QStringList{"paid.csv"};
}

void TestTrackingWindows::logsShowTheirSubject()
{
    QFETCH(AuditStore::Log, log);
    QFETCH(QString, user);
    QFETCH(QDate, from);
    QFETCH(QStringList, expected);
    TORVALE_FRESH_DATABASE(db, true);
    const auto c = db.open();
    addWeek(*c);
    // The end date is fixed after the last entry of the week, so only the user and the start date
    // change from row to row.
    QCOMPARE(keysOf(AuditStore::logEntries(*c, log, {user, from, QDate(2026, 1, 31)})), expected);
}

void TestTrackingWindows::shortPayNamesTheShortfall()
{
    TORVALE_FRESH_DATABASE(db, true);
    const auto c = db.open();
    addWeek(*c);
    // A payment posted now through the work table, 10.00 short of its line's charge.
    c->exec(QStringLiteral(
        "INSERT INTO Invoice (Account, ItemSerialNumber, TotalCharge) VALUES (30, 22222222, 60)"));
    // Inserting into the work table itself writes the trail entry, and that entry is stamped with
    // the current time.
    c->exec(
        QStringLiteral("INSERT INTO APAYTARVIN (Account, AirBill, Payment) VALUES ('30', '22222222', 50)"));
    // This air bill has no invoice line, so there is no charge to fall short of, and the expected
    // keys leave it out.
    c->exec(
        QStringLiteral("INSERT INTO APAYTARVIN (Account, AirBill, Payment) VALUES ('30', '33333333', 5)"));
    // An empty filter, so no end date cuts off the entry that was just written with the current
    // time.
    const QVector<AuditStore::Entry> shortPays = AuditStore::logEntries(*c, AuditStore::Log::ShortPay, {});
    // The new entry is newest, so it comes first, followed by the update on the 3rd and then the
    // insert on the 2nd.
    QCOMPARE(keysOf(shortPays), (QStringList{"22222222", "12345679", "12345679"}));
    // An insert lists every field as set, then adds the shortfall: 60.00 - 50.00 = 10.00.
    QCOMPARE(AuditStore::changesText(shortPays.at(0)),
             QStringLiteral("Account: 30; AirBill: 22222222; Payment: 50.00; Adjustment: 0.00; "
                            "short 10.00 of the charge 60.00"));
    // An update shows old → new, and the shortfall is measured against the invoice line's charge:
    // 95.50 - 75.25 = 20.25.
    QCOMPARE(AuditStore::changesText(shortPays.at(1)),
             QStringLiteral("Payment: 80.00 \u2192 75.25; short 20.25 of the charge 95.50"));
}

void TestTrackingWindows::menuOpensEveryLog()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    QVERIFY(f.loadScreen());
    installTracking(*f.screen);
    // Installing the menu a second time must leave one working item per log; the checks below show
    // this, since each item still opens exactly one window and no message is shown.
    installTracking(*f.screen);
    QMenu *menu = f.screen->menus().mnuTracking;
    QVERIFY(menu->menuAction()->isVisible());
    QVERIFY(menu->menuAction()->isEnabled());
    for (const AuditStore::Log log : AuditStore::logs()) {
        QAction *item = menu->findChild<QAction *>(trackingItemName(log));
        // findChild sees only actions whose parent is the menu. An action that was added to the
        // menu but is owned by another object is found only through actions().
        if (!item) {
            for (QAction *a : menu->actions()) {
                if (a->objectName() == trackingItemName(log))
                    item = a;
            }
        }
        QVERIFY2(item, qPrintable(trackingItemName(log)));
        QVERIFY(item->isEnabled());
        item->trigger();
        auto *window = f.screen->findChild<TrackingLogWindow *>(AuditStore::logObjectName(log));
        QVERIFY2(window, qPrintable(AuditStore::logObjectName(log)));
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), AuditStore::logTitle(log));
        QCOMPARE(window->log(), log);
        // Once: the item brings the open window forward.
        item->trigger();
        // The window is looked up by its object name among the screen's children, so a second
        // window would show up here as a count of 2.
        QCOMPARE(f.screen->findChildren<TrackingLogWindow *>(AuditStore::logObjectName(log)).size(), 1);
        window->close();
    }
    // No message may appear while any of the logs is being opened.
    QCOMPARE(f.services.messages(), QStringList());
}

void TestTrackingWindows::windowFiltersPrintsAndExports()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    // The week is written before the screen loads, so the window reads it on its first load.
    addWeek(*f.open());
    QVERIFY(f.loadScreen());
    installTracking(*f.screen);
    TrackingLogWindow *window = openTrackingLog(*f.screen, AuditStore::Log::Paid);
    window->toField()->setText(QStringLiteral("1/31/2026"));
    QVERIFY(window->load());
    // Five rows, the same entries as in the unfiltered paid data row.
    QCOMPARE(window->grid()->rowCount(), 5);
    QCOMPARE(window->grid()->item(0, 5)->text(), QStringLiteral("close"));
    // Column 6 holds the changes as changesText renders them. Each [name, null, value] triple of
    // the close entry becomes "name: value", and the triples are joined with "; ".
    QCOMPARE(window->grid()->item(0, 6)->text(),
             QStringLiteral("Archive: Remit_20260104_1730; Rows: 2; Total: 175.25"));

    // The export, byte for byte.
    const QString path = QDir(f.folder()).filePath(QStringLiteral("paid-log.csv"));
    // The fake's save-file dialog answers with this path.
    f.services.expectSaveFile(path);
    QVERIFY(window->exportCsv());
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QFile golden(qEnvironmentVariable("TORVALE_TEST_DATA") + QStringLiteral("/reports/paid-log.csv"));
    QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
    // The file is compared byte for byte with a reference file, found through an environment
    // variable, in the test data folder.
    QCOMPARE(written.readAll(), golden.readAll());
    // Cancelled: nothing written, nothing said.
    f.services.expectSaveFile(std::nullopt);
    QVERIFY(!window->exportCsv());

    // Filters: one user, then one day.
    window->userBox()->setCurrentIndex(window->userBox()->findData(QStringLiteral("ann")));
    window->showButton()->click();
    // The user picked made only the two payment inserts on the 2nd.
    QCOMPARE(window->grid()->rowCount(), 2);
    QCOMPARE(window->countLabel()->text(), QStringLiteral("2 entries"));
    // Index 0 lifts the user filter, as the next count shows, since that entry belongs to another
    // user.
    window->userBox()->setCurrentIndex(0);
    window->fromField()->setText(QStringLiteral("1/3/2026"));
    window->toField()->setText(QStringLiteral("1/3/2026"));
    window->showButton()->click();
    // The update at 16:00 is the only paid entry dated on the 3rd.
    QCOMPARE(window->grid()->rowCount(), 1);
    QCOMPARE(window->grid()->item(0, 1)->text(), QStringLiteral("bob"));

    // Print hands the shown rows and the filters to the report facility.
    QVERIFY(window->print());
    QVERIFY(f.services.lastReport());
    QCOMPARE(f.services.lastReport()->title, QStringLiteral("Paid Log"));
    QCOMPARE(f.services.lastReport()->rows.size(), 1);
    // The From label carries the filter's date with a two-digit year.
    QCOMPARE(f.services.lastReport()->labels.value(QStringLiteral("From")), QStringLiteral("1/3/26"));
    // A non-empty report result makes the fake's print fail; print then returns false and reports
    // this through the test's one message.
    f.services.setReportResult(QStringLiteral("no printer"));
    QVERIFY(!window->print());
    QCOMPARE(f.services.messages().size(), 1);
    window->close();
}

QTEST_MAIN(TestTrackingWindows)
#include "tst_trackingwindows.moc"
