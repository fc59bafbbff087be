// The bytes of the batch-close files built from rows: the fixed-position
// records, the refusal of records the client cannot read, the report's
// currency column under different locales, the undo lines, the archive
// table's name and the appending of the undo file.
#include "core/values/Money.h"
#include "core/files/TextFile.h"
#include "payments/RemitFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace torvale;

namespace {

// Builds a row whose account, invoice and destination are always the same, so each test varies
// only the airline, origin, air bill and payment. The byte strings are read as Latin-1, and the
// payment is given in cents.
RemitRow row(const char *airline, const char *origin, const char *airBill, qint64 cents)
{
    RemitRow r;
    r.account = QStringLiteral("1207");
    r.invoice = QStringLiteral("00123");
    r.airline = QString::fromLatin1(airline);
    r.origin = QString::fromLatin1(origin);
    r.destination = QStringLiteral("LAX");
    r.airBill = QString::fromLatin1(airBill);
    r.payment = Money::fromCents(cents);
    return r;
}

// Reads a reference file from the payments folder under the directory named by TORVALE_TEST_DATA.
// A file that cannot be opened ends the whole run through qFatal, not just the current case.
QByteArray golden(const QString &name)
{
    QFile f(qEnvironmentVariable("TORVALE_TEST_DATA") + QStringLiteral("/payments/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", qPrintable(f.fileName()));
    return f.readAll();
}

QStringList goldenLines(const QString &name)
{
    // Golden files are compared as Latin-1 lines split on CRLF, so they can be matched directly
    // against the string lists that buildReport and detailRecord return.
    QStringList lines = QString::fromLatin1(golden(name)).split(QStringLiteral("\r\n"));
    lines.removeLast(); // after the last line end
    return lines;
}

} // namespace

// Each private slot is one test case. A slot ending in _data declares columns and named rows, and
// QTest runs the slot of the same name once for each row, reading the values back with QFETCH.
class tst_RemitFiles : public QObject
{
    Q_OBJECT

private slots:
    // A detail record is 80 characters. Positions 0 to 7 hold a fixed prefix, 8 to 10 the airline,
    // 11 to 13 the origin, 14 to 21 the air bill and 22 a single X. Positions 23 to 30 hold the
    // amount and 31 to 79 are X filler. readDetailRecord must parse the air bill and cents back
    // out of those same positions.
    void detailRecordsHaveTheirFieldsInPlace()
    {
        const QString record = RemitFiles::detailRecord(row("001", "ORD", "12345675", 1250));
        QCOMPARE(record.size(), 80);
        QCOMPARE(record.left(8), QStringLiteral("C 000   "));
        QCOMPARE(record.mid(8, 3), QStringLiteral("001"));
        QCOMPARE(record.mid(11, 3), QStringLiteral("ORD"));
        QCOMPARE(record.mid(14, 8), QStringLiteral("12345675"));
        QCOMPARE(record.mid(22, 1), QStringLiteral("X"));
        // The amount is written in cents, not dollars, and is left-aligned in its eight columns,
        // so 1250 becomes "1250" followed by four spaces.
        QCOMPARE(record.mid(23, 8), QStringLiteral("1250    "));
        QCOMPARE(record.mid(31), QString(49, QLatin1Char('X')));
        const RemitFiles::DetailFields back = RemitFiles::readDetailRecord(record);
        QCOMPARE(back.airBill, QStringLiteral("12345675"));
        QCOMPARE(back.cents, qint64(1250));
    }

