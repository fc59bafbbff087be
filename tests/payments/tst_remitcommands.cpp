// The batch commands on a real work table, on both databases: Print Report's
// four files byte for byte, the refusal of records the client cannot read,
// a failed file, the audit per account, Check Record's loop, and New Batch:
// the undo file over two batches of one day, the refusals before anything is
// written, a failure between the copy and the deletion, and the undo file's
// batches when the close is stopped after the rows are appended, when the
// disk fills half-way through them and when the closing line cannot be
// written.
#include "core/db/Backup.h"
#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/files/TextFile.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/values/Money.h"
#include "payments/AuditInvoicesWindow.h"
#include "payments/PaymentStore.h"
#include "payments/RemitCommands.h"
#include "payments/RemitFiles.h"
#include "payments/RemitStore.h"
#include "payments/UndoCheck.h"
#include "payments/UndoFile.h"
#include "support/FakeDesktopServices.h"
#include "support/SmallFileSystem.h"
#include "support/StrayWindows.h"
#include "support/TestDatabase.h"
#include "ui/FlexGrid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace torvale;

namespace {

using Kind = FakeDesktopServices::Kind;

// This is the question New Batch asks first, trailing blank included. kCleared is the last message
// of a close that went through.
const QString kAreYouSure = QStringLiteral("Are you sure you want to process and clear this batch? ");
const QString kCleared = QStringLiteral("Cleared.  Press Ok to get ready to restart.");

// A missing file yields a marker naming its path instead of empty bytes. A missing output
// therefore never equals an empty golden file, and a failure shows which path was absent.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing ") + path.toUtf8() + '>';
    return f.readAll();
}

// Golden files sit in the payments folder under TORVALE_TEST_DATA. If the variable is unset, the
// path starts at /payments.
QByteArray golden(const QString &name)
{
    return bytesOf(qEnvironmentVariable("TORVALE_TEST_DATA") + QStringLiteral("/payments/") + name);
}

// A database, a folder for the files, fake services and clock, and the
// commands over them.
// Thrown by a test's undo writer: nothing after it runs, as when the
// process is killed.
struct ProcessKilled
{
};

struct Bench
{
    // The fake clock stands still until it is advanced, so every archive and undo name depends
    // only on it: 121404-09:00 and 121404.bak. The commands write their files into the temporary
    // folder and use parent for their windows.
    explicit Bench(const TestDatabase &db)
        : clock(QDateTime(QDate(2004, 12, 14), QTime(9, 0))),
          context(services, clock, db.folder(), db.connectionString()),
          commands(context, &parent, folder.path())
    {
    }

