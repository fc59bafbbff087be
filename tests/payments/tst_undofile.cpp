// The undo file's batches: the lines New Batch writes around a batch's rows,
// the rows it refuses to write, the append after a torn tail, and the reader
// over closed, unclosed, torn and retried batches and files written before
// the batch lines existed.
#include "core/files/TextFile.h"
#include "core/values/Money.h"
#include "payments/UndoFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace torvale;

namespace {

// Reads a named fixture from the payments folder under the directory in TORVALE_TEST_DATA; a file
// that cannot be opened stops the whole test run through qFatal instead of failing one test.
QByteArray golden(const QString &name)
{
    QFile f(qEnvironmentVariable("TORVALE_TEST_DATA") + QStringLiteral("/payments/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", qPrintable(f.fileName()));
    return f.readAll();
}

// The text of a file's pieces, as New Batch writes them.
QByteArray open(const char *table)
{
    // Every line the helpers build ends in CRLF, and a batch whose opening line starts the file
    // has firstLine 1.
    return "==== NEW BATCH, ARCHIVE TABLE " + QByteArray(table) + "\r\n";
}
QByteArray row(const char *airBill, const char *amount)
{
    return "1207\r\n00123\r\n001\r\nORD\r\nLAX\r\n" + QByteArray(airBill) + "\r\n" + QByteArray(amount) +
           "\r\n\r\n";
}
// The count and total come from the caller, so a closing line can disagree with its rows, as the
// "119.56" and four-row cases need.
QByteArray close(const char *table, int rows, const char *total)
{
    return "==== BATCH CLOSED: " + QByteArray::number(rows) + " ROWS, TOTAL " + QByteArray(total) +
           ", ARCHIVE TABLE " + QByteArray(table) + "\r\n";
}
// Three rows, 119.55 in all.
QByteArray threeRows()
{
    // 12.50 + 7.00 + 100.05 = 119.55. Amounts are written without trailing zeros, as openingLines
    // writes 12.5 for 1250 cents.
    return row("12345675", "12.5") + row("23456786", "7") + row("34567897", "100.05");
}

QString stateName(UndoFile::BatchState state)
{
    switch (state) {
    case UndoFile::BatchState::Closed:
        return QStringLiteral("closed");
    case UndoFile::BatchState::Unclosed:
        return QStringLiteral("unclosed");
    case UndoFile::BatchState::OldFormat:
        return QStringLiteral("old");
    }
    // Reached only for a value outside the three named states, which summary then shows with an
    // empty state word.
    return QString();
}

// One line per batch: "closed A 3@1" (state, archive table or "-", complete
// rows, first line).
QStringList summary(const QVector<UndoFile::Batch> &batches)
{
    QStringList out;
    for (const UndoFile::Batch &b : batches) {
        // Each batch becomes e.g. "closed 121404-09:00TRV 3@1": the state, the table or "-" when
        // it has none, the count of complete rows, and firstLine.
        out << QStringLiteral("%1 %2 %3@%4")
                   .arg(stateName(b.state), b.archiveTable.isEmpty() ? QStringLiteral("-") : b.archiveTable)
                   .arg(b.rows.size())
                   .arg(b.firstLine);
        // A batch is closed exactly when it has no problem.
        if (b.isClosed() != b.problem.isEmpty())
            out << QStringLiteral("problem \"%1\" beside state %2").arg(b.problem, stateName(b.state));
    }
    // Comparing whole lists shows the file's full layout when a case fails. Problem text on a
    // closed batch, or none on another, adds a line, so the comparison fails.
    return out;
}

// Keeps the rows' order, so the reader cases also check that closed rows come back in file order.
QStringList airBills(const QVector<RemitRow> &rows)
{
    QStringList out;
    for (const RemitRow &r : rows)
        out << r.airBill;
    return out;
}

} // namespace

class tst_UndoFile : public QObject
{
    Q_OBJECT

private slots:
    void batchLines()
    {
        // The fields are given as account, invoice, airline, origin, destination, air bill and
        // payment, the order of the lines openingLines writes.
        RemitRow r{QStringLiteral("1207"), QStringLiteral("00123"), QStringLiteral("001"),
                   QStringLiteral("ORD"),  QStringLiteral("LAX"),   QStringLiteral("12345675"),
                   Money::fromCents(1250)};
        // openingLines returns the opening line, then the row's eight lines with the empty one
        // last; joining and ending them is left to the caller.
        QCOMPARE(UndoFile::openingLines(QStringLiteral("121404-09:00TRV"), {r}),
                 (QStringList{"==== NEW BATCH, ARCHIVE TABLE 121404-09:00TRV", "1207", "00123", "001", "ORD",
                              "LAX", "12345675", "12.5", ""}));
        // The name may hold anything the first line of HVDATA.INI holds.
        QCOMPARE(UndoFile::closingLine(QStringLiteral("121404-09:00%1 %2"), 3, Money::fromCents(-11955)),
                 QStringLiteral("==== BATCH CLOSED: 3 ROWS, TOTAL -119.55, ARCHIVE TABLE 121404-09:00%1 %2"));
    }