    void reportOfThreeRowsMatchesGoldenFiles()
    {
        const QStringList details = {RemitFiles::detailRecord(row("001", "ORD", "12345675", 1250)),
                                     RemitFiles::detailRecord(row("001", "JFK", "23456786", 700)),
                                     RemitFiles::detailRecord(row("001", "SEA", "34567897", 10005))};
        QCOMPARE(details, goldenLines(QStringLiteral("GO.DAT")));
        const RemitFiles::RemitReport r = RemitFiles::buildReport(
            details, QDate(2004, 12, 14), QLocale(QLocale::English, QLocale::UnitedStates));
        // The total is summed from the three records: 1250 + 700 + 10005 = 11955 cents.
        QCOMPARE(r.totalCents, qint64(11955));
        QCOMPARE(r.header, goldenLines(QStringLiteral("HEADER.TXT")));
        QCOMPARE(r.done, goldenLines(QStringLiteral("Done.dat")));
        QCOMPARE(r.report, goldenLines(QStringLiteral("REPORT.DAT")));
        // The message shows the total in dollars, 11955 cents as 119.55. The column after "Total:
        // " is a space here; in the negative row of totalsAndMessages that column holds the minus
        // sign instead.
        QCOMPARE(r.message, QStringLiteral(" Total:  119.55"));
    }

    // Each row gives the cents of the detail records, the eight header columns expected for their
    // sum, the report's last line and the message. A zero total gives "NO Payments" instead of a
    // total. Dollars drop trailing zeros: 1200 + 800 = 2000 cents gives "20", and 10 + 20 = 30
    // cents gives "0.3".
    void totalsAndMessages_data()
    {
        QTest::addColumn<QList<qint64>>("cents");
        QTest::addColumn<QString>("headerTotal");
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero") << QList<qint64>{0} << "0       " << QString(23, ' ') + "0 "
                              << "NO Payments";
        QTest::newRow("whole dollars") << QList<qint64>{1200, 800} << "2000    " << QString(23, ' ') + "20 "
                                       << " Total:  20";
        QTest::newRow("tenths and hundredths")
            << QList<qint64>{10, 20} << "30      " << QString(23, ' ') + "0.3 "
            << " Total:  0.3";
        // A negative total keeps its digits where a positive one would start: 22 spaces and the
        // minus sign replace the usual 23 spaces. In the header, -750 uses four of the eight
        // columns.
        QTest::newRow("negative total") << QList<qint64>{-750} << "-750    " << QString(22, ' ') + "-7.5 "
                                        << " Total: -7.5";
        // 99999999 cents is the largest total that fills the eight header columns without padding;
        // in dollars it is 999999.99.
        QTest::newRow("eight digits")
            << QList<qint64>{99999999} << "99999999" << QString(23, ' ') + "999999.99 "
            << " Total:  999999.99";
    }

    void totalsAndMessages()
    {
        QFETCH(QList<qint64>, cents);
        QFETCH(QString, headerTotal);
        QFETCH(QString, lastLine);
        QFETCH(QString, message);
        QStringList details;
        for (qint64 c : cents)
            details << RemitFiles::detailRecord(row("001", "ORD", "12345675", c));
        // The C locale is passed so that the header, message and last line checked here do not
        // depend on the machine's locale.
        const RemitFiles::RemitReport r = RemitFiles::buildReport(details, QDate(2003, 12, 31), QLocale::c());
        QCOMPARE(r.header.size(), 1);
        QCOMPARE(r.header.first().size(), 80);
        // The header's first 22 characters are the same for every total in these rows. Character
        // 22 is not checked, and the total follows at 23.
        QCOMPARE(r.header.first().left(22), QStringLiteral("B 365055000   00000000"));
        QCOMPARE(r.header.first().mid(23, 8), headerTotal);
        QCOMPARE(r.report.last(), lastLine);
        QCOMPARE(r.message, message);
        // Done.dat holds one line for each detail record plus one more line.
        QCOMPARE(r.done.size(), cents.size() + 1);
    }

