// Bound controls: they show the current row, and what is typed or written
// into them goes into the row when the record set moves.
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/values/Money.h"
#include "core/db/RecordSet.h"
#include "support/TestDatabase.h"
#include "ui/FieldBinder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace torvale;

class TestFieldBinder : public QObject
{
    Q_OBJECT

private slots:
    // The rows added here are global data, so every test function below runs once for each backend
    // row.
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void showsAndWritesOnMove();
    void badNumberStopsTheMove();
    void checkBoxesAndDates();
};

namespace {

// Account 1 fills every column; account 2 leaves hvnotes and start NULL, so its controls must show
// empty.
void fill(Connection &c)
{
    c.exec(QStringLiteral("INSERT INTO account (account, company, balance, hvnotes, start) VALUES "
                          "(1, 'One', 10.5, 'first', '2024-01-02'), (2, 'Two', 20, NULL, NULL)"));
}

} // namespace

void TestFieldBinder::showsAndWritesOnMove()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fill(*c);
    RecordSet rs;
    // Opened with optimistic locking on the Account table, so a change is written to the database
    // as the set moves off the row.
    rs.open(c, QStringLiteral("select Account, Company, Balance, HVNotes from Account order by Account"), {},
            LockType::Optimistic, QStringLiteral("Account"));
    QLineEdit company;
    QLineEdit balance;
    QPlainTextEdit notes;
    QLabel account;
    FieldBinder binder;
    // The record set is set before any bind, and each bind shows the current row at once, which is
    // account 1.
    binder.setRecordSet(&rs);
    binder.bind(&account, QStringLiteral("Account"));
    binder.bind(&company, QStringLiteral("Company"));
    binder.bind(&balance, QStringLiteral("Balance"));
    binder.bind(&notes, QStringLiteral("HVNotes"));
    QCOMPARE(account.text(), QStringLiteral("1"));
    QCOMPARE(balance.text(), QStringLiteral("10.5"));
    QCOMPARE(notes.toPlainText(), QStringLiteral("first"));

    // Moving without a change writes nothing.
    rs.moveNext();
    // A move with no edits leaves nothing pending.
    QCOMPARE(rs.pendingCount(), 0);
    QCOMPARE(company.text(), QStringLiteral("Two"));
    QVERIFY(notes.toPlainText().isEmpty());

    // Typed into one control, written into another by code.
    QTest::keyClicks(&notes, QStringLiteral("call O'Neil at 9"));
    company.setText(QStringLiteral("Two \"B\""));
    // Moving back writes row 2 and then shows row 1, and the queries below show the database
    // already holds the new text.
    rs.movePrevious();
    QCOMPARE(notes.toPlainText(), QStringLiteral("first"));
    QCOMPARE(c->scalar(QStringLiteral("select hvnotes from account where account = 2")).toString(),
             QStringLiteral("call O'Neil at 9"));
    QCOMPARE(c->scalar(QStringLiteral("select company from account where account = 2")).toString(),
             QStringLiteral("Two \"B\""));

    // A closed set shows empty controls.
    rs.close();
    QVERIFY(company.text().isEmpty());
}

void TestFieldBinder::badNumberStopsTheMove()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fill(*c);
    RecordSet rs;
    rs.open(c, QStringLiteral("select Account, Balance from Account order by Account"), {},
            LockType::Optimistic, QStringLiteral("Account"));
    QLineEdit balance;
    FieldBinder binder;
    binder.setRecordSet(&rs);
    binder.bind(&balance, QStringLiteral("Balance"));
    // 12A is not a number, so the move throws DbError, the set stays on row 1 and the typed text
    // is kept for correction.
    balance.setText(QStringLiteral("12A"));
    QVERIFY_THROWS_EXCEPTION(DbError, rs.moveNext());
    QCOMPARE(rs.absolutePosition(), 1);
    QCOMPARE(balance.text(), QStringLiteral("12A"));
    // The grouping comma is accepted: 1,234.50 is stored as 123450 cents.
    balance.setText(QStringLiteral("1,234.50"));
    rs.moveNext();
    QCOMPARE(c->scalar(QStringLiteral("select balance from account where account = 1")),
             Money::fromCents(123450).toVariant());
}

void TestFieldBinder::checkBoxesAndDates()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    // The values bind in order to the ? placeholders: Ann gets true and Bob gets false.
    c->exec(QStringLiteral(
                "INSERT INTO contacts (account, contactname, makecall) VALUES (1, 'Ann', ?), (1, 'Bob', ?)"),
            {true, false});
    c->exec(QStringLiteral("INSERT INTO greenbook (accountname, datereceived) VALUES ('A', ?)"),
            {QDate(2026, 12, 1)});
    RecordSet contacts;
    contacts.open(c, QStringLiteral("select ContactName, MakeCall from Contacts order by ContactName"), {},
                  LockType::Optimistic, QStringLiteral("Contacts"));
    QCheckBox call;
    FieldBinder binder;
    binder.setRecordSet(&contacts);
    binder.bind(&call, QStringLiteral("MakeCall"));
    QVERIFY(call.isChecked());
    // Unchecked by code; the move writes false into Ann's row, and the box then shows Bob's false.
    call.setChecked(false);
    contacts.moveNext();
    QVERIFY(!call.isChecked());
    QCOMPARE(c->scalar(QStringLiteral("select makecall from contacts where contactname = 'Ann'")),
             QVariant(false));

    RecordSet ledger;
    ledger.open(c, QStringLiteral("select AccountName, DateReceived from GreenBook"), {},
                LockType::BatchOptimistic, QStringLiteral("GreenBook"));
    QDateEdit received;
    FieldBinder dates;
    dates.setRecordSet(&ledger);
    dates.bind(&received, QStringLiteral("DateReceived"));
    QCOMPARE(received.date(), QDate(2026, 12, 1));
    received.setDate(QDate(2026, 12, 15));
    ledger.updateBatch();
    QCOMPARE(c->scalar(QStringLiteral("select datereceived from greenbook")).toDate(), QDate(2026, 12, 15));
}

QTEST_MAIN(TestFieldBinder)
#include "tst_fieldbinder.moc"
