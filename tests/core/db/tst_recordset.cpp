// The client-side record set: position, find, bookmarks, editing, batches and
// conflicts with another connection, on every backend.
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/values/Money.h"
#include "core/db/RecordSet.h"
#include "core/db/RecordSetModel.h"
#include "support/TestDatabase.h"

#include <QSignalSpy>
#include <QTest>

using namespace torvale;

namespace {

// Three accounts, numbered 10, 20, 30; notes for account 10 only.
void fillSmall(Connection &c)
{
    // The third company name holds a backquote, so find can be shown to treat it as a plain
    // character. Balances are 10025 * (i + 1) cents, that is 100.25, 200.50 and 300.75, and start
    // dates are 1 to 3 January 2024.
    const QStringList companies{QStringLiteral("Alpha Air"), QStringLiteral("Bravo Cargo"),
                                QStringLiteral("O`Neil Freight")};
    for (int i = 0; i < 3; ++i)
        c.exec(QStringLiteral(
                   "INSERT INTO account (account, company, balance, start, state) VALUES (?, ?, ?, ?, ?)"),
               {(i + 1) * 10, companies.at(i), Money::fromCents(10025 * (i + 1)).toVariant(),
                QDate(2024, 1, i + 1), QStringLiteral("TX")});
    // Three notes that share account 10 and code CB and differ only in their note text.
    for (int i = 0; i < 3; ++i)
        c.exec(QStringLiteral("INSERT INTO notes (account, note, code) VALUES (?, ?, ?)"),
               {10, QStringLiteral("note %1").arg(i), QStringLiteral("CB")});
}

// Ordered by Account, so positions 1, 2 and 3 are accounts 10, 20 and 30 in every test.
QString accountSql()
{
    return QStringLiteral("select Account, Company, Balance, Start from Account order by Account");
}

} // namespace

// Each test runs once per backend row on a fresh database, so every behavior is checked on every
// backend.
class TestRecordSet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void navigationAndEnds();
    void emptySet();
    void findComparesAsValue();
    void bookmarksAndPosition();
    void fieldsByNameAndHiddenKey();
    void optimisticWritesWhenMovingOff();
    void addNewAndCancel();
    void deleteMovesLikeAdo();
    void batchStaysUntilUpdateBatch();
    void batchFailureKeepsEverythingPending();
    void conflictWithAnotherConnection();
    void amountPastTheCentIsNoConflict();
    void readOnlyRefusesChanges();
    void writableSetNeedsItsTable();
    void requerySeesOtherConnections();
    void modelFollowsRecordSet();
};

// Positions are 1-based and 0 past either end. Reading a value, or moving further in the same
// direction, at EOF or BOF throws. movePrevious from EOF comes back to the last row.
void TestRecordSet::navigationAndEnds()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fillSmall(*c);
    RecordSet rs;
    rs.open(c, accountSql());
    QCOMPARE(rs.recordCount(), 3);
    QVERIFY(!rs.bof() && !rs.eof());
    QCOMPARE(rs.absolutePosition(), 1);
    QCOMPARE(rs.value(0).toInt(), 10);
    rs.moveNext();
    rs.moveNext();
    QCOMPARE(rs.value(QStringLiteral("account")).toInt(), 30);
    rs.moveNext(); // past the last row
    QVERIFY(rs.eof());
    QCOMPARE(rs.absolutePosition(), 0);
    QVERIFY_THROWS_EXCEPTION(DbError, rs.value(0));
    QVERIFY_THROWS_EXCEPTION(DbError, rs.moveNext());
    rs.movePrevious();
    QCOMPARE(rs.value(0).toInt(), 30);
    rs.moveFirst();
    rs.movePrevious(); // before the first
    QVERIFY(rs.bof());
    QVERIFY_THROWS_EXCEPTION(DbError, rs.movePrevious());
    rs.moveLast();
    QCOMPARE(rs.absolutePosition(), 3);
}