    // The currency column: the user's locale, and en_US's form where the
    // locale has no currency of its own.
    void reportCurrencyColumn_data()
    {
        // With a single row, the report line checked is the air bill followed by one space and the
        // amount right-aligned in ten columns. Wider amounts, such as "$100,000.00", are written
        // whole rather than cut. The C locale uses en_US currency form, negatives appear in
        // parentheses, and de_DE puts the euro sign after a no-break space.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("line");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("en_US") << us << qint64(1250) << "12345675     $12.50";
        QTest::newRow("C falls back to en_US") << QLocale::c() << qint64(1250) << "12345675     $12.50";
        QTest::newRow("C, thousands") << QLocale::c() << qint64(123456) << "12345675  $1,234.56";
        QTest::newRow("longer than ten is written whole") << us << qint64(10000000) << "12345675 $100,000.00";
        QTest::newRow("negative") << us << qint64(-700) << "12345675    ($7.00)";
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << qint64(123456)
                               << "12345675 1.234,56\u00a0\u20ac";
    }

    void reportCurrencyColumn()
    {
        QFETCH(QLocale, locale);
        QFETCH(qint64, cents);
        QFETCH(QString, line);
        const RemitFiles::RemitReport r = RemitFiles::buildReport(
            {RemitFiles::detailRecord(row("001", "ORD", "12345675", cents))}, QDate(2004, 12, 14), locale);
        // The seventh report line (index 6) is the one that carries the row's air bill and amount
        // when there is one row.
        QCOMPARE(r.report.at(6), line);
    }

    // Every reason a record would not be 80 characters, and the total that
    // does not fit the header, is refused and named.
    void refusals_data()
    {
        // checkRecords returns an empty string when every record fits. Otherwise it returns text
        // that starts with "Done.dat was not written." and names each bad row by its air bill. A
        // total too large for the header is named in cents instead.
        QTest::addColumn<QVector<RemitRow>>("rows");
        QTest::addColumn<QStringList>("named");
        const RemitRow good = row("001", "ORD", "12345675", 1250);
        // 1250 + 99998749 = 99999999 cents, exactly the largest total that fits, so nothing is
        // refused.
        QTest::newRow("all fit") << QVector<RemitRow>{good, row("016", "JFK", "00000001", 99998749)}
                                 << QStringList();
        QTest::newRow("airline of 2")
            << QVector<RemitRow>{good, row("01", "ORD", "22222222", 100)} << QStringList{"22222222"};
        QTest::newRow("airline of 4")
            << QVector<RemitRow>{row("0016", "ORD", "22222222", 100)} << QStringList{"22222222"};
        QTest::newRow("empty airline")
            << QVector<RemitRow>{row("", "ORD", "22222222", 100)} << QStringList{"22222222"};
        QTest::newRow("origin of 2") << QVector<RemitRow>{row("001", "OR", "33333333", 100)}
                                     << QStringList{"33333333"};
        // A field that is too short is refused as well as one that is too long, because either way
        // the record would not be 80 characters.
        QTest::newRow("air bill of 7")
            << QVector<RemitRow>{row("001", "ORD", "4444444", 100)} << QStringList{"4444444"};
        QTest::newRow("air bill of 9")
            << QVector<RemitRow>{row("001", "ORD", "555555555", 100)} << QStringList{"555555555"};
        QTest::newRow("amount of 9 digits")
            << QVector<RemitRow>{good, row("001", "ORD", "66666666", 100000000)} << QStringList{"66666666"};
        // -10000000 takes nine characters once the sign is counted, one more than the eight amount
        // columns.
        QTest::newRow("negative amount of 8 digits")
            << QVector<RemitRow>{row("001", "ORD", "77777777", -10000000)} << QStringList{"77777777"};
        QTest::newRow("two bad rows named")
            << QVector<RemitRow>{row("01", "ORD", "88888888", 100), good, row("001", "ORD", "9999999", 1)}
            << QStringList{"88888888", "9999999"};
        // Each amount fits on its own, but 99999999 + 1 = 100000000 cents needs nine header
        // columns, so the total itself is named.
        QTest::newRow("total of 9 digits")
            << QVector<RemitRow>{row("001", "ORD", "12345675", 99999999), row("001", "ORD", "23456786", 1)}
            << QStringList{"100000000 cents"};
    }