    // These cases set the rule. A field that begins with "====" could be read back as a batch line
    // and is refused. One that only holds "====" further in is accepted. A CR or LF in any field
    // would spill into another line.
    void rowsTheFileCannotHold_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << "1207"
                               << "LAX" << false;
        QTest::newRow("equals signs inside") << "12==== "
                                             << "L====" << false;
        QTest::newRow("account like a batch line") << "==== BATCH CLOSED: 1 ROWS"
                                                   << "LAX" << true;
        QTest::newRow("destination like a batch line") << "1207"
                                                       << "====" << true;
        QTest::newRow("line feed") << "1207"
                                   << "LA\nX" << true;
        QTest::newRow("carriage return") << "12\r07"
                                         << "LAX" << true;
    }

    void rowsTheFileCannotHold()
    {
        QFETCH(QString, account);
        QFETCH(QString, destination);
        QFETCH(bool, refused);
        // The first row is acceptable, so a refusal must name the faulty row by its air bill and
        // leave the good one out.
        const RemitRow good{QStringLiteral("1"),   QStringLiteral("2"),   QStringLiteral("001"),
                            QStringLiteral("ORD"), QStringLiteral("LAX"), QStringLiteral("11111111"),
                            Money::fromCents(1)};
        const RemitRow r{
            account,     QStringLiteral("00123"),    QStringLiteral("001"), QStringLiteral("ORD"),
            destination, QStringLiteral("23456786"), Money::fromCents(700)};
        const QString problem = UndoFile::rowsProblem({good, r});
        QCOMPARE(!problem.isEmpty(), refused);
        if (refused)
            QVERIFY2(problem.contains(QStringLiteral("23456786")) &&
                         !problem.contains(QStringLiteral("11111111")),
                     qPrintable(problem));
        // What is written reads back as the row it was.
        if (!refused) {
            // Builds a one-row batch in table T as a caller would write it: the lines joined and
            // each ended by CRLF, a closing line for one row totalling the row's payment, all
            // encoded as CP1252.
            const QByteArray bytes = TextFile::encodeCp1252(
                UndoFile::openingLines(QStringLiteral("T"), {r}).join(QStringLiteral("\r\n")) +
                QStringLiteral("\r\n") + UndoFile::closingLine(QStringLiteral("T"), 1, r.payment) +
                QStringLiteral("\r\n"));
            const QVector<UndoFile::Batch> batches = UndoFile::parse(bytes);
            QCOMPARE(summary(batches), QStringList{QStringLiteral("closed T 1@1")});
            QCOMPARE(batches.first().rows.first().account, account);
            QCOMPARE(batches.first().rows.first().destination, destination);
        }
    }