// A set with no rows is at BOF and at EOF together. Every move and delete throws, while the field
// list is still known from the statement.
void TestRecordSet::emptySet()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    RecordSet rs;
    rs.open(c, accountSql(), {}, LockType::Optimistic, QStringLiteral("Account"));
    QVERIFY(rs.bof() && rs.eof());
    QCOMPARE(rs.recordCount(), 0);
    try {
        rs.moveFirst();
        QFAIL("MoveFirst on an empty set succeeded");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(DbError::NoCurrentRecord));
        QVERIFY(e.description().contains(QLatin1String("BOF or EOF")));
    }
    QVERIFY_THROWS_EXCEPTION(DbError, rs.moveLast());
    QVERIFY_THROWS_EXCEPTION(DbError, rs.moveNext());
    QVERIFY_THROWS_EXCEPTION(DbError, rs.deleteRecord());
    QCOMPARE(rs.fieldCount(), 4); // the fields are known without rows
    // A search on an empty set returns false instead of throwing.
    QVERIFY(!rs.find(QStringLiteral("Company"), QStringLiteral("x")));
}

// find searches forward from the current row and compares after converting the sought value to the
// column's type. Text "0020" therefore finds the number 20 in account 20, at position 2.
void TestRecordSet::findComparesAsValue()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fillSmall(*c);
    RecordSet rs;
    rs.open(c, accountSql());
    QVERIFY(rs.find(QStringLiteral("Account"), QStringLiteral("0020")));
    QCOMPARE(rs.absolutePosition(), 2);
    // From the current row on: the current row itself counts.
    QVERIFY(rs.find(QStringLiteral("Account"), 20));
    QCOMPARE(rs.absolutePosition(), 2);
    // A failed search leaves the set at EOF, which is why each later search starts with moveFirst.
    QVERIFY(!rs.find(QStringLiteral("Account"), 10)); // behind the current row
    QVERIFY(rs.eof());
    rs.moveFirst();
    // The second character of "2O" is the letter O, so the text does not convert to a number and
    // nothing matches; no exception is thrown.
    QVERIFY(!rs.find(QStringLiteral("Account"), QStringLiteral("2O"))); // a letter is not a number
    rs.moveFirst();
    // A quote or percent sign is just a character.
    QVERIFY(rs.find(QStringLiteral("Company"), QStringLiteral("O`Neil Freight")));
    rs.moveFirst();
    // "%" is not a wildcard here: no company is literally "%".
    QVERIFY(!rs.find(QStringLiteral("Company"), QStringLiteral("%")));
    rs.moveFirst();
    // The search is case-sensitive by default, so "bravo cargo" misses "Bravo Cargo" until
    // Qt::CaseInsensitive is passed below.
    QVERIFY(!rs.find(QStringLiteral("company"), QStringLiteral("bravo cargo")));
    // Amounts compare exactly, to the cent, whichever form is sought.
    rs.moveFirst();
    // "200.50" converts to 20050 cents, the balance of account 20.
    QVERIFY(rs.find(QStringLiteral("Balance"), QStringLiteral("200.50")));
    QCOMPARE(rs.absolutePosition(), 2);
    rs.moveFirst();
    QVERIFY(rs.find(QStringLiteral("Balance"), Money::fromCents(30075).toVariant()));
    QCOMPARE(rs.absolutePosition(), 3);
    rs.moveFirst();
    // Differs from 200.50 by one cent, so nothing matches.
    QVERIFY(!rs.find(QStringLiteral("Balance"), QStringLiteral("200.51")));
    rs.moveFirst();
    QVERIFY(!rs.find(QStringLiteral("Balance"), QStringLiteral("2OO.50")));
    rs.moveFirst();
    QVERIFY(rs.find(QStringLiteral("company"), QStringLiteral("bravo cargo"), Qt::CaseInsensitive));
    rs.moveFirst();
    QVERIFY(rs.find(QStringLiteral("Start"), QDate(2024, 1, 3)));
    QCOMPARE(rs.value(0).toInt(), 30);
    // A date in text is read month/day/year, whatever the locale.
    rs.moveFirst();
    // Read month/day/year, "1/3/24" is 3 January 2024, the start of account 30; "3/1/24" is 1
    // March, which no row has.
    QVERIFY(rs.find(QStringLiteral("Start"), QStringLiteral("1/3/24")));
    QCOMPARE(rs.value(0).toInt(), 30);
    rs.moveFirst();
    QVERIFY(!rs.find(QStringLiteral("Start"), QStringLiteral("3/1/24")));
    // An unknown column throws instead of returning false.
    QVERIFY_THROWS_EXCEPTION(DbError, rs.find(QStringLiteral("NoSuchColumn"), 1));
}