    void refusals()
    {
        QFETCH(QVector<RemitRow>, rows);
        QFETCH(QStringList, named);
        const QString problem = RemitFiles::checkRecords(rows);
        if (named.isEmpty()) {
            QCOMPARE(problem, QString());
            return;
        }
        QVERIFY(problem.startsWith(QStringLiteral("Done.dat was not written.")));
        for (const QString &name : named)
            QVERIFY2(problem.contains(name), qPrintable(problem));
        // A good row is never named.
        QVERIFY2(!problem.contains(QStringLiteral("12345675,")) &&
                     !problem.contains(QStringLiteral("12345675.")),
                 qPrintable(problem));
    }

    // The records built straight as bytes, from rows or from the texts the
    // database returns, are the text records encoded line by line, with the
    // same refusal.
    void recordBytesAreTheTextRecordsEncoded_data()
    {
        // DetailRecordBytes is filled either from rows or from the UTF-8 texts the database
        // returns. Either way its bytes must equal each detailRecord encoded in code page 1252
        // with CRLF after it, and its problem must equal checkRecords. survivesTheFile is false
        // only where the bytes would not read back as the same text.
        QTest::addColumn<QVector<RemitRow>>("rows");
        QTest::addColumn<bool>("survives");
        QTest::newRow("three rows") << QVector<RemitRow>{row("001", "ORD", "12345675", 1250),
                                                         row("001", "JFK", "23456786", 700),
                                                         row("001", "SEA", "34567897", 10005)}
                                    << true;
        QTest::newRow("zero, negative, whole dollars, eight digits")
            << QVector<RemitRow>{row("001", "ORD", "12345675", 0), row("001", "ORD", "23456786", -750),
                                 row("001", "ORD", "34567897", 120000),
                                 row("001", "ORD", "45678908", 99999999),
                                 row("001", "ORD", "56789019", -9999999)}
            << true;
        // Wrong field lengths still survive the file: they are reported through problem(), not
        // through survival.
        QTest::newRow("wrong lengths")
            << QVector<RemitRow>{row("01", "ORD", "22222222", 100), row("001", "ORD", "555555555", 100),
                                 row("", "", "", 100), row("001", "ORD", "66666666", 100000000)}
            << true;
        // A two-letter airline and a four-letter origin still total 80 characters, though every
        // field after the airline starts one position early.
        QTest::newRow("airline of 2 and origin of 4 still make 80")
            << QVector<RemitRow>{row("01", "ORDX", "22222222", 100)} << true;
        QTest::newRow("total of 9 digits")
            << QVector<RemitRow>{row("001", "ORD", "12345675", 99999999), row("001", "ORD", "23456786", 1)}
            << true;
        // Å and € both exist in code page 1252, so these records encode and read back unchanged.
        RemitRow latin = row("001", "ORD", "1234567x", 1250);
        latin.origin = QStringLiteral("\u00c5RH");
        latin.airBill = QStringLiteral("1234567\u20ac");
        QTest::newRow("letters of the code page") << QVector<RemitRow>{latin} << true;
        RemitRow cat = row("001", "ORD", "x", 1250);
        cat.airBill = QStringLiteral("12345\u732b78");
        QTest::newRow("a character outside the code page") << QVector<RemitRow>{cat} << false;
        RemitRow face = row("x", "ORD", "12345675", 1250);
        // The emoji is a surrogate pair, two UTF-16 units, so the airline is three units long, the
        // right length, yet it cannot be encoded in the code page.
        face.airline = QStringLiteral("0") + QString::fromUcs4(U"\U0001F600");
        QTest::newRow("a character outside the basic plane") << QVector<RemitRow>{face} << false;
        // A CRLF inside the air bill would split the record into two lines when the file is read
        // back line by line.
        QTest::newRow("a line end in the air bill")
            << QVector<RemitRow>{row("001", "ORD", "1234\r\n78", 1250)} << false;
    }

