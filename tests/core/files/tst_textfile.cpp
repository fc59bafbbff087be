/*
 * Checks the text file helpers on real files: the code page 1252 mapping in both directions, a
 * CRLF after every written line, every kind of line end on reading, byte order marks overriding
 * the code page, and the difference between a missing and an unreadable file. Fixtures are written
 * as raw bytes through writeBytes and checked as raw bytes through readBytes, so expected bytes
 * never depend on TextFile's own reader. Most file slots reuse fixed names in the shared m_dir, so
 * each data row overwrites the file of the row before. The full-disk case needs a SmallFileSystem
 * and is skipped where one cannot be mounted.
 */
#include "core/files/TextFile.h"
#include "support/SmallFileSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace torvale;

class TestTextFile : public QObject
{
    Q_OBJECT

private:
    // Creates or truncates name inside m_dir with exactly these bytes and returns its path; a
    // failed open or a short write stops the whole run through qFatal, because every comparison
    // after it would test the wrong file.
    QString writeBytes(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot prepare %s", qPrintable(path));
        return path;
    }

    // Reads the file back undecoded; a file that cannot be opened yields an empty array, the same
    // as an empty file.
    static QByteArray readBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // One temporary folder for the whole test object, removed with it; the replacing test uses its
    // own folder instead so its listing sees nothing left by other slots.
    QTemporaryDir m_dir;

private slots:
    // Each row pairs a string with its single-byte form; the rows between 0x80 and 0x9F pin down
    // where this code page puts characters other than their code point, while the 0xA0 to 0xFF row
    // shows those bytes keep their own value.
    void codePageCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("Ab 1~") << QByteArray("Ab 1~");
        QTest::newRow("euro") << QStringLiteral("\u20AC") << QByteArray("\x80");
        QTest::newRow("curly double quotes") << QStringLiteral("\u201Cx\u201D") << QByteArray("\x93x\x94");
        QTest::newRow("curly single quotes") << QStringLiteral("\u2018\u2019") << QByteArray("\x91\x92");
        QTest::newRow("dashes") << QStringLiteral("\u2013\u2014") << QByteArray("\x96\x97");
        QTest::newRow("s caron, y diaeresis") << QStringLiteral("\u0160\u0178") << QByteArray("\x8A\x9F");
        QTest::newRow("latin-1 half") << QStringLiteral("\u00A0\u00E9\u00FF") << QByteArray("\xA0\xE9\xFF");
        // These five bytes have no character in the code page; the row expects each to map to the
        // code point of the same value in both directions, which keeps decoding lossless.
        QTest::newRow("undefined bytes")
            << QStringLiteral("\u0081\u008D\u008F\u0090\u009D") << QByteArray("\x81\x8D\x8F\x90\x9D");
    }

    // The same row is checked both ways, so a mapping that only works in one direction fails here.
    void codePageCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(TextFile::encodeCp1252(text), bytes);
        QCOMPARE(TextFile::decodeCp1252(bytes), text);
    }

    // Decoding all 256 byte values must give one character per byte and encode back to the same
    // bytes; with the undefined-bytes rule, 0x81 for example decodes to U+0081 and encodes back to
    // 0x81.
    void everyByteRoundTrips()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = TextFile::decodeCp1252(all);
        // Equal sizes rule out any byte decoding to nothing or to more than one UTF-16 unit.
        QCOMPARE(text.size(), all.size());
        QCOMPARE(TextFile::encodeCp1252(text), all);
    }

    // Characters with no byte in the code page become '?'. The C1 row shows the rule is not simply
    // "code point below 256": the bytes 0x80 and 0x93 belong to other characters, so U+0080 and
    // U+0093 both become '?'.
    void charactersOutsideCodePage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("greek") << QStringLiteral("a\u03A9b") << QByteArray("a?b");
        QTest::newRow("C1 control with a printable byte")
            << QStringLiteral("\u0080\u0093") << QByteArray("??");
        // The emoji is two UTF-16 units in QString, yet a single '?' is expected, so the encoder
        // works on whole code points rather than on units.
        QTest::newRow("beyond the basic plane") << QStringLiteral("x\U0001F600y") << QByteArray("x?y");
    }

    void charactersOutsideCodePage()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(TextFile::encodeCp1252(text), bytes);
    }

    // No lines give an empty file while one empty line gives a lone CRLF: every line, the last
    // included, is followed by CRLF.
    void writeEndsEveryLineWithCrLf_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("none") << QStringList() << QByteArray();
        QTest::newRow("one empty line") << QStringList{QString()} << QByteArray("\r\n");
        QTest::newRow("code page") << QStringList{QStringLiteral("\u20AC 5"), QString(),
                                                  QStringLiteral("caf\u00E9")}
                                   << QByteArray("\x80 5\r\n\r\ncaf\xE9\r\n");
    }

    // After the raw bytes are checked the file is read back, so the output must also parse back
    // into the same list, empty lines and the empty file included.
    void writeEndsEveryLineWithCrLf()
    {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, bytes);
        const QString path = m_dir.filePath(QStringLiteral("written.txt"));
        QString error;
        QVERIFY2(TextFile::writeText(path, lines, &error), qPrintable(error));
        QCOMPARE(readBytes(path), bytes);

        const TextFile::LinesResult read = TextFile::readLines(path);
        QCOMPARE(read.status, TextFile::Status::Ok);
        QCOMPARE(read.lines, lines);
    }

    // CRLF, LF and a bare CR each end one line. In the mixed row "a\r\rb\n\r\nc" gives a, empty,
    // b, empty, c: CR then LF counts as one end, while CR CR and LF then CRLF count as two. A
    // final line end adds no empty line, and a missing one still yields the last line.
    void readLineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("empty file") << QByteArray() << QStringList() << QString();
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"} << "a";
        QTest::newRow("lf") << QByteArray("a\nb\n") << QStringList{"a", "b"} << "a";
        QTest::newRow("cr") << QByteArray("a\rb\r") << QStringList{"a", "b"} << "a";
        QTest::newRow("no final line end") << QByteArray("a\r\nb") << QStringList{"a", "b"} << "a";
        QTest::newRow("mixed, blank lines kept")
            << QByteArray("a\r\rb\n\r\nc") << QStringList{"a", "", "b", "", "c"} << "a";
        QTest::newRow("blank first line") << QByteArray("\r\nb\r\n") << QStringList{"", "b"} << "";
        QTest::newRow("code page") << QByteArray("\x80\x93\r\n") << QStringList{"\u20AC\u201C"}
                                   << "\u20AC\u201C";
        // The 10000-character first line must come back whole from readFirstLine as well as from
        // readLines.
        const QByteArray longLine(10000, 'x');
        QTest::newRow("long first line")
            << longLine + "\ny" << QStringList{longLine, "y"} << QString(longLine);
    }

    // readFirstLine must agree with the first element of readLines; for an empty file it reports
    // Ok with an empty string, not Missing.
    void readLineEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QFETCH(QString, firstLine);
        const QString path = writeBytes(QStringLiteral("lines.txt"), bytes);

        const TextFile::LinesResult all = TextFile::readLines(path);
        QCOMPARE(all.status, TextFile::Status::Ok);
        QCOMPARE(all.lines, lines);

        const TextFile::LineResult first = TextFile::readFirstLine(path);
        QCOMPARE(first.status, TextFile::Status::Ok);
        QCOMPARE(first.text, firstLine);
    }

    // A leading mark selects UTF-8, UTF-16 LE or UTF-16 BE and is not part of the first line. The
    // UTF-16 rows pass explicit lengths because their zero bytes would otherwise end the literal;
    // the BE row uses a bare CR and no final line end. A file holding only the UTF-8 mark reads as
    // no lines.
    void byteOrderMarkChoosesTheEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF\xE2\x82\xAC caf\xC3\xA9\r\nb\r\n")
                               << QStringList{"\u20AC caf\u00E9", "b"};
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE\xAC\x20x\0\r\0\n\0b\0", 12)
                                   << QStringList{"\u20ACx", "b"};
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\x20\xAC\0x\0\r\0b", 10)
                                   << QStringList{"\u20ACx", "b"};
        QTest::newRow("UTF-8 mark only") << QByteArray("\xEF\xBB\xBF") << QStringList();
        // Without a mark the code page rules, even for bytes that could be UTF-8.
        QTest::newRow("no mark") << QByteArray("caf\xC3\xA9\r\n") << QStringList{"caf\u00C3\u00A9"};
    }

    void byteOrderMarkChoosesTheEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        const QString path = writeBytes(QStringLiteral("marked.txt"), bytes);
        const TextFile::LinesResult all = TextFile::readLines(path);
        QCOMPARE(all.status, TextFile::Status::Ok);
        QCOMPARE(all.lines, lines);
        const TextFile::LineResult first = TextFile::readFirstLine(path);
        QCOMPARE(first.status, TextFile::Status::Ok);
        // lines.value(0) is an empty string for the mark-only row, so readFirstLine must then
        // return Ok with empty text.
        QCOMPARE(first.text, lines.value(0));
    }

    void missingIsNotUnreadable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<TextFile::Status>("status");
        QTest::newRow("missing") << QStringLiteral("no-such-file.txt") << TextFile::Status::Missing;
        // Tests may run as root, where file permissions do not stop reading;
        // a directory cannot be read as a file by anyone.
        QTest::newRow("unreadable") << QStringLiteral("a-directory") << TextFile::Status::Failed;
    }

    void missingIsNotUnreadable()
    {
        QFETCH(QString, name);
        QFETCH(TextFile::Status, status);
        // Created for both rows; mkpath also returns true when the folder already exists, so the
        // second row does not fail here.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("a-directory")));
        const QString path = m_dir.filePath(name);
        const bool failed = status == TextFile::Status::Failed;

        const TextFile::LineResult first = TextFile::readFirstLine(path);
        QCOMPARE(first.status, status);
        // Missing comes with no error text, and Failed always comes with one, for readFirstLine
        // and readLines alike.
        QCOMPARE(first.error.isEmpty(), !failed);

        const TextFile::LinesResult all = TextFile::readLines(path);
        QCOMPARE(all.status, status);
        QCOMPARE(all.error.isEmpty(), !failed);
    }

    // Writing into a folder that does not exist must fail with an error text and must not create
    // the folder along the way.
    void failedWriteLeavesNothing()
    {
        const QString folder = m_dir.filePath(QStringLiteral("not-there"));
        QString error;
        QVERIFY(!TextFile::writeText(folder + QStringLiteral("/out.txt"), {QStringLiteral("x")}, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(folder));
    }

    // Three ways to meet a full disk: a short write that fails only when the file is committed,
    // the same with a sync before the commit, and 40 lines of 1000 characters that fail while
    // being written.
    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<TextFile::Durability>("durability");
        // Short enough to sit in the write buffer until the file is committed.
        QTest::newRow("one short line")
            << QStringList{QStringLiteral("C:\\Word\\")} << TextFile::Durability::Written;
        QTest::newRow("one short line, synced")
            << QStringList{QStringLiteral("Ann Smith")} << TextFile::Durability::Synced;
        QTest::newRow("longer than the buffer")
            << QStringList(40, QString(1000, QLatin1Char('x'))) << TextFile::Durability::Written;
    }

    // The old file is written before the disk is filled; the new write must then fail, name the
    // file in its error, leave "old\r\n" untouched and leave no temporary file, so the folder
    // holds only the filler and Options.Dat.
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(QStringList, lines);
        QFETCH(TextFile::Durability, durability);
        SmallFileSystem disk;
        // Skipped, not failed, where the small file system cannot be mounted; reason() tells why.
        if (!disk.mounted())
            QSKIP(qPrintable(disk.reason()));
        const QString path = disk.filePath(QStringLiteral("Options.Dat"));
        QVERIFY(TextFile::writeText(path, {QStringLiteral("old")}));
        QVERIFY(disk.fill());

        QString error;
        QVERIFY(!TextFile::writeText(path, lines, &error, durability));
        QVERIFY2(error.contains(QStringLiteral("Options.Dat")), qPrintable(error));
        QCOMPARE(readBytes(path), QByteArray("old\r\n"));
        QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("filler"), QStringLiteral("Options.Dat")}));
    }

    // A second synced write onto a file that already exists must replace it rather than fail.
    void syncedWriteReplacesTheFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("undo.txt"));
        QString error;
        QVERIFY2(TextFile::writeText(path, {QStringLiteral("first")}, &error, TextFile::Durability::Synced),
                 qPrintable(error));
        QVERIFY2(TextFile::writeText(path, {QStringLiteral("second")}, &error, TextFile::Durability::Synced),
                 qPrintable(error));
        QCOMPARE(readBytes(path), QByteArray("second\r\n"));
    }

    // A two-line file replaced by a shorter one must end with only "new\r\n", with no old bytes
    // left over and no other entry in the folder.
    void replacingLeavesOnlyTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.txt"));
        QVERIFY(TextFile::writeText(path, {QStringLiteral("old"), QStringLiteral("old too")}));
        QVERIFY(TextFile::writeText(path, {QStringLiteral("new")}));

        QCOMPARE(readBytes(path), QByteArray("new\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("settings.txt")});
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