// A bookmark stands for a row, not a position. After account 10 is deleted, the bookmark taken at
// position 2 still finds account 20, now at position 1.
void TestRecordSet::bookmarksAndPosition()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fillSmall(*c);
    RecordSet rs;
    rs.open(c, accountSql(), {}, LockType::Optimistic, QStringLiteral("Account"));
    rs.setAbsolutePosition(2);
    const RecordSet::Bookmark mark = rs.bookmark();
    rs.moveLast();
    rs.setBookmark(mark);
    QCOMPARE(rs.value(0).toInt(), 20);
    rs.moveFirst();
    rs.deleteRecord();
    QVERIFY(rs.isValidBookmark(mark));
    rs.setBookmark(mark); // still the same row after the rows before it went
    QCOMPARE(rs.value(0).toInt(), 20);
    QCOMPARE(rs.absolutePosition(), 1);
    // Only 2 rows remain, so position 5 is out of range and throws.
    QVERIFY_THROWS_EXCEPTION(DbError, rs.setAbsolutePosition(5));
}

// select * gives the four visible Notes columns without RecId, and fieldIndex ignores letter case
// ("NOTE" is 1).
void TestRecordSet::fieldsByNameAndHiddenKey()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fillSmall(*c);
    RecordSet rs;
    rs.open(c, QStringLiteral("select * from Notes where Account = ?"), {10}, LockType::Optimistic,
            QStringLiteral("Notes"));
    // The surrogate key is never a field, though the set writes through it.
    QCOMPARE(rs.fieldCount(), 4);
    QCOMPARE(rs.fieldIndex(QStringLiteral("RecId")), -1);
    QCOMPARE(rs.fieldName(0), QStringLiteral("Account"));
    QCOMPARE(rs.fieldIndex(QStringLiteral("NOTE")), 1);
    // All three notes share account 10 and code CB, yet the update below changes exactly one row.
    // The write goes through the hidden key, not through the selected values.
    RecordSet notes;
    notes.open(c, QStringLiteral("select Note, Code from Notes where Account = ?"), {10},
               LockType::Optimistic, QStringLiteral("Notes"));
    QCOMPARE(notes.fieldCount(), 2);
    notes.setValue(QStringLiteral("Note"), QStringLiteral("changed"));
    notes.update();
    QCOMPARE(c->scalar(QStringLiteral("select count(*) from notes where note = 'changed'")).toInt(), 1);
    // Asking for a field by an unknown name throws.
    QVERIFY_THROWS_EXCEPTION(DbError, notes.value(QStringLiteral("Nope")));
}

// With an optimistic lock, setValue only starts an edit; the database is written when the set
// moves off the row. A flush hook added here runs at least once for that write.
void TestRecordSet::optimisticWritesWhenMovingOff()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fillSmall(*c);
    RecordSet rs;
    rs.open(c, accountSql(), {}, LockType::Optimistic, QStringLiteral("Account"));
    int flushes = 0;
    rs.addFlushHook([&flushes] { ++flushes; });
    // Double quotes and a percent sign in the value must be stored exactly as given.
    rs.setValue(QStringLiteral("Company"), QStringLiteral("Alpha \"Air\" 100%"));
    QCOMPARE(rs.editMode(), RecordSet::EditMode::InProgress);
    QCOMPARE(c->scalar(QStringLiteral("select company from account where account = 10")).toString(),
             QStringLiteral("Alpha Air"));
    rs.moveNext();
    QVERIFY(flushes >= 1);
    QCOMPARE(rs.editMode(), RecordSet::EditMode::None);
    QCOMPARE(c->scalar(QStringLiteral("select company from account where account = 10")).toString(),
             QStringLiteral("Alpha \"Air\" 100%"));
    // Cancel restores what was there before the edit.
    rs.setValue(QStringLiteral("Balance"), QStringLiteral("5"));
    // Text "5" is converted to money, 500 cents. Text "five" is refused with an exception and
    // leaves the edit as it was.
    QCOMPARE(rs.value(QStringLiteral("Balance")), Money::fromCents(500).toVariant());
    QVERIFY_THROWS_EXCEPTION(DbError, rs.setValue(QStringLiteral("Balance"), QStringLiteral("five")));
    rs.cancelUpdate();
    // cancelUpdate brings back the value that was read, 200.50, so moving on below writes nothing
    // new.
    QCOMPARE(rs.value(QStringLiteral("Balance")), Money::fromCents(20050).toVariant());
    rs.moveNext();
    QCOMPARE(c->scalar(QStringLiteral("select balance from account where account = 20")),
             Money::fromCents(20050).toVariant());
    // A failed write keeps the change pending and the row current.
    rs.setValue(QStringLiteral("Account"), 10);
    QVERIFY_THROWS_EXCEPTION(DbError, rs.moveNext());
    QCOMPARE(rs.absolutePosition(), 3);
    rs.cancelUpdate();
    QCOMPARE(rs.value(0).toInt(), 30);
}