    void recordBytesAreTheTextRecordsEncoded()
    {
        QFETCH(QVector<RemitRow>, rows);
        QFETCH(bool, survives);
        QByteArray expected;
        for (const RemitRow &r : rows)
            expected += TextFile::encodeCp1252(RemitFiles::detailRecord(r)) + "\r\n";
        RemitFiles::DetailRecordBytes fromRows, fromDatabaseTexts;
        for (const RemitRow &r : rows) {
            fromRows.append(r);
            fromDatabaseTexts.append(r.airline.toUtf8(), r.origin.toUtf8(), r.airBill.toUtf8(), r.payment);
        }
        for (const RemitFiles::DetailRecordBytes *records : {&fromRows, &fromDatabaseTexts}) {
            QCOMPARE(records->bytes(), expected);
            QCOMPARE(records->count(), rows.size());
            QCOMPARE(records->problem(), RemitFiles::checkRecords(rows));
            QCOMPARE(records->survivesTheFile(), survives);
        }
    }

    // The four files written from the record bytes are the text report's
    // lines encoded, under locales that group in threes and under others.
    void filesAreTheTextReportEncoded_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("C") << QLocale::c();
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("de_CH") << QLocale(QLocale::German, QLocale::Switzerland);
        QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France);
        QTest::newRow("es_ES") << QLocale(QLocale::Spanish, QLocale::Spain);
        QTest::newRow("en_IN") << QLocale(QLocale::English, QLocale::India);
        QTest::newRow("ar_EG") << QLocale(QLocale::Arabic, QLocale::Egypt);
        QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan);
    }

    void filesAreTheTextReportEncoded()
    {
        // Nine rows with eight-digit air bills from 10000000 upward. Their total is 89458579
        // cents, which fits the header. -9999999 fills all eight amount columns with its sign.
        QFETCH(QLocale, locale);
        QVector<RemitRow> rows;
        int serial = 10000000;
        for (qint64 cents : {0LL, 5LL, 1250LL, -700LL, 123456LL, 1234567LL, 98000000LL, -9999999LL, 100000LL})
            rows << row("001", "ORD", QByteArray::number(serial++).constData(), cents);
        QStringList details;
        for (const RemitRow &r : rows)
            details << RemitFiles::detailRecord(r);
        const QDate today(2004, 12, 14);
        const RemitFiles::RemitReport text = RemitFiles::buildReport(details, today, locale);
        const auto encoded = [](const QStringList &lines) {
            QByteArray bytes;
            for (const QString &line : lines)
                bytes += TextFile::encodeCp1252(line) + "\r\n";
            return bytes;
        };
        QTemporaryDir folder;
        // writeRemitFiles must produce the same four files that buildReport's lines give once
        // encoded, for locales whose grouping, separators and currency placement differ.
        const RemitFiles::WriteOutcome out = RemitFiles::writeRemitFiles(folder.path(), rows, today, locale);
        QVERIFY2(out.ok(), qPrintable(out.error));
        QCOMPARE(out.message, text.message);
        // A file that cannot be opened reads as "<missing>", so the comparison fails and shows
        // which file is absent.
        const auto file = [&folder](const QString &name) {
            QFile f(folder.filePath(name));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
        };
        QCOMPARE(file(RemitFiles::goFileName()), encoded(details));
        QCOMPARE(file(RemitFiles::headerFileName()), encoded(text.header));
        QCOMPARE(file(RemitFiles::doneFileName()), encoded(text.done));
        QCOMPARE(file(RemitFiles::reportFileName()), encoded(text.report));
    }

    // A value the code page cannot hold does not come back from GO.DAT as
    // it was: the files after it are not written.
    void valueTheFileCannotHoldStopsAfterGoDat()
    {
        RemitRow cat = row("001", "ORD", "x", 1250);
        cat.airBill = QStringLiteral("12345\u732b78");
        QTemporaryDir folder;
        // GO.DAT is written and read back before anything else. When the read-back differs, the
        // error names GO.DAT and the header, Done.dat and report files are never created.
        const RemitFiles::WriteOutcome out = RemitFiles::writeRemitFiles(
            folder.path(), {row("001", "ORD", "12345675", 1250), cat}, QDate(2004, 12, 14), QLocale::c());
        QVERIFY2(out.error.startsWith(QStringLiteral("GO.DAT could not be read back")),
                 qPrintable(out.error));
        QVERIFY(QFile::exists(folder.filePath(RemitFiles::goFileName())));
        for (const QString &name :
             {RemitFiles::headerFileName(), RemitFiles::doneFileName(), RemitFiles::reportFileName()})
            QVERIFY2(!QFile::exists(folder.filePath(name)), qPrintable(name));
    }

    // Each row gives seven values: account, invoice, airline, origin, destination, air bill and
    // the payment in dollars without trailing zeros. An empty line follows, so 1250 cents is
    // "12.5" and 30 cents is "0.3".
    void undoLinesHoldSevenValuesAndAnEmptyLine()
    {
        RemitRow r = row("001", "ORD", "12345675", 1250);
        QCOMPARE(RemitFiles::undoLines({r}),
                 (QStringList{"1207", "00123", "001", "ORD", "LAX", "12345675", "12.5", ""}));
        r.payment = Money::fromCents(30);
        QCOMPARE(RemitFiles::undoLines({r}).at(6), QStringLiteral("0.3"));
        // The undo file is named month, day and two-digit year, then .bak: 5 January 2004 gives
        // "010504.bak".
        QCOMPARE(RemitFiles::undoFileName(QDate(2004, 1, 5)), QStringLiteral("010504.bak"));
    }

    void archiveTableNames_data()
    {
        // The name is the moment as month, day, two-digit year, a dash and the 24-hour time
        // without seconds, followed by the data-path line with its surrounding spaces trimmed.
        // 14:30:59 on 14 December 2004 with "TRV" gives "121404-14:30TRV", and an empty line adds
        // nothing.
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::newRow("afternoon") << QDateTime(QDate(2004, 12, 14), QTime(14, 30, 59)) << "TRV"
                                   << "121404-14:30TRV";
        QTest::newRow("morning, 24-hour clock") << QDateTime(QDate(2026, 1, 5), QTime(9, 5)) << "  TRV data  "
                                                << "010526-09:05TRV data";
        QTest::newRow("no data-path line") << QDateTime(QDate(2026, 1, 5), QTime(23, 59)) << ""
                                           << "010526-23:59";
    }

    void archiveTableNames()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, line);
        QFETCH(QString, name);
        QCOMPARE(RemitFiles::archiveTableName(moment, line), name);
    }

    // appendText writes each line in code page 1252 with CRLF after it. An empty string becomes an
    // empty line, and a second call adds to the end of the file instead of replacing it, so é is
    // stored as the single byte E9.
    void appendingKeepsWhatWasThere()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("121404.bak"));
        QString error;
        QVERIFY(TextFile::appendText(path, {QStringLiteral("caf\u00e9"), QString()}, &error));
        QVERIFY(TextFile::appendText(path, {QStringLiteral("two")}, &error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("caf\xe9\r\n\r\ntwo\r\n"));
    }

    // The folder "missing" does not exist, so the append fails, returns false and puts the file
    // name in the error text.
    void failedAppendIsReported()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!TextFile::appendText(dir.filePath(QStringLiteral("missing/121404.bak")),
                                      {QStringLiteral("x")}, &error));
        QVERIFY2(error.contains(QStringLiteral("121404.bak")), qPrintable(error));
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_RemitFiles)
#include "tst_remitfiles.moc"