    // The commands and the test share this one connection, so rows the test adds or deletes are
    // the rows the commands see.
    Connection &db() { return *context.sharedConnection(); }
    QString path(const QString &name) const { return QDir(folder.path()).filePath(name); }
    // The text fields are Latin-1 literals. The amount goes in as Money's variant of the cents,
    // and the company and page are fixed.
    void addRow(const char *account, const char *invoice, const char *airline, const char *origin,
                const char *destination, const char *airBill, qint64 cents)
    {
        db().exec(
            QStringLiteral("INSERT INTO APAYTARVIN (Account, Invoice, Airline, Origin, Destination, AirBill, "
                           "Payment, Company, Page) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {QString::fromLatin1(account), QString::fromLatin1(invoice), QString::fromLatin1(airline),
             QString::fromLatin1(origin), QString::fromLatin1(destination), QString::fromLatin1(airBill),
             Money::fromCents(cents).toVariant(), QStringLiteral("Bravo Freight"), 0});
    }
    // The three rows of the golden files.
    void addGoldenRows()
    {
        // These amounts total 1250 + 700 + 10005 = 11955 cents, the 119.55 that Print Report
        // shows.
        addRow("1207", "00123", "001", "ORD", "LAX", "12345675", 1250);
        addRow("1207", "00123", "001", "JFK", "MIA", "23456786", 700);
        addRow("1300", "00456", "001", "SEA", "ANC", "34567897", 10005);
    }
    qlonglong rowsOf(const QString &table)
    {
        // The table name is quoted through the dialect because archive names contain '-', ':' and
        // blanks.
        return db()
            .scalar(QStringLiteral("SELECT count(*) FROM %1").arg(db().dialect().ident(table)))
            .toLongLong();
    }
    // Print Report, as the bookkeeper runs it before New Batch; the
    // messages it shows are forgotten.
    void printReport()
    {
        // The test is marked failed if Done.dat was not written. The messages are then cleared so
        // later checks start at New Batch's question.
        commands.printReport();
        QVERIFY(QFileInfo::exists(path(QStringLiteral("Done.dat"))));
        services.clear();
    }
    // torvale.ini of the data folder.
    void writeSettings(const QByteArray &text)
    {
        // The settings file belongs in the context's data folder, which is not the folder the
        // commands write to.
        QFile f(QDir(context.dataFolder()).filePath(QStringLiteral("torvale.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    void writeDataPathLine(const QByteArray &line)
    {
        QFile f(path(QStringLiteral("HVDATA.INI")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A second line follows the first. The archive names the tests expect end in TRV alone, so
        // only the first line is used.
        f.write(line + "\r\nsecond line\r\n");
    }

    // Makes the undo file's appends fail as `fault` says: "killed" (the
    // rows are on the disk, then the process dies), "half" (the disk fills
    // half-way through the rows), "closing" (the closing line, the second
    // append, cannot be written); any other fault leaves them alone.
    void failUndoAppend(const QString &fault)
    {
        // The counter sits behind a shared_ptr because the lambda is not mutable and may be
        // copied. Every call, and every copy, counts on the same int.
        auto appends = std::make_shared<int>(0);
        commands.setUndoAppend(
            [fault, appends](const QString &path, const QStringList &lines, QString *error) {
                ++*appends;
                const QString full = QStringLiteral("Cannot append to %1: No space left on device").arg(path);
                // For "killed", the first append writes the rows for real and then throws. The
                // exception leaves newBatch with the rows on disk, and nothing after it runs.
                if (fault == QLatin1String("killed") && *appends == 1) {
                    UndoFile::append(path, lines, error);
                    throw ProcessKilled();
                }
                if (fault == QLatin1String("half") && *appends == 1) {
                    // For "half", the writer writes half the encoded bytes plus three. The file
                    // ends inside a line with no CRLF, and the disk is reported full.
                    const QByteArray bytes =
                        TextFile::encodeCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
                    QFile f(path);
                    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
                        f.write(bytes.left(bytes.size() / 2 + 3));
                    *error = full;
                    return false;
                }
                // For "closing", the second append fails without writing anything, after the first
                // append has stored the rows.
                if (fault == QLatin1String("closing") && *appends == 2) {
                    *error = full;
                    return false;
                }
                // Any other fault, the empty string included, appends as usual.
                return UndoFile::append(path, lines, error);
            });
    }

    // Members are built in declaration order, so folder, services and clock exist before context
    // uses them, and context and parent exist before commands. Destruction runs the other way, so
    // commands goes first.
    QTemporaryDir folder;
    FakeDesktopServices services;
    FakeClock clock;
    AppContext context;
    QWidget parent;
    RemitCommands commands;
};

// This keeps the rows' order, so the result can be checked against the order of posting.
QStringList airBillsOf(const QVector<RemitRow> &rows)
{
    QStringList out;
    for (const RemitRow &r : rows)
        out << r.airBill;
    return out;
}

// Any state that is neither Closed nor OldFormat reads as "unclosed".
QStringList statesOf(const QVector<UndoFile::Batch> &batches)
{
    QStringList out;
    for (const UndoFile::Batch &b : batches)
        out << (b.state == UndoFile::BatchState::Closed      ? QStringLiteral("closed")
                : b.state == UndoFile::BatchState::OldFormat ? QStringLiteral("old")
                                                             : QStringLiteral("unclosed"));
    return out;
}

// Row 0 is the header row, so the expected lists include the column titles.
QList<QStringList> gridRows(const FlexGrid &grid)
{
    QList<QStringList> rows;
    for (int r = 0; r < grid.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.columnCount(); ++c)
            cells << grid.textMatrix(r, c);
        rows << cells;
    }
    return rows;
}

} // namespace

class tst_RemitCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    // The default locale is saved before any test changes it, and cleanup puts it back.
    void initTestCase() { m_locale = QLocale(); }

    void cleanup()
    {
        QLocale::setDefault(m_locale);
        // Each test must close the windows it opened. auditTotalsPerAccount closes its window at
        // the end for this check.
        QCOMPARE(visibleTopLevelWindows(), QStringList());
    }

    void printReportWritesTheGoldenFiles_data()
    {
        QTest::addColumn<QLocale>("locale");
        // The same golden bytes are required under en_US and under C, so the files must not follow
        // the default locale.
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("C") << QLocale::c();
    }

    void printReportWritesTheGoldenFiles()
    {
        QFETCH(QLocale, locale);
        TORVALE_FRESH_DATABASE(db, true);
        QLocale::setDefault(locale);
        Bench b(db);
        b.addGoldenRows();
        // An earlier run's transmission file is replaced.
        QFile old(b.path(QStringLiteral("Done.dat")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an earlier batch\r\n");
        old.close();

        b.commands.printReport();

        // Each of the four files must match its golden file byte for byte.
        for (const char *name : {"GO.DAT", "HEADER.TXT", "Done.dat", "REPORT.DAT"}) {
            const QString file = QString::fromLatin1(name);
            QCOMPARE(bytesOf(b.path(file)), golden(file));
        }
        // The only message is the batch total. The report is then opened once in the editor.
        QCOMPARE(b.services.messages(), QStringList{QStringLiteral(" Total:  119.55")});
        QCOMPARE(b.services.count(Kind::Editor), 1);
        QCOMPARE(b.services.calls().last().text, b.path(QStringLiteral("REPORT.DAT")));
        // Nothing in the work table changed.
        QCOMPARE(b.rowsOf(QStringLiteral("APAYTARVIN")), 3);
    }

    void printReportRefusesRecordsTheClientCannotRead()
    {
        TORVALE_FRESH_DATABASE(db, true);
        Bench b(db);
        b.addGoldenRows();
        // Each added row differs from a golden row in one field: a two-digit airline in one, a
        // seven-digit air bill in the other. The message must name both and none of the readable
        // rows.
        b.addRow("1400", "00777", "01", "ORD", "LAX", "45678908", 100);
        b.addRow("1400", "00777", "001", "ORD", "LAX", "5678901", 100);
        QFile old(b.path(QStringLiteral("Done.dat")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an earlier batch\r\n");
        old.close();

        b.commands.printReport();

        QCOMPARE(b.services.messages().size(), 1);
        const QString message = b.services.messages().first();
        QVERIFY2(message.contains(QStringLiteral("45678908")) &&
                     message.contains(QStringLiteral("5678901")) &&
                     !message.contains(QStringLiteral("12345675")),
                 qPrintable(message));
        // The refusal comes before any file is written: the earlier Done.dat stays as it was, and
        // no other file appears.
        QCOMPARE(bytesOf(b.path(QStringLiteral("Done.dat"))), QByteArray("an earlier batch\r\n"));
        for (const char *name : {"GO.DAT", "HEADER.TXT", "REPORT.DAT"})
            QVERIFY2(!QFile::exists(b.path(QString::fromLatin1(name))), name);
        QCOMPARE(b.services.count(Kind::Editor), 0);
    }

    void printReportOfAnEmptyBatchWritesNothing()
    {
        TORVALE_FRESH_DATABASE(db, true);
        Bench b(db);
        // With no rows, only "NO Payments" is shown, and the folder stays empty.
        b.commands.printReport();
        QCOMPARE(b.services.messages(), QStringList{QStringLiteral("NO Payments")});
        QCOMPARE(QDir(b.folder.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(b.services.count(Kind::Editor), 0);
    }

    void printReportStopsAtTheFileThatFails()
    {
        TORVALE_FRESH_DATABASE(db, true);
        Bench b(db);
        b.addGoldenRows();
        // Done.dat cannot be replaced: a folder holds its name.
        QVERIFY(QDir(b.folder.path()).mkdir(QStringLiteral("Done.dat")));

        b.commands.printReport();

        QCOMPARE(b.services.messages().size(), 1);
        QVERIFY2(b.services.messages().first().startsWith(QStringLiteral("Done.dat was not written")),
                 qPrintable(b.services.messages().first()));
        // GO.DAT and HEADER.TXT, written before Done.dat, are complete. REPORT.DAT, which comes
        // after it, is never written, and the editor does not open.
        QCOMPARE(bytesOf(b.path(QStringLiteral("GO.DAT"))), golden(QStringLiteral("GO.DAT")));
        QCOMPARE(bytesOf(b.path(QStringLiteral("HEADER.TXT"))), golden(QStringLiteral("HEADER.TXT")));
        QVERIFY(!QFile::exists(b.path(QStringLiteral("REPORT.DAT"))));
        QCOMPARE(b.services.count(Kind::Editor), 0);
    }

    void auditTotalsPerAccount()
    {
        TORVALE_FRESH_DATABASE(db, true);
        Bench b(db);
        b.addGoldenRows();
        b.addRow("1400", "00777", "001", "ORD", "LAX", "45678908", 10);
        b.addRow("1400", "00777", "001", "ORD", "LAX", "56789019", 20);
        // 99999999 cents gives a total that needs grouping: 999,999.99.
        b.addRow("10450", "00778", "001", "ORD", "LAX", "67890120", 99999999);
        QSignalSpy status(&b.commands, &RemitCommands::statusPanels);

        b.commands.auditInvoices();

        AuditInvoicesWindow *window = b.commands.auditWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        FlexGrid *grid = window->findChild<FlexGrid *>(QStringLiteral("Flex2"));
        QVERIFY(grid);
        // The per-account totals are 1207: 1250 + 700 = 19.50; 1300: 100.05; 1400: 10 + 20 = 0.30;
        // 10450: 999,999.99. Rows follow the account as a number, so 10450 comes after 1400, not
        // before it as text would sort.
        const QList<QStringList> expected = {{"Account", "Total", "Count"},
                                             {"1207", "19.50", "2"},
                                             {"1300", "100.05", "1"},
                                             {"1400", "0.30", "2"},
                                             {"10450", "999,999.99", "1"}};
        QCOMPARE(gridRows(*grid), expected);
        // Widths are kept in whole pixels: within one pixel (15 twips) of the design.
        const double widths[] = {900, 1080, 800};
        for (int c = 0; c < 3; ++c)
            QVERIFY2(qAbs(grid->columnWidthTwips(c) - widths[c]) < 15, qPrintable(QString::number(c)));
        // The statusPanels signal fires once, with an empty first text and "Ready.".
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.first(), (QVariantList{QString(), QStringLiteral("Ready.")}));

        // A second audit shows the batch as it is then, in the same window.
        b.db().exec(QStringLiteral("DELETE FROM APAYTARVIN WHERE Account = ?"), {QStringLiteral("1207")});
        // The second run reuses the window and grid found above, now without the 1207 row. No
        // message is shown.
        b.commands.auditInvoices();
        QCOMPARE(b.commands.auditWindow(), window);
        QCOMPARE(gridRows(*grid), (QList<QStringList>{expected[0], expected[2], expected[3], expected[4]}));
        QCOMPARE(b.services.messages(), QStringList());
        // The window is closed here so cleanup finds no visible window.
        window->close();
    }

    void checkRecord_data()
    {
        QTest::addColumn<bool>("seeded");
        QTest::addColumn<QStringList>("answers"); // "<cancel>" cancels the input box
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("checked");
        // Answers are trimmed, so " 23456786 " finds its row. 99999999 is not in the batch and
        // gives the only message, and "x" ends the loop silently.
        QTest::newRow("found, missing, x ends") << true << QStringList{" 23456786 ", "99999999", "x"}
                                                << QStringList{"Not Found!"} << QStringList{"23456786"};
        QTest::newRow("upper-case X ends at once")
            << true << QStringList{"X"} << QStringList() << QStringList();
        // A blank answer ends the loop as x does, and both earlier answers marked their rows.
        QTest::newRow("blank ends") << true << QStringList{"12345675", "34567897", "   "} << QStringList()
                                    << QStringList{"12345675", "34567897"};
        QTest::newRow("cancel ends") << true << QStringList{"<cancel>"} << QStringList() << QStringList();
        // On an empty batch every air bill is Not Found, and the empty answer then ends the loop.
        QTest::newRow("empty batch: not found")
            << false << QStringList{"12345675", ""} << QStringList{"Not Found!"} << QStringList();
    }

    void checkRecord()
    {
        QFETCH(bool, seeded);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, checked);
        TORVALE_FRESH_DATABASE(db, true);
        Bench b(db);
        if (seeded)
            b.addGoldenRows();
        // Each answer is queued in order. "<cancel>" becomes an empty optional, which stands for a
        // cancelled input box.
        for (const QString &answer : answers)
            b.services.expectInput(answer == QLatin1String("<cancel>") ? std::optional<QString>()
                                                                       : std::optional<QString>(answer));

        b.commands.checkRecord();

        QVERIFY(b.services.scriptUsed());
        // Input is asked once per scripted answer, so the loop stops exactly at the ending answer
        // and never asks again.
        QCOMPARE(b.services.count(Kind::Input), answers.size());
        QCOMPARE(b.services.calls().first().text, QStringLiteral("airbill?"));
        QCOMPARE(b.services.messages(), messages);
        // Rows that were found are marked with Y = 'Ok'. Sorting by air bill makes them comparable
        // with checked.
        const QueryResult r =
            b.db().query(QStringLiteral("SELECT AirBill FROM APAYTARVIN WHERE Y = ? ORDER BY AirBill"),
                         {QStringLiteral("Ok")});
        QStringList marked;
        for (const QVariantList &row : r.rows)
            marked << row.at(0).toString();
        QCOMPARE(marked, checked);
    }

    // The records read from the four columns they need are those built from
    // the rows as the program reads them: amounts stored whole, with cents
    // and with more decimals, nulls, and letters outside ASCII.
    void transmissionRecordsMatchTheWorkRows()
    {
        TORVALE_FRESH_DATABASE(db, true);
        Bench b(db);
        b.addGoldenRows();
        // The added rows bring an amount of 100000000 cents, a null origin and payment, non-ASCII
        // text in an origin and an air bill, and an amount with three decimals.
        b.addRow("1400", "00777", "01", "ORD", "LAX", "45678908", 100000000);
        const QString insert = QStringLiteral("INSERT INTO APAYTARVIN (Account, Invoice, Airline, Origin, "
                                              "AirBill, Payment) VALUES (?, ?, ?, ?, ?, ?)");
        b.db().exec(insert, {QStringLiteral("1500"), QStringLiteral("1"), QStringLiteral("001"), QVariant(),
                             QStringLiteral("56789019"), QVariant()});
        b.db().exec(insert,
                    {QStringLiteral("1500"), QStringLiteral("2"), QStringLiteral("001"),
                     QStringLiteral("\u00c5RH"), QStringLiteral("6789012\u20ac"), QStringLiteral("12.345")});
        const QVector<RemitRow> rows = RemitStore::workRows(b.db());
        QCOMPARE(rows.size(), 6);
        // "12.345" is read as 1235 cents: the half cent rounds up.
        QCOMPARE(rows.at(5).payment, Money::fromCents(1235));
        // The expected bytes are built from workRows through the same append. The four-column read
        // must therefore give the same bytes and the same problem text.
        RemitFiles::DetailRecordBytes expected;
        for (const RemitRow &row : rows)
            expected.append(row);
        const RemitFiles::DetailRecordBytes records = RemitStore::transmissionRecords(b.db());
        QCOMPARE(records.count(), 6);
        QCOMPARE(records.bytes(), expected.bytes());
        QCOMPARE(records.problem(), expected.problem());
        // At least one of these rows is reported as a problem, yet survivesTheFile still holds for
        // the records.
        QVERIFY(!records.problem().isEmpty());
        QVERIFY(records.survivesTheFile());
    }

    // The files list the rows in the order they were posted, also after
    // Check Record has updated one of them.
    void filesKeepPostingOrderAfterCheckRecord()
    {
        TORVALE_FRESH_DATABASE(db, true);
        Bench b(db);
        // writeDataPathLine("TRV") supplies the end of the archive name, 121404-09:00TRV.
        b.writeDataPathLine("TRV");
        // Posted in an order that is neither the air bills' nor the accounts'.
        const QStringList posted = {QStringLiteral("34567897"), QStringLiteral("12345675"),
                                    QStringLiteral("23456786")};
        const QStringList accounts = {QStringLiteral("1300"), QStringLiteral("1207"), QStringLiteral("1250")};
        for (int i = 0; i < posted.size(); ++i) {
            PaymentStore::WorkRow row;
            row.account = accounts.at(i);
            row.invoice = QStringLiteral("00123");
            row.airline = QStringLiteral("001");
            row.origin = QStringLiteral("ORD");
            row.destination = QStringLiteral("LAX");
            row.airBill = posted.at(i);
            // The amounts are 10.00, 10.01 and 10.02, one per posting.
            row.payment = Money::fromCents(1000 + i);
            row.company = QStringLiteral("Bravo Freight");
            QCOMPARE(PaymentStore::postPayment(b.db(), row), PaymentStore::PostOutcome::Posted);
        }
        b.services.expectInput(posted.first());
        b.services.expectInput(QStringLiteral("x"));
        // Check Record marks the first posted row, 34567897, so that row is updated before
        // anything is printed.
        b.commands.checkRecord();
        QVERIFY(b.services.scriptUsed());
        QCOMPARE(b.db()
                     .scalar(QStringLiteral("SELECT Y FROM APAYTARVIN WHERE AirBill = ?"), {posted.first()})
                     .toString(),
                 QStringLiteral("Ok"));

        b.commands.printReport();
        b.services.expectMessage(MessageAnswer::Yes);
        b.commands.newBatch();
        // Ending with kCleared shows the close went through and the files were written.
        QCOMPARE(b.services.messages().last(), kCleared);

        // GO.DAT: the air bill of each 80-character record; the undo file:
        // the air bills of its closed rows.
        QStringList goOrder, undoOrder;
        const QList<QByteArray> records = bytesOf(b.path(QStringLiteral("GO.DAT"))).split('\n');
        // In GO.DAT each record's air bill is the eight characters from offset 14. The empty piece
        // after the last newline is skipped.
        for (const QByteArray &record : records)
            if (!record.isEmpty())
                goOrder << QString::fromLatin1(record.mid(14, 8));
        undoOrder = airBillsOf(UndoFile::read(b.path(QStringLiteral("121404.bak"))).closedRows());
        const QByteArray report = bytesOf(b.path(QStringLiteral("REPORT.DAT")));
        // The second posted air bill must be found past the report's start, so the order check
        // below compares two real positions.
        QVERIFY(report.indexOf(posted.at(1).toLatin1()) > 0);
        // Away from SQLite, the three order checks are marked as expected to fail. Continue lets
        // the test go on past each of them.
        if (!b.db().dialect().isSqlite())
            QEXPECT_FAIL("",
                         "the PostgreSQL work table has no column that keeps the posting order; an updated "
                         "row comes last in table order",
                         Continue);
        QCOMPARE(goOrder, posted);
        if (!b.db().dialect().isSqlite())
            QEXPECT_FAIL("", "as above", Continue);
        QCOMPARE(undoOrder, posted);
        if (!b.db().dialect().isSqlite())
            QEXPECT_FAIL("", "as above", Continue);
        QVERIFY(report.indexOf(posted.at(0).toLatin1()) < report.indexOf(posted.at(1).toLatin1()));
    }

    void twoBatchesOnOneDayAppendToOneUndoFile()
    {
        TORVALE_FRESH_DATABASE(db, true);
        Bench b(db);
        b.writeDataPathLine("TRV");
        QSignalSpy closed(&b.commands, &RemitCommands::batchClosed);
        b.addGoldenRows();
        b.printReport();
        b.services.expectMessage(MessageAnswer::Yes);

        b.commands.newBatch();

        QCOMPARE(b.services.messages(),
                 (QStringList{kAreYouSure, QStringLiteral("Your undo file is 121404.bak"), kCleared}));
        QCOMPARE(closed.size(), 1);
        QCOMPARE(b.rowsOf(QStringLiteral("APAYTARVIN")), 0);
        QCOMPARE(b.rowsOf(QStringLiteral("121404-09:00TRV")), 3);
        // The archive table has exactly the work table's columns.
        QCOMPARE(b.db().columnsOf(QStringLiteral("121404-09:00TRV")),
                 b.db().columnsOf(QStringLiteral("APAYTARVIN")));

        b.addRow("1300", "00789", "016", "DFW", "ORD", "45678908", 123450);
        // Sixty seconds later the second close names its archive 09:01. The undo file, named by
        // the day, stays 121404.bak and gets a second block.
        b.clock.advanceSeconds(60);
        b.printReport();
        b.services.expectMessage(MessageAnswer::Yes);
        b.commands.newBatch();

        QCOMPARE(closed.size(), 2);
        // After both closes, the undo file matches its golden file byte for byte.
        QCOMPARE(bytesOf(b.path(QStringLiteral("121404.bak"))), golden(QStringLiteral("121404.bak")));
        const UndoFile::Contents undo = UndoFile::read(b.path(QStringLiteral("121404.bak")));
        QCOMPARE(statesOf(undo.batches), (QStringList{"closed", "closed"}));
        QCOMPARE(undo.batches.at(0).archiveTable, QStringLiteral("121404-09:00TRV"));
        QCOMPARE(undo.batches.at(1).archiveTable, QStringLiteral("121404-09:01TRV"));
        // closedRows runs over both closed batches: first the three golden air bills, then
        // 45678908.
        QCOMPARE(airBillsOf(undo.closedRows()),
                 (QStringList{"12345675", "23456786", "34567897", "45678908"}));
        QCOMPARE(b.rowsOf(QStringLiteral("APAYTARVIN")), 0);
        QCOMPARE(b.rowsOf(QStringLiteral("121404-09:00TRV")), 3);
        QCOMPARE(b.rowsOf(QStringLiteral("121404-09:01TRV")), 1);
        // The saved queries hold the last batch's statements.
        const std::optional<QString> copy = RemitStore::savedQuery(b.db(), QStringLiteral("CopyTable"));
        QVERIFY(copy);
        // CopyTable names the second archive, quoted and in lower case, together with the work
        // table.
        QVERIFY2(copy->contains(QStringLiteral("\"121404-09:01trv\"")) &&
                     copy->contains(QStringLiteral("APAYTARVIN")),
                 qPrintable(*copy));
        QCOMPARE(RemitStore::savedQuery(b.db(), QStringLiteral("DeleteApay")),
                 QStringLiteral("DELETE FROM APAYTARVIN"));
    }

    // What New Batch refuses before it writes anything: no undo entry, no
    // archive table, the work table as it was.
    void newBatchRefusals_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("seeded");
        QTest::addColumn<bool>("nameTaken");
        QTest::addColumn<bool>("undoBlocked");
        QTest::addColumn<QString>("printed"); // "" not printed, "as is", or the change made after printing
        QTest::addColumn<QString>("lastMessage");
        QTest::addColumn<int>("messages");
        // Each row gives the answer, whether rows are seeded, whether the archive name is taken,
        // whether the undo file is blocked, the print state, the start of the last message and the
        // message count.
        QTest::newRow("answered No") << false << true << false << false << "as is"
                                     << "Canceled" << 2;
        QTest::newRow("empty batch") << true << false << false << false << ""
                                     << "There is nothing to process: the batch is empty." << 2;
        // The name built from the clock and the data path already belongs to a table.
        QTest::newRow("same minute") << true << true << true << false << "as is"
                                     << "A table named 121404-09:00TRV already exists" << 2;
        // The undo file cannot be written: a folder holds its name.
        QTest::newRow("undo file fails") << true << true << false << true << "as is"
                                         << "Cannot append to" << 3;
        // A data-path line holding a NUL cannot become a table name.
        QTest::newRow("NUL in the data-path line")
            << true << true << false << false << "as is"
            << "The archive table name cannot be made: the first line of HVDATA.INI holds a NUL" << 2;
        QTest::newRow("never printed")
            << true << true << false << false << ""
            << "The report of this batch has not been printed. Print the report first." << 2;
        const QString changed =
            QStringLiteral("The batch changed after the report was printed. Print the report again.");
        // Another workstation changes the batch between the report and the close.
        QTest::newRow("a row posted after printing")
            << true << true << false << false << "posted" << changed << 3;
        QTest::newRow("a row deleted after printing")
            << true << true << false << false << "deleted" << changed << 3;
        QTest::newRow("an amount changed after printing")
            << true << true << false << false << "amount" << changed << 3;
    }

    void newBatchRefusals()
    {
        QFETCH(bool, yes);
        QFETCH(bool, seeded);
        QFETCH(bool, nameTaken);
        QFETCH(bool, undoBlocked);
        QFETCH(QString, printed);
        QFETCH(QString, lastMessage);
        QFETCH(int, messages);
        TORVALE_FRESH_DATABASE(db, true);
        Bench b(db);
        // The NUL row's line is built with an explicit length of 4, since the NUL would otherwise
        // end the literal.
        b.writeDataPathLine(QByteArray(QTest::currentDataTag()).startsWith("NUL") ? QByteArray("TR\0V", 4)
                                                                                  : QByteArray("TRV"));
        if (seeded)
            b.addGoldenRows();
        if (!printed.isEmpty())
            b.printReport();
        // rows tracks what the work table must still hold: the three golden rows, one more after
        // "posted" and one less after "deleted".
        int rows = seeded ? 3 : 0;
        if (printed == QLatin1String("posted")) {
            b.addRow("1300", "00789", "016", "DFW", "ORD", "45678908", 123450);
            ++rows;
        } else if (printed == QLatin1String("deleted")) {
            b.db().exec(QStringLiteral("DELETE FROM APAYTARVIN WHERE AirBill = '23456786'"));
            --rows;
        } else if (printed == QLatin1String("amount")) {
            // 701 cents replaces 700. The row count stays the same, but the batch no longer
            // matches the printout.
            b.db().exec(QStringLiteral("UPDATE APAYTARVIN SET Payment = ? WHERE AirBill = '23456786'"),
                        {Money::fromCents(701).toVariant()});
        }
        // A table made beforehand under the archive's name leaves New Batch with its name taken.
        if (nameTaken)
            b.db().exec(QStringLiteral("CREATE TABLE %1 (x INTEGER)")
                            .arg(b.db().dialect().ident(QStringLiteral("121404-09:00TRV"))));
        // The end checks isFile rather than exists because this folder is still there afterwards.
        if (undoBlocked)
            QVERIFY(QDir(b.folder.path()).mkdir(QStringLiteral("121404.bak")));
        QSignalSpy closed(&b.commands, &RemitCommands::batchClosed);
        b.services.expectMessage(yes ? MessageAnswer::Yes : MessageAnswer::No);

        b.commands.newBatch();

        QVERIFY(b.services.scriptUsed());
        // Every case opens with the Yes/No question, even the empty batch and the unprinted one.
        QCOMPARE(b.services.messages().first(), kAreYouSure);
        QCOMPARE(b.services.calls().first().buttons, MessageButtons::YesNo);
        QVERIFY2(b.services.messages().last().startsWith(lastMessage),
                 qPrintable(b.services.messages().last()));
        QCOMPARE(b.services.messages().size(), messages);
        QCOMPARE(closed.size(), 0);
        QVERIFY(!QFileInfo(b.path(QStringLiteral("121404.bak"))).isFile());
        QCOMPARE(b.rowsOf(QStringLiteral("APAYTARVIN")), rows);
        // No CopyTable query is saved when nothing was closed.
        QCOMPARE(RemitStore::savedQuery(b.db(), QStringLiteral("CopyTable")), std::nullopt);
        // When the name was taken, the table exists on purpose, so the check is skipped.
        if (!nameTaken)
            QVERIFY(!b.db().tableExists(QStringLiteral("121404-09:00TRV")));
    }

    // The deletion fails after the copy ran: the copy goes too, and the work
    // table keeps the batch. Once the fault is gone the batch closes.
    void failureBetweenCopyAndDeleteLeavesTheBatch()
    {
        TORVALE_FRESH_DATABASE(db, true);
        Bench b(db);
        b.writeDataPathLine("TRV");
        b.addGoldenRows();
        b.printReport();
        // A trigger named keep_batch refuses deletions from the work table with "the disk is
        // gone". The copy into the archive runs first, and then the deletion fails.
        refuseChanges(b.db(), QStringLiteral("keep_batch"), QStringLiteral("APAYTARVIN"),
                      QStringLiteral("DELETE"), QStringLiteral("the disk is gone"));
        QSignalSpy closed(&b.commands, &RemitCommands::batchClosed);
        b.services.expectMessage(MessageAnswer::Yes);

        b.commands.newBatch();

        const QString last = b.services.messages().last();
        // The last message says the batch was not closed and carries the database's text.
        QVERIFY2(last.contains(QStringLiteral("not closed")) &&
                     last.contains(QStringLiteral("the disk is gone")),
                 qPrintable(last));
        QVERIFY(!b.services.messages().contains(kCleared));
        QCOMPARE(closed.size(), 0);
        QCOMPARE(b.rowsOf(QStringLiteral("APAYTARVIN")), 3);
        QVERIFY(!b.db().tableExists(QStringLiteral("121404-09:00TRV")));
        QCOMPARE(RemitStore::savedQuery(b.db(), QStringLiteral("CopyTable")), std::nullopt);
        // No transaction is left open, and the archive table the copy made is gone.
        QCOMPARE(b.db().transactionDepth(), 0);

        // PostgreSQL's DROP TRIGGER needs the table named, while SQLite's takes the trigger name
        // alone.
        b.db().exec(b.db().dialect().isSqlite() ? QStringLiteral("DROP TRIGGER keep_batch")
                                                : QStringLiteral("DROP TRIGGER keep_batch ON APAYTARVIN"));
        b.services.expectMessage(MessageAnswer::Yes);
        // The clock has not moved, so the retry reuses the 09:00 name that the failed run left
        // free.
        b.commands.newBatch();
        QCOMPARE(closed.size(), 1);
        QCOMPARE(b.rowsOf(QStringLiteral("APAYTARVIN")), 0);
        QCOMPARE(b.rowsOf(QStringLiteral("121404-09:00TRV")), 3);
    }

    // New Batch stopped or failing around the undo file: a batch is in the
    // undo file as closed exactly when its archive table holds it, and a
    // retry does not add a second closed copy of its rows.
    void newBatchUnderFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("workRowsAfter"); // rows left in the work table by the fault
        QTest::addColumn<QString>("lastMessage");
        // Killed after the rows are on the disk, before the commit.
        QTest::newRow("killed after the rows") << "killed" << 3 << "Your undo file is 121404.bak";
        // The disk fills half-way through the rows.
        QTest::newRow("disk full half-way")
            << "half" << 3 << "The batch was not closed; the work table is unchanged.";
        // The batch is committed, but its closing line cannot be written.
        QTest::newRow("closing line fails") << "closing" << 0 << kCleared;
    }

    void newBatchUnderFaults()
    {
        QFETCH(QString, fault);
        QFETCH(int, workRowsAfter);
        QFETCH(QString, lastMessage);
        TORVALE_FRESH_DATABASE(db, true);
        Bench b(db);
        b.writeDataPathLine("TRV");
        b.addGoldenRows();
        b.printReport();
        // The air bills of the three golden rows, in posting order.
        const QStringList golden3{"12345675", "23456786", "34567897"};
        const QString undoPath = b.path(QStringLiteral("121404.bak"));
        const QString full = QStringLiteral("No space left on device");
        b.failUndoAppend(fault);
        QSignalSpy closed(&b.commands, &RemitCommands::batchClosed);
        b.services.expectMessage(MessageAnswer::Yes);

        // ProcessKilled from the "killed" writer escapes newBatch. Catching it here stands for the
        // process ending in the middle of the close.
        bool killed = false;
        try {
            b.commands.newBatch();
        } catch (const ProcessKilled &) {
            killed = true;
        }

        QCOMPARE(killed, fault == QLatin1String("killed"));
        // In every case, no transaction is left open afterwards.
        QCOMPARE(b.db().transactionDepth(), 0);
        // The check uses endsWith because the last message may carry more text before the expected
        // ending.
        QVERIFY2(b.services.messages().last().endsWith(lastMessage),
                 qPrintable(b.services.messages().last()));
        QCOMPARE(b.rowsOf(QStringLiteral("APAYTARVIN")), workRowsAfter);
        // The archive table exists exactly when the work table was emptied, which happens only in
        // the "closing" case.
        QCOMPARE(b.db().tableExists(QStringLiteral("121404-09:00TRV")), workRowsAfter == 0);
        if (fault == QLatin1String("half"))
            QVERIFY(b.services.messages().last().contains(full));
        if (fault == QLatin1String("closing")) {
            // Closed, and said that the undo file does not record it.
            QCOMPARE(closed.size(), 1);
            // The message before the last is the warning. It names the disk-full error and the
            // archive table the undo file failed to record.
            const QString warning = b.services.messages().at(b.services.messages().size() - 2);
            QVERIFY2(warning.contains(full) && warning.contains(QStringLiteral("121404-09:00TRV")),
                     qPrintable(warning));
        } else {
            QCOMPARE(closed.size(), 0);
        }
        // Whatever the undo file holds of the batch, none of it reads as closed.
        UndoFile::Contents undo = UndoFile::read(undoPath);
        QVERIFY(undo.ok());
        QCOMPARE(statesOf(undo.batches), QStringList{QStringLiteral("unclosed")});
        QCOMPARE(undo.closedRows().size(), 0);
        // The closing case has nothing to retry, because its batch is already closed.
        if (fault == QLatin1String("closing"))
            return;

        // The retry, once the fault is gone, closes the batch once.
        b.commands.setUndoAppend({});
        // The empty function set just above puts back the normal append before the retry.
        b.services.expectMessage(MessageAnswer::Yes);
        b.commands.newBatch();

        QCOMPARE(b.services.messages().last(), kCleared);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(b.rowsOf(QStringLiteral("APAYTARVIN")), 0);
        QCOMPARE(b.rowsOf(QStringLiteral("121404-09:00TRV")), 3);
        undo = UndoFile::read(undoPath);
        // The first, unclosed block stays. The retry adds one closed block under the same archive
        // name, holding the three rows only once.
        QCOMPARE(statesOf(undo.batches), (QStringList{"unclosed", "closed"}));
        QCOMPARE(undo.batches.last().archiveTable, QStringLiteral("121404-09:00TRV"));
        QCOMPARE(airBillsOf(undo.closedRows()), golden3);
        // The retry's block starts on a line of its own, after the torn one.
        QVERIFY(bytesOf(undoPath).contains("\r\n==== NEW BATCH, ARCHIVE TABLE 121404-09:00TRV\r\n1207\r\n"));
    }

    // The database check compares each archive table with the batch the
    // undo file records under its name.
    void undoCheckComparesArchivesWithTheUndoFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("afterwards");
        QTest::addColumn<QString>("finding"); // empty: none
        // Each row gives the undo fault during the close, what is done to the archive afterwards,
        // and a part of the single expected finding, empty when there is none.
        QTest::newRow("closed, the same rows") << ""
                                               << ""
                                               << "";
        // Changing 12345675 from 12.50 to 12.00 drops the archive's total from 119.55 to 119.05,
        // while the undo file still records 119.55.
        QTest::newRow("an archived payment changed")
            << ""
            << "change"
            << "holds 3 row(s) totalling 119.05, but the undo file 121404.bak (line 1) records "
               "3 row(s) totalling 119.55";
        // Deleting 34567897 (100.05) leaves 2 rows totalling 19.50.
        QTest::newRow("an archived row deleted") << ""
                                                 << "delete"
                                                 << "holds 2 row(s) totalling 19.50";
        QTest::newRow("the archive table dropped") << ""
                                                   << "drop"
                                                   << "has no archive table of that name";
        QTest::newRow("closed, its closing line not written") << "closing"
                                                              << ""
                                                              << "does not record its batch as closed";
        // The killed close left no archive table and no closed block, so there is nothing to
        // compare and no finding.
        QTest::newRow("never closed, nothing archived") << "killed"
                                                        << ""
                                                        << "";
    }

    void undoCheckComparesArchivesWithTheUndoFile()
    {
        QFETCH(QString, fault);
        QFETCH(QString, afterwards);
        QFETCH(QString, finding);
        TORVALE_FRESH_DATABASE(db, true);
        Bench b(db);
        b.writeDataPathLine("TRV");
        b.addGoldenRows();
        b.printReport();
        b.failUndoAppend(fault);
        b.services.expectMessage(MessageAnswer::Yes);
        // Only the "killed" row throws; the other faults return from newBatch normally.
        try {
            b.commands.newBatch();
        } catch (const ProcessKilled &) {
        }
        const QString archive = QStringLiteral("121404-09:00TRV");
        // The archive name is quoted through the dialect for the statements below.
        const QString table = b.db().dialect().ident(archive);
        if (afterwards == QLatin1String("change"))
            b.db().exec(QStringLiteral("UPDATE %1 SET Payment = ? WHERE AirBill = '12345675'").arg(table),
                        {Money::fromCents(1200).toVariant()});
        else if (afterwards == QLatin1String("delete"))
            b.db().exec(QStringLiteral("DELETE FROM %1 WHERE AirBill = '34567897'").arg(table));
        else if (afterwards == QLatin1String("drop"))
            b.db().exec(QStringLiteral("DROP TABLE %1").arg(table));

        const QStringList findings = UndoCheck::compare(b.db(), b.folder.path());
        if (finding.isEmpty()) {
            QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
            return;
        }
        // There must be exactly one finding, and it must name the archive table.
        QCOMPARE(findings.size(), 1);
        QVERIFY2(findings.first().contains(finding), qPrintable(findings.first()));
        QVERIFY2(findings.first().contains(archive), qPrintable(findings.first()));
    }

    // A value that could be taken for a batch line keeps the batch out of
    // the undo file, and the batch stays as it is.
    void newBatchRefusesRowsTheUndoFileCannotHold()
    {
        TORVALE_FRESH_DATABASE(db, true);
        Bench b(db);
        b.writeDataPathLine("TRV");
        b.addGoldenRows();
        // This account text reads like one of the undo file's batch lines. The message must name
        // only its air bill, the batch stays as it was, and no undo file is created.
        b.addRow("==== BATCH CLOSED: 1 ROWS", "00789", "016", "DFW", "ORD", "45678908", 100);
        b.printReport();
        b.services.expectMessage(MessageAnswer::Yes);

        b.commands.newBatch();

        const QString last = b.services.messages().last();
        QVERIFY2(last.contains(QStringLiteral("45678908")) && last.contains(QStringLiteral("not closed")) &&
                     !last.contains(QStringLiteral("12345675")),
                 qPrintable(last));
        QCOMPARE(b.rowsOf(QStringLiteral("APAYTARVIN")), 4);
        QVERIFY(!b.db().tableExists(QStringLiteral("121404-09:00TRV")));
        QVERIFY(!QFile::exists(b.path(QStringLiteral("121404.bak"))));
    }

    // The data-path line may hold any character; the table name is quoted.
    void archiveNameIsQuoted()
    {
        TORVALE_FRESH_DATABASE(db, true);
        Bench b(db);
        // The line's leading and trailing blanks are dropped and the rest is kept. The archive is
        // read back under exactly "121404-09:00TRV \"main\" ]; drop".
        b.writeDataPathLine("  TRV \"main\" ]; drop ");
        b.addGoldenRows();
        b.printReport();
        b.services.expectMessage(MessageAnswer::Yes);

        b.commands.newBatch();

        QCOMPARE(b.services.messages().last(), kCleared);
        QCOMPARE(b.rowsOf(QStringLiteral("121404-09:00TRV \"main\" ]; drop")), 3);
        QCOMPARE(b.rowsOf(QStringLiteral("APAYTARVIN")), 0);
    }

    // An SQLite database is copied before the batch closes; the copy holds
    // the batch as it was. The server's administrator keeps PostgreSQL's.
    void newBatchLeavesACopyBehind()
    {
        TORVALE_FRESH_DATABASE(db, true);
        Bench b(db);
        b.writeDataPathLine("TRV");
        b.addGoldenRows();
        b.printReport();
        b.services.expectMessage(MessageAnswer::Yes);

        b.commands.newBatch();

        QCOMPARE(b.services.messages().last(), kCleared);
        // Copies go to a backups folder beside the database.
        const QString folder = QDir(db.folder()).filePath(QStringLiteral("backups"));
        // On PostgreSQL, no backups folder is made at all.
        if (!b.db().dialect().isSqlite()) {
            QVERIFY(!QFileInfo::exists(folder));
            return;
        }
        // There is one copy, whose name carries the fake clock's time and "newbatch". Opened as
        // SQLite, it still holds the three work rows and no archive table, so it was taken before
        // the close.
        QCOMPARE(Backup::copiesIn(folder),
                 QStringList{QStringLiteral("TORVALE-20041214-090000-newbatch.db")});
        auto copy = Connection::open(ConnectionString::forSqliteFile(
            QDir(folder).filePath(QStringLiteral("TORVALE-20041214-090000-newbatch.db"))));
        QCOMPARE(copy->scalar(QStringLiteral("SELECT count(*) FROM apaytarvin")).toInt(), 3);
        QVERIFY(!copy->tableExists(QStringLiteral("121404-09:00TRV")));
    }

    void newBatchWithoutCopyWhenTurnedOff()
    {
        TORVALE_FRESH_DATABASE(db, true);
        Bench b(db);
        // BeforeBatch=no in the Backup section turns the copy off, and the close still clears the
        // batch.
        b.writeSettings("[Backup]\r\nBeforeBatch=no\r\n");
        b.writeDataPathLine("TRV");
        b.addGoldenRows();
        b.printReport();
        b.services.expectMessage(MessageAnswer::Yes);
        b.commands.newBatch();
        QCOMPARE(b.services.messages().last(), kCleared);
        QVERIFY(!QFileInfo::exists(QDir(db.folder()).filePath(QStringLiteral("backups"))));
    }

    // No copy, no close: a full disk stops New Batch before anything is written.
    void newBatchRefusesWhenTheCopyFails()
    {
        TORVALE_FRESH_DATABASE(db, true);
        // backend comes from the global data row this run belongs to.
        if (backend != QLatin1String("sqlite"))
            QSKIP("PostgreSQL's backups are its server's");
        // The test needs a small disk of its own. Where one cannot be mounted, the test is skipped
        // with the reason given.
        SmallFileSystem disk;
        if (!disk.mounted())
            QSKIP(qPrintable(disk.reason()));
        QVERIFY(disk.fill());
        Bench b(db);
        // The backup folder is pointed at the filled disk, so the copy has no room.
        b.writeSettings("[Backup]\nFolder=" + disk.path().toUtf8() + "\n");
        b.writeDataPathLine("TRV");
        b.addGoldenRows();
        b.printReport();
        QSignalSpy closed(&b.commands, &RemitCommands::batchClosed);
        b.services.expectMessage(MessageAnswer::Yes);

        b.commands.newBatch();

        const QString last = b.services.messages().last();
        QVERIFY2(last.contains(QStringLiteral("no room left on the disk")) &&
                     last.contains(QStringLiteral("The batch was not closed")),
                 qPrintable(last));
        // The refusal is shown with the critical icon.
        QCOMPARE(b.services.calls().last().icon, MessageIcon::Critical);
        QCOMPARE(closed.size(), 0);
        QCOMPARE(b.rowsOf(QStringLiteral("APAYTARVIN")), 3);
        QVERIFY(!b.db().tableExists(QStringLiteral("121404-09:00TRV")));
        QVERIFY(!QFileInfo::exists(b.path(QStringLiteral("121404.bak"))));
        // Only the filler remains, hidden files included, so the failed copy left no file behind.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("filler")});
    }

private:
    QLocale m_locale;
};

// QTEST_MAIN rather than the GUI-less main, because the commands open windows and a widget
// application is needed.
QTEST_MAIN(tst_RemitCommands)
#include "tst_remitcommands.moc"