// addNew puts a pending row into the set, so recordCount counts it. Cancelling removes that row
// and returns to the row that was current before, position 2.
void TestRecordSet::addNewAndCancel()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fillSmall(*c);
    RecordSet rs;
    rs.open(c, QStringLiteral("select Account, Note, Code from Notes where Account = ?"), {10},
            LockType::Optimistic, QStringLiteral("Notes"));
    rs.setAbsolutePosition(2);
    rs.addNew();
    QCOMPARE(rs.editMode(), RecordSet::EditMode::Add);
    QCOMPARE(rs.recordCount(), 4);
    rs.cancelUpdate();
    QCOMPARE(rs.recordCount(), 3);
    QCOMPARE(rs.absolutePosition(), 2); // back to the row current before the add
    // The inserted row gets its key from the database. Later updates and the delete on the same
    // row reach it through that key.
    rs.addNew();
    rs.setValue(0, 10);
    rs.setValue(1, QStringLiteral("fresh"));
    rs.update();
    QCOMPARE(c->scalar(QStringLiteral("select count(*) from notes where note = 'fresh'")).toInt(), 1);
    // The written row can be changed and deleted again through its new key.
    rs.setValue(2, QStringLiteral("PP"));
    rs.update();
    QCOMPARE(c->scalar(QStringLiteral("select code from notes where note = 'fresh'")).toString(),
             QStringLiteral("PP"));
    rs.deleteRecord();
    QCOMPARE(c->scalar(QStringLiteral("select count(*) from notes")).toInt(), 3);

    // A table default fills what the new row leaves empty.
    RecordSet work;
    // The set opens on an empty table. After update the new row is read back, so Adjustment, never
    // set, shows what the database filled in. "12.50" is stored as 1250 cents, and all 12 columns
    // are fields.
    work.open(c, QStringLiteral("select * from APAYTARVIN"), {}, LockType::Optimistic,
              QStringLiteral("APAYTARVIN"));
    QVERIFY(work.bof() && work.eof());
    work.addNew();
    work.setValue(QStringLiteral("AirBill"), QStringLiteral("12345678"));
    work.setValue(QStringLiteral("Payment"), QStringLiteral("12.50"));
    work.update();
    QCOMPARE(work.value(QStringLiteral("Adjustment")), Money().toVariant());
    QCOMPARE(work.value(QStringLiteral("Payment")), Money::fromCents(1250).toVariant());
    QCOMPARE(work.fieldCount(), 12);
}

// After a delete the current row is still the deleted one, so reading throws until the set moves.
// moveNext goes to the row that followed it.
void TestRecordSet::deleteMovesLikeAdo()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fillSmall(*c);
    RecordSet rs;
    rs.open(c, accountSql(), {}, LockType::Optimistic, QStringLiteral("Account"));
    rs.setAbsolutePosition(2);
    rs.deleteRecord();
    QCOMPARE(rs.recordCount(), 2);
    QVERIFY_THROWS_EXCEPTION(DbError, rs.value(0)); // the current row is the deleted one
    rs.moveNext();                                  // to the row that followed it
    QCOMPARE(rs.value(0).toInt(), 30);
    rs.deleteRecord(); // the last row
    // Deleting the last row and then moving next reaches EOF.
    rs.moveNext();
    QVERIFY(rs.eof());
    rs.moveLast();
    QCOMPARE(rs.value(0).toInt(), 10);
    // With an optimistic lock each delete is written at once, so the table ends empty together
    // with the set.
    rs.deleteRecord(); // the only row
    QCOMPARE(rs.recordCount(), 0);
    QCOMPARE(c->scalar(QStringLiteral("select count(*) from account")).toInt(), 0);
}