    void appendEndsATornLastLine_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // An empty before writes no file at all, so append has to create it.
        QTest::newRow("no file") << QByteArray() << QByteArray("x\r\n");
        QTest::newRow("whole lines") << QByteArray("a\r\n") << QByteArray("a\r\nx\r\n");
        QTest::newRow("torn line") << QByteArray("a\r\n12") << QByteArray("a\r\n12\r\nx\r\n");
        // A last line without its LF gets a CRLF before the new lines. A lone CR counts as torn
        // too, so "a\r" gains a whole CRLF, not only an LF.
        QTest::newRow("torn between CR and LF") << QByteArray("a\r") << QByteArray("a\r\r\nx\r\n");
    }

    void appendEndsATornLastLine()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("121404.bak"));
        if (!before.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        QString error;
        // append takes lines without their ends and reports failure by its return value and the
        // error text, printed here when it fails.
        QVERIFY2(UndoFile::append(path, {QStringLiteral("x")}, &error), qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), after);
    }

    void reader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("batches");
        QTest::addColumn<QStringList>("closedAirBills");
        const QStringList three{"12345675", "23456786", "34567897"};
        const char *a = "121404-09:00TRV";
        const char *b = "121404-09:01TRV";

        // Empty bytes still make a file, so read reports ok with no batches, unlike the missing
        // file in missingAndUnreadableFiles.
        QTest::newRow("empty file") << QByteArray() << QStringList() << QStringList();
        // The closing line's count, total and table all match the rows, so the batch is closed and
        // its three rows are closed rows.
        QTest::newRow("closed batch") << open(a) + threeRows() + close(a, 3, "119.55")
                                      << QStringList{"closed 121404-09:00TRV 3@1"} << three;
        QTest::newRow("two closed batches, LF line ends")
            << QByteArray(open(a) + threeRows() + close(a, 3, "119.55") + open(b) +
                          row("45678908", "1234.5") + close(b, 1, "1234.50"))
                   .replace("\r\n", "\n")
            << QStringList{"closed 121404-09:00TRV 3@1", "closed 121404-09:01TRV 1@27"}
            << three + QStringList{"45678908"};
        // Stopped between the rows and the commit.
        QTest::newRow("no closing line")
            << open(a) + threeRows() << QStringList{"unclosed 121404-09:00TRV 3@1"} << QStringList();
        // ... and closed by the retry: the rows are closed once.
        QTest::newRow("retry after no closing line")
            << open(a) + threeRows() + open(a) + threeRows() + close(a, 3, "119.55")
            << QStringList{"unclosed 121404-09:00TRV 3@1", "closed 121404-09:00TRV 3@26"} << three;
        // The disk filled half-way through the second row; the retry a
        // minute later ends the torn line first.
        QTest::newRow("torn rows, then the retry")
            << open(a) + row("12345675", "12.5") + "1207\r\n001" + "\r\n" + open(b) + threeRows() +
                   close(b, 3, "119.55")
            << QStringList{"unclosed 121404-09:00TRV 1@1", "closed 121404-09:01TRV 3@12"} << three;
        // Rows without a closing line stay unclosed even when each row is whole, and they are left
        // out of closed rows.
        QTest::newRow("torn after whole rows")
            << open(a) + row("12345675", "12.5") << QStringList{"unclosed 121404-09:00TRV 1@1"}
            << QStringList();
        // left(40) cuts the row after the "12" of "12.5". The amount line has no line end, so the
        // row is not counted and the batch holds 0 rows.
        QTest::newRow("torn amount") << open(a) + row("12345675", "12.5").left(40)
                                     << QStringList{"unclosed 121404-09:00TRV 0@1"} << QStringList();
        // left(20) keeps "==== BATCH CLOSED: 3" with no line end. It is neither a closing line nor
        // a row, so the three rows stay unclosed.
        QTest::newRow("torn closing line") << open(a) + threeRows() + close(a, 3, "119.55").left(20)
                                           << QStringList{"unclosed 121404-09:00TRV 3@1"} << QStringList();
        // A closing line closes the batch only when its count, total and table all match the rows;
        // each of these three cases changes one of them.
        QTest::newRow("closing line counts other rows")
            << open(a) + threeRows() + close(a, 4, "119.55") << QStringList{"unclosed 121404-09:00TRV 3@1"}
            << QStringList();
        QTest::newRow("closing line totals another amount")
            << open(a) + threeRows() + close(a, 3, "119.56") << QStringList{"unclosed 121404-09:00TRV 3@1"}
            << QStringList();
        QTest::newRow("closing line of another table")
            << open(a) + threeRows() + close(b, 3, "119.55") << QStringList{"unclosed 121404-09:00TRV 3@1"}
            << QStringList();
        QTest::newRow("rows after a closing line are old rows")
            << open(a) + threeRows() + close(a, 3, "119.55") + row("45678908", "1")
            << QStringList{"closed 121404-09:00TRV 3@1", "old - 1@27"} << three + QStringList{"45678908"};
        QTest::newRow("old rows, then a closed batch")
            << row("45678908", "1") + open(a) + threeRows() + close(a, 3, "119.55")
            << QStringList{"old - 1@1", "closed 121404-09:00TRV 3@9"} << QStringList{"45678908"} + three;
        QTest::newRow("old rows with a torn tail")
            << threeRows() + "1300\r\n00" << QStringList{"old - 3@1", "unclosed - 0@25"} << three;
        // open(a).left(12) is "==== NEW BAT" with no line end. No table is read from it, and it is
        // taken like the torn row above.
        QTest::newRow("old rows, then a torn opening line")
            << threeRows() + open(a).left(12) << QStringList{"old - 3@1", "unclosed - 0@25"} << three;
        QTest::newRow("old rows out of step")
            << row("12345675", "12.5") + "1207\r\n00123\r\n001\r\nORD\r\nLAX\r\n23456786\r\n7\r\n" +
                   row("34567897", "100.05")
            << QStringList{"unclosed - 1@1"} << QStringList();
    }

    void reader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, batches);
        QFETCH(QStringList, closedAirBills);
        // Each case writes its bytes to a new file in a temporary folder, so the cases go through
        // read and not only parse.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("121404.bak"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();

        const UndoFile::Contents contents = UndoFile::read(path);

        QVERIFY(contents.ok());
        QCOMPARE(summary(contents.batches), batches);
        // closedRows gathers the rows of closed batches, old ones included, in file order.
        QCOMPARE(airBills(contents.closedRows()), closedAirBills);
    }

    // A file written before the batch lines existed: two batches of one day
    // read as one batch of old rows, taken as closed.
    void readsAnOldFile()
    {
        const QVector<UndoFile::Batch> batches = UndoFile::parse(golden(QStringLiteral("old_format.bak")));
        QCOMPARE(summary(batches), QStringList{QStringLiteral("old - 4@1")});
        const UndoFile::Batch &old = batches.first();
        // Old-format rows have no closing line, yet isClosed holds for them.
        QVERIFY(old.isClosed());
        QCOMPARE(airBills(old.rows), (QStringList{"12345675", "23456786", "34567897", "45678908"}));
        const RemitRow &last = old.rows.last();
        QCOMPARE((QStringList{last.account, last.invoice, last.airline, last.origin, last.destination}),
                 (QStringList{"1300", "00789", "016", "DFW", "ORD"}));
        // 12.50 + 7.00 + 100.05 + 1234.50: total sums the rows' payments.
        QCOMPARE(old.total(), Money::fromCents(1250 + 700 + 10005 + 123450));
    }

    void missingAndUnreadableFiles()
    {
        QTemporaryDir dir;
        // Nothing was written in the new folder, so read reports Missing with no batches instead
        // of failing.
        const UndoFile::Contents missing = UndoFile::read(dir.filePath(QStringLiteral("121404.bak")));
        QCOMPARE(int(missing.status), int(TextFile::Status::Missing));
        QVERIFY(missing.batches.isEmpty());
        // A folder where the file should be cannot be read.
        const UndoFile::Contents folder = UndoFile::read(dir.path());
        // A folder gives Failed, not Missing, and an error text.
        QCOMPARE(int(folder.status), int(TextFile::Status::Failed));
        QVERIFY(!folder.error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_UndoFile)
#include "tst_undofile.moc"
