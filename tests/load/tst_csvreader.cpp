// Splitting the client's CSV files into records: encodings, separators,
// quoted fields, line numbers and malformed quoting.
#include "load/CsvReader.h"

#include <QTest>

using namespace torvale;

namespace {

// The records as one text: "line:field|field" per record, records joined by
// " / ", so a table row states the whole expected outcome.
QString readAll(const QByteArray &bytes, QString *error = nullptr, qint64 *errorLine = nullptr)
{
    CsvReader reader(bytes.constData(), bytes.size());
    QStringList records;
    CsvReader::Record record;
    // next() fills one Record per call and returns false both at the end of the input and when it
    // stops on malformed input, so the caller can only tell the two apart through error()
    // afterwards.
    while (reader.next(&record))
        records << QString::number(record.line) + QLatin1Char(':') + record.fields.join(QLatin1Char('|'));
    // The error and its line are read once the loop has stopped, so they describe why reading
    // ended; on well-formed input the error stays an empty QString.
    if (error)
        *error = reader.error();
    if (errorLine)
        *errorLine = reader.errorLine();
    // With no records the join gives an empty string, which is what the "nothing" row expects.
    return records.join(QStringLiteral(" / "));
}

} // namespace

// Three table-driven checks: encoding detection with the length of any byte-order mark, splitting
// into numbered records, and malformed input, where the records read before the stop, the message
// and its line are all compared.
class tst_CsvReader : public QObject
{
    Q_OBJECT

private slots:
    void encoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The encoding enum travels through the table as an int, a column type QTest already
        // knows, and is cast back to int for the comparison.
        QTest::addColumn<int>("encoding");
        // Length in bytes of the byte-order mark that was found: 3 for EF BB BF, 0 when there is
        // none.
        QTest::addColumn<int>("bom");
        const int utf8 = int(CsvReader::Encoding::Utf8);
        const int cp1252 = int(CsvReader::Encoding::Windows1252);
        QTest::newRow("plain ASCII") << QByteArray("a,b\r\n1,2\r\n") << utf8 << 0;
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                       "a\r\n")
                                         << utf8 << 3;
        // A leading mark decides UTF-8 even though the bytes after it are not valid UTF-8.
        QTest::newRow("mark before Windows-1252 bytes") << QByteArray("\xEF\xBB\xBF"
                                                                      "Z\xFCrich")
                                                        << utf8 << 3;
        QTest::newRow("valid UTF-8") << QByteArray("Z\xC3\xBCrich,\xE2\x82\xAC") << utf8 << 0;
        QTest::newRow("four-byte UTF-8") << QByteArray("\xF0\x9F\x98\x80") << utf8 << 0;
        // From here on, any byte sequence that is not well-formed UTF-8 makes the guess
        // Windows-1252.
        QTest::newRow("Windows-1252 umlaut") << QByteArray("Z\xFCrich") << cp1252 << 0;
        QTest::newRow("Windows-1252 euro") << QByteArray("\x80 12") << cp1252 << 0;
        // C3 starts a two-byte sequence, but the input ends before its continuation byte.
        QTest::newRow("cut-off sequence at the end") << QByteArray("ab\xC3") << cp1252 << 0;
        QTest::newRow("over-long slash") << QByteArray("\xC0\xAF") << cp1252 << 0;
        QTest::newRow("over-long three bytes") << QByteArray("\xE0\x80\xAF") << cp1252 << 0;
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << cp1252 << 0;
        QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << cp1252 << 0;
        // The single bad byte sits after 100000 ASCII bytes, so detection must look at the whole
        // buffer and not only at its start.
        QTest::newRow("one bad byte late in a long file")
            << QByteArray(100000, 'a') + QByteArray("\xE9") << cp1252 << 0;
    }

    void encoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QFETCH(int, bom);
        // Starts at -1 so the check fails if detectEncoding leaves the length unwritten instead of
        // setting it to 0.
        int bomLength = -1;
        QCOMPARE(int(CsvReader::detectEncoding(bytes.constData(), bytes.size(), &bomLength)), encoding);
        QCOMPARE(bomLength, bom);
    }

    void records_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("commas, CR LF") << QByteArray("a,b,c\r\n1,2,3\r\n") << "1:a|b|c / 2:1|2|3";
        QTest::newRow("LF only, no final line end") << QByteArray("a,b\n1,2") << "1:a|b / 2:1|2";
        // The separator comes from the header; in the data line the comma in "1,5" is plain text,
        // not a separator.
        QTest::newRow("semicolons") << QByteArray("a;b\r\n1,5;x\r\n") << "1:a|b / 2:1,5|x";
        // Two semicolons against one comma in the header pick the semicolon, so "a,x" stays one
        // field.
        QTest::newRow("more semicolons than commas in the header")
            << QByteArray("a,x;b;c\r\n1;2;3\r\n") << "1:a,x|b|c / 2:1|2|3";
        // Outside the quotes the header holds one comma and no semicolon, so the comma is chosen.
        QTest::newRow("quoted separator in the header is not counted")
            << QByteArray("\"a;b;c\",d\r\n1,2\r\n") << "1:a;b;c|d / 2:1|2";
        QTest::newRow("quoted comma")
            << QByteArray("a,b\r\n\"Smith, Inc.\",2\r\n") << "1:a|b / 2:Smith, Inc.|2";
        QTest::newRow("quoted semicolon") << QByteArray("a;b\r\n\"x;y\";2\r\n") << "1:a|b / 2:x;y|2";
        QTest::newRow("doubled quote") << QByteArray("a\r\n\"say \"\"hi\"\"\"\r\n") << "1:a / 2:say \"hi\"";
        QTest::newRow("line break in a quoted field keeps the line count")
            << QByteArray("a,b\r\n\"one\r\ntwo\",2\r\n3,4\r\n") << "1:a|b / 2:one\r\ntwo|2 / 4:3|4";
        QTest::newRow("LF in a quoted field") << QByteArray("a\n\"x\ny\nz\"\nq\n") << "1:a / 2:x\ny\nz / 5:q";
        QTest::newRow("blank lines skipped, counted")
            << QByteArray("\r\na,b\r\n\r\n   \r\n1,2\r\n\r\n") << "2:a|b / 5:1|2";
        QTest::newRow("empty fields") << QByteArray("a,b,c\r\n,,\r\n") << "1:a|b|c / 2:||";
        // Blanks around a field are trimmed only when it is unquoted; inside quotes they stay.
        QTest::newRow("blanks around unquoted fields dropped, kept in quotes")
            << QByteArray("a,b\r\n  x  ,\" y \"\r\n") << "1:a|b / 2:x| y ";
        QTest::newRow("byte-order mark not part of the first name") << QByteArray("\xEF\xBB\xBF"
                                                                                  "Account,b\r\n1,2\r\n")
                                                                    << "1:Account|b / 2:1|2";
        QTest::newRow("UTF-8 decoded")
            << QByteArray("n\r\nZ\xC3\xBCrich\r\n") << QString::fromUtf8("1:n / 2:Zürich");
        // In Windows-1252, FC decodes to ü and 80 to the euro sign.
        QTest::newRow("Windows-1252 decoded")
            << QByteArray("n\r\nZ\xFCrich \x80\x39\r\n") << QString::fromUtf8("1:n / 2:Zürich €9");
        // A lone CR ends a line just as CR LF or LF does.
        QTest::newRow("CR-only line ends") << QByteArray("a,b\r1,2\r3,4\r") << "1:a|b / 2:1|2 / 3:3|4";
        QTest::newRow("CR-only blank line counted") << QByteArray("a\r\r1\r") << "1:a / 3:1";
        QTest::newRow("CR in a quoted field of a CR-only file")
            << QByteArray("a\r\"x\ry\"\rq\r") << "1:a / 2:x\ry / 4:q";
        QTest::newRow("nothing") << QByteArray() << "";
    }

    void records()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QString error;
        QCOMPARE(readAll(bytes, &error), expected);
        QCOMPARE(error, QString());
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("recordsBefore");
        QTest::addColumn<qint64>("line");
        QTest::addColumn<QString>("error");
        // One message covers both stray-quote cases, a quote inside an unquoted field and text
        // after a closing quote.
        const QString stray = QStringLiteral("a quote stands inside a field that is not quoted, or a quoted "
                                             "field goes on after its closing quote");
        QTest::newRow("quote never closed")
            << QByteArray("a,b\r\n1,2\r\n\"open,3\r\n4,5\r\n") << "1:a|b / 2:1|2" << qint64(3)
            << "the quoted field that starts on line 3 is never closed";
        QTest::newRow("quote inside an unquoted field")
            << QByteArray("a,b\r\n1,2\r\n3,x\"y\r\n") << "1:a|b / 2:1|2" << qint64(3) << stray;
        QTest::newRow("text after a closing quote")
            << QByteArray("a\r\n\"x\"y\r\n") << "1:a" << qint64(2) << stray;
        QTest::newRow("quote inside a field, CR-only line ends")
            << QByteArray("a,b\r1,2\r3,x\"y\r") << "1:a|b / 2:1|2" << qint64(3) << stray;
        // %1 receives the offending byte as two upper-case hex digits.
        const QString notUtf8 = QStringLiteral("the file is UTF-8, but this line holds a byte that is not "
                                               "UTF-8 (0x%1); save the file again as UTF-8");
        // A valid UTF-8 sequence and a stray E8 in the same file: the reader treats the file as
        // UTF-8, names the line of the bad byte and returns no record at all, not even the header.
        QTest::newRow("stray byte after UTF-8 text") << QByteArray("n\r\nZ\xC3\xBCrich\r\nGen\xE8ve\r\n")
                                                     << "" << qint64(3) << notUtf8.arg(QStringLiteral("E8"));
        QTest::newRow("stray byte before UTF-8 text") << QByteArray("n\r\nGen\xE8ve\r\nZ\xC3\xBCrich\r\n")
                                                      << "" << qint64(2) << notUtf8.arg(QStringLiteral("E8"));
        QTest::newRow("cut-off sequence after UTF-8 text, CR-only line ends")
            << QByteArray("n\rZ\xC3\xBCrich\r\rx\xC3\r") << "" << qint64(4)
            << notUtf8.arg(QStringLiteral("C3"));
    }

    void malformed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, recordsBefore);
        QFETCH(qint64, line);
        QFETCH(QString, error);
        QString actualError;
        // Starts at 0 so a missing error line shows as a mismatch.
        qint64 actualLine = 0;
        QCOMPARE(readAll(bytes, &actualError, &actualLine), recordsBefore);
        QCOMPARE(actualError, error);
        QCOMPARE(actualLine, line);
    }
};

QTEST_GUILESS_MAIN(tst_CsvReader)
#include "tst_csvreader.moc"