// With BatchOptimistic, moving does not write. The add of Charlie, the edit of Alpha and the
// delete of Bravo (the row before the added row, which is last) are the 3 pending changes, while
// the table still holds its 2 rows.
void TestRecordSet::batchStaysUntilUpdateBatch()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    c->exec(QStringLiteral(
        "INSERT INTO greenbook (accountname, checkno, checkamount) VALUES ('Bravo', '100', 50)"));
    c->exec(QStringLiteral(
        "INSERT INTO greenbook (accountname, checkno, checkamount) VALUES ('Alpha', '101', 75)"));
    RecordSet rs;
    rs.open(c,
            QStringLiteral(
                "Select AccountName, CheckNo, CheckAmount, DateReceived from GreenBook ORDER BY AccountName"),
            {}, LockType::BatchOptimistic, QStringLiteral("GreenBook"));
    rs.addNew();
    rs.setValue(QStringLiteral("AccountName"), QStringLiteral("Charlie"));
    rs.setValue(QStringLiteral("DateReceived"), QDate(2026, 12, 15));
    rs.moveFirst(); // moving does not write in a batch
    rs.setValue(QStringLiteral("CheckAmount"), Money::fromCents(8000).toVariant());
    rs.moveLast();
    rs.movePrevious();
    rs.deleteRecord(); // Bravo
    QCOMPARE(rs.pendingCount(), 3);
    QCOMPARE(c->scalar(QStringLiteral("select count(*) from greenbook")).toInt(), 2);
    // updateBatch writes all pending changes: Bravo is gone, Charlie is added, Alpha's amount
    // becomes 80.00, and 2 rows remain.
    rs.updateBatch();
    QCOMPARE(rs.pendingCount(), 0);
    QCOMPARE(c->scalar(QStringLiteral("select count(*) from greenbook")).toInt(), 2);
    QCOMPARE(c->scalar(QStringLiteral("select checkamount from greenbook where accountname = 'Alpha'")),
             Money::fromCents(8000).toVariant());
    QCOMPARE(c->scalar(QStringLiteral("select datereceived from greenbook where accountname = 'Charlie'"))
                 .toDate(),
             QDate(2026, 12, 15));
    // requery reads the rows again from the database, in AccountName order: Alpha, then Charlie.
    rs.requery();
    QCOMPARE(rs.value(0).toString(), QStringLiteral("Alpha"));
    rs.moveNext();
    QCOMPARE(rs.value(0).toString(), QStringLiteral("Charlie"));

    // CancelBatch puts everything back.
    rs.setValue(0, QStringLiteral("Zulu"));
    rs.addNew();
    rs.moveFirst();
    rs.deleteRecord();
    // cancelBatch drops the edit to Zulu, the added row and the delete of Alpha, so the set shows
    // the 2 rows as they were.
    rs.cancelBatch();
    QCOMPARE(rs.recordCount(), 2);
    QCOMPARE(rs.value(0).toString(), QStringLiteral("Alpha"));
    rs.moveNext();
    QCOMPARE(rs.value(0).toString(), QStringLiteral("Charlie"));
}

// The second change makes account 30 into 20, which clashes with an existing account. The batch
// then fails as a whole: neither change is written, and both stay pending. Once account 40
// replaces 20, the retry writes both.
void TestRecordSet::batchFailureKeepsEverythingPending()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fillSmall(*c);
    RecordSet rs;
    rs.open(c, accountSql(), {}, LockType::BatchOptimistic, QStringLiteral("Account"));
    rs.setValue(QStringLiteral("Company"), QStringLiteral("first change"));
    rs.moveLast();
    rs.setValue(QStringLiteral("Account"), 20); // clashes with another account
    QVERIFY_THROWS_EXCEPTION(DbError, rs.updateBatch());
    // Nothing was written, and both changes are still pending.
    QCOMPARE(c->scalar(QStringLiteral("select company from account where account = 10")).toString(),
             QStringLiteral("Alpha Air"));
    QCOMPARE(rs.pendingCount(), 2);
    rs.setValue(QStringLiteral("Account"), 40);
    rs.updateBatch();
    QCOMPARE(c->scalar(QStringLiteral("select company from account where account = 10")).toString(),
             QStringLiteral("first change"));
    QCOMPARE(c->scalar(QStringLiteral("select count(*) from account where account = 40")).toInt(), 1);
}

// An optimistic write first checks that the row still holds what was read. The other connection
// changed the company, so update throws Conflict and the database keeps "Theirs".
void TestRecordSet::conflictWithAnotherConnection()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto mine = db.open();
    auto theirs = db.open();
    fillSmall(*mine);
    RecordSet rs;
    rs.open(mine, accountSql(), {}, LockType::Optimistic, QStringLiteral("Account"));
    theirs->exec(QStringLiteral("UPDATE account SET company = ? WHERE account = ?"),
                 {QStringLiteral("Theirs"), 10});
    rs.setValue(QStringLiteral("Company"), QStringLiteral("Mine"));
    try {
        rs.update();
        QFAIL("another user's change was overwritten");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(DbError::Conflict));
        QVERIFY(e.description().contains(QLatin1String("changed")));
    }
    QCOMPARE(mine->scalar(QStringLiteral("select company from account where account = 10")).toString(),
             QStringLiteral("Theirs"));
    // Cancelling drops the failed edit, so the moveNext below does not try the same write again.
    rs.cancelUpdate();

    // A change to another column of the row is kept, not overwritten.
    theirs->exec(QStringLiteral("UPDATE account SET state = 'CA' WHERE account = 20"));
    rs.moveNext();
    rs.setValue(QStringLiteral("Company"), QStringLiteral("Mine"));
    rs.update();
    QCOMPARE(mine->scalar(QStringLiteral("select state from account where account = 20")).toString(),
             QStringLiteral("CA"));

    // A row removed meanwhile.
    theirs->exec(QStringLiteral("DELETE FROM account WHERE account = 30"));
    rs.moveNext();
    try {
        rs.deleteRecord();
        QFAIL("deleting a removed row succeeded");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(DbError::Conflict));
        QVERIFY(e.description().contains(QLatin1String("removed")));
    }
    // A row changed meanwhile is not deleted.
    theirs->exec(QStringLiteral("UPDATE account SET balance = 1 WHERE account = 20"));
    rs.setAbsolutePosition(2);
    QVERIFY_THROWS_EXCEPTION(DbError, rs.deleteRecord());
    QCOMPARE(mine->scalar(QStringLiteral("select count(*) from account where account = 20")).toInt(), 1);
}

// Amounts are compared in cents. 12.345 is read as 12.35 and -0.125 as -0.13, and the stored
// amount counts as unchanged. Writing 13 and -0.12 over them is no conflict.
void TestRecordSet::amountPastTheCentIsNoConflict()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto mine = db.open();
    auto theirs = db.open();
    fillSmall(*mine);
    // Stored by another tool with digits past the cent: read as 12.35 and -0.13.
    theirs->exec(QStringLiteral("UPDATE account SET balance = 12.345 WHERE account = 10"));
    theirs->exec(QStringLiteral("UPDATE account SET balance = -0.125 WHERE account = 20"));
    RecordSet rs;
    rs.open(mine, accountSql(), {}, LockType::Optimistic, QStringLiteral("Account"));
    QCOMPARE(rs.value(QStringLiteral("Balance")), Money::fromCents(1235).toVariant());
    // The stored amount is the one read: changing it is no conflict.
    rs.setValue(QStringLiteral("Balance"), QStringLiteral("13"));
    rs.update();
    QCOMPARE(mine->scalar(QStringLiteral("select balance from account where account = 10")),
             Money::fromCents(1300).toVariant());
    rs.moveNext();
    QCOMPARE(rs.value(QStringLiteral("Balance")), Money::fromCents(-13).toVariant());
    rs.setValue(QStringLiteral("Balance"), QStringLiteral("-0.12"));
    rs.update();
    QCOMPARE(mine->scalar(QStringLiteral("select balance from account where account = 20")),
             Money::fromCents(-12).toVariant());
    // Another user's change of a cent is a conflict.
    theirs->exec(QStringLiteral("UPDATE account SET balance = 13.01 WHERE account = 10"));
    rs.moveFirst();
    rs.setValue(QStringLiteral("Balance"), QStringLiteral("14"));
    try {
        rs.update();
        QFAIL("an amount changed by another user was overwritten");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(DbError::Conflict));
    }
    QCOMPARE(mine->scalar(QStringLiteral("select balance from account where account = 10")),
             Money::fromCents(1301).toVariant());
}

// A set opened without a lock type or table is read-only. No field is writable, and setValue,
// addNew and deleteRecord all throw.
void TestRecordSet::readOnlyRefusesChanges()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fillSmall(*c);
    RecordSet rs;
    rs.open(c, accountSql());
    QVERIFY(!rs.isFieldWritable(1));
    QVERIFY_THROWS_EXCEPTION(DbError, rs.setValue(1, QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(DbError, rs.addNew());
    QVERIFY_THROWS_EXCEPTION(DbError, rs.deleteRecord());
    // A computed column of a writable set cannot be changed either.
    RecordSet sums;
    // In a writable set, a column that comes from a table column is writable, but the expression
    // Twice is not.
    sums.open(c, QStringLiteral("select Account, Balance * 2 AS Twice from Account"), {},
              LockType::Optimistic, QStringLiteral("Account"));
    QVERIFY(sums.isFieldWritable(0));
    QVERIFY(!sums.isFieldWritable(1));
}

// Opening for writing without naming the table throws InvalidOperation, and the set stays closed.
void TestRecordSet::writableSetNeedsItsTable()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fillSmall(*c);
    RecordSet rs;
    // The single FROM table is not guessed: the caller names it.
    try {
        rs.open(c, accountSql(), {}, LockType::Optimistic);
        QFAIL("a writable set opened without its table");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(DbError::InvalidOperation));
    }
    QVERIFY(!rs.isOpen());
    // The named table is the one written, whatever the statement reads.
    rs.open(c, QStringLiteral("select a.Account, a.Company from Account a where a.Account > ?"), {15},
            LockType::Optimistic, QStringLiteral("account"));
    QCOMPARE(rs.baseTable(), QStringLiteral("Account"));
    rs.setValue(QStringLiteral("Company"), QStringLiteral("Renamed"));
    rs.update();
    QCOMPARE(c->scalar(QStringLiteral("select company from account where account = 20")).toString(),
             QStringLiteral("Renamed"));
    // A read-only list needs none.
    RecordSet list;
    // A read-only list opens without any table name.
    list.open(c, accountSql());
    QCOMPARE(list.recordCount(), 3);
}

// The row inserted by the other connection is not seen until requery, which first writes the
// pending change to account 30. Account 5 then sorts first, so position 1 is "Early".
void TestRecordSet::requerySeesOtherConnections()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto mine = db.open();
    auto theirs = db.open();
    fillSmall(*mine);
    RecordSet rs;
    rs.open(mine, accountSql(), {}, LockType::Optimistic, QStringLiteral("Account"));
    theirs->exec(QStringLiteral("INSERT INTO account (account, company) VALUES (5, 'Early')"));
    QCOMPARE(rs.recordCount(), 3);
    rs.moveLast();
    rs.setValue(QStringLiteral("Company"), QStringLiteral("pending"));
    rs.requery(); // writes the pending change first
    QCOMPARE(rs.recordCount(), 4);
    QCOMPARE(rs.absolutePosition(), 1);
    QCOMPARE(rs.value(1).toString(), QStringLiteral("Early"));
    QCOMPARE(theirs->scalar(QStringLiteral("select company from account where account = 30")).toString(),
             QStringLiteral("pending"));
}

// The model's rows follow the set's adds, cancels, deletes and close. Its columns are the 4 Notes
// fields, the fourth headed "Date".
void TestRecordSet::modelFollowsRecordSet()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fillSmall(*c);
    RecordSet rs;
    rs.open(c, QStringLiteral("select * from Notes where Account = 10"), {}, LockType::Optimistic,
            QStringLiteral("Notes"));
    RecordSetModel model;
    model.setRecordSet(&rs);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Date"));
    rs.addNew();
    QCOMPARE(model.rowCount(), 4);
    rs.cancelUpdate();
    QCOMPARE(model.rowCount(), 3);
    // An edit in the grid moves the set to that row and goes into it.
    QVERIFY(model.setData(model.index(2, 1), QStringLiteral("edited in grid")));
    QCOMPARE(rs.absolutePosition(), 3);
    rs.moveFirst();
    QCOMPARE(c->scalar(QStringLiteral("select count(*) from notes where note = 'edited in grid'")).toInt(),
             1);
    // Deleting the first row drops the model to 2 rows, and closing the set empties it.
    rs.deleteRecord();
    QCOMPARE(model.rowCount(), 2);
    rs.close();
    QCOMPARE(model.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestRecordSet)
#include "tst_recordset.moc"
