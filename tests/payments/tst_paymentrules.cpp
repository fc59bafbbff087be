// The payment screen's checks and sums without a window: typed numbers,
// panel texts, the exact sub total, the key that searches, page numbers and
// the page listing's bytes.
#include "core/files/TextFile.h"
#include "core/values/Money.h"
#include "payments/PaymentRules.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace torvale;
using namespace torvale::PaymentRules;

// These declarations let the optional types serve as test data columns and be read back with
// QFETCH.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// The expected bytes come from the payments folder under TORVALE_TEST_DATA; when the file cannot
// be opened, the returned text names it, so the comparison fails showing which file is missing.
QByteArray golden(const QString &name)
{
    QFile file(qEnvironmentVariable("TORVALE_TEST_DATA") + QStringLiteral("/payments/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("missing golden file ") + name.toUtf8();
    return file.readAll();
}

// Builds a listing row from a page, an air bill and cents; both amounts go in as Money variants,
// and the adjustment defaults to zero.
PageRow pageRow(const QVariant &page, const char *airBill, qint64 cents, qint64 adjustmentCents = 0)
{
    return {page, QString::fromLatin1(airBill), Money::fromCents(cents).toVariant(),
            Money::fromCents(adjustmentCents).toVariant()};
}

} // namespace

class TestPaymentRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void typedWholeNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("number");
        // Only digits pass, with blanks allowed around them; leading zeros are read away.
        QTest::newRow("digits") << "1207" << std::optional<qint64>(1207);
        QTest::newRow("blanks around") << "  1207 " << std::optional<qint64>(1207);
        QTest::newRow("leading zeros") << "0044444444" << std::optional<qint64>(44444444);
        QTest::newRow("empty") << "" << std::optional<qint64>();
        QTest::newRow("letters after") << "12a" << std::optional<qint64>();
        // A quote or any other non-digit refuses the whole text, so no part of it is taken as a
        // number.
        QTest::newRow("quote") << "1' OR '1'='1" << std::optional<qint64>();
        QTest::newRow("decimals") << "12.5" << std::optional<qint64>();
        QTest::newRow("exponent") << "1e3" << std::optional<qint64>();
        // Nineteen digits are refused even though 1234567890123456789 would still fit in a qint64.
        QTest::newRow("too long") << "1234567890123456789" << std::optional<qint64>();
    }
    void typedWholeNumber()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, number);
        QCOMPARE(PaymentRules::typedWholeNumber(text), number);
    }

    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("number");
        QTest::newRow("leading zeros") << "00123" << qint64(123);
        QTest::newRow("trailing letters") << "123abc" << qint64(123);
        QTest::newRow("blanks first") << "  77" << qint64(77);
        // Unlike typedWholeNumber, a text with no leading number gives 0 rather than no value.
        QTest::newRow("none") << "abc" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("zeros only") << "000" << qint64(0);
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(qint64, number);
        QCOMPARE(PaymentRules::leadingNumber(text), number);
    }

    void recordCountText_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("text");
        // The singular text has no leading blank; the plural texts carry a blank on each side.
        QTest::newRow("one") << 1 << "1 record ";
        QTest::newRow("three") << 3 << " 3 records ";
        QTest::newRow("twelve") << 12 << " 12 records ";
    }
    void recordCountText()
    {
        QFETCH(int, lines);
        QFETCH(QString, text);
        QCOMPARE(PaymentRules::recordCountText(lines), text);
    }

    void taggedTotal_data()
    {
        QTest::addColumn<QStringList>("pay");
        QTest::addColumn<QStringList>("charge");
        QTest::addColumn<qint64>("cents"); // -1: refused
        // The zero-based index of the line that made the sum refused, or -1 where nothing is
        // refused.
        QTest::addColumn<int>("badRow");
        // With nothing tagged the sum is zero, not refused.
        QTest::newRow("none tagged") << QStringList{" ", ""} << QStringList{"1.00", "2.00"} << qint64(0)
                                     << -1;
        // Cents add exactly: 10 + 20 gives 30, with no binary remainder.
        QTest::newRow("0.1 + 0.2 is 0.3 exactly")
            << QStringList{"Y", "Y"} << QStringList{"0.10", "0.20"} << qint64(30) << -1;
        // The 99.00 line is untagged, so the sum is 10 + 123456 = 123466 cents.
        QTest::newRow("only tagged lines count")
            << QStringList{"Y", " ", "Y"} << QStringList{"0.10", "99.00", "1234.56"} << qint64(123466) << -1;
        // Only an upper-case "Y" tags a line; a date left in the Pay column or a lower-case "y"
        // counts as untagged.
        QTest::newRow("a date in Pay is no tag")
            << QStringList{"3/4/26", "Y"} << QStringList{"5.00", "12.34"} << qint64(1234) << -1;
        QTest::newRow("lower-case y is no tag") << QStringList{"y"} << QStringList{"5.00"} << qint64(0) << -1;
        // The two amounts, 0.005 and 0.004, come to one cent in all.
        QTest::newRow("three decimals round half away from zero")
            << QStringList{"Y", "Y"} << QStringList{"0.005", "0.004"} << qint64(1) << -1;
        // A tagged line without a readable amount refuses the whole sum and reports its index, 1.
        QTest::newRow("a tagged line without an amount")
            << QStringList{"Y", "Y"} << QStringList{"1.00", ""} << qint64(-1) << 1;
        // An unreadable amount on an untagged line is ignored, so the sum is the 100 cents of the
        // tagged line.
        QTest::newRow("an untagged line without an amount")
            << QStringList{"Y", " "} << QStringList{"1.00", "abc"} << qint64(100) << -1;
    }
    void taggedTotal()
    {
        QFETCH(QStringList, pay);
        QFETCH(QStringList, charge);
        QFETCH(qint64, cents);
        QFETCH(int, badRow);
        QVector<ChargeCells> rows;
        for (int i = 0; i < pay.size(); ++i)
            rows.append({pay.at(i), charge.at(i)});
        // Starting at -1 shows that the refused case really wrote the index.
        int bad = -1;
        const std::optional<Money> sum = PaymentRules::taggedTotal(rows, &bad);
        // A negative expected value marks a row whose sum must be refused.
        if (cents < 0) {
            QVERIFY(!sum);
            QCOMPARE(bad, badRow);
        } else {
            QVERIFY(sum);
            QCOMPARE(sum->cents(), cents);
        }
    }

    void plainTotalsShowNoBinaryArtefacts()
    {
        QVector<ChargeCells> rows;
        for (int i = 0; i < 3; ++i)
            rows.append({QStringLiteral("Y"), QStringLiteral("0.10")});
        // The plain form drops trailing zeros: three tagged 0.10 lines sum to 30 cents and show as
        // "0.3", with no binary remainder.
        QCOMPARE(PaymentRules::taggedTotal(rows)->toPlainString(QLocale()), QStringLiteral("0.3"));
    }

    void itemKeySearches_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("lengthBefore");
        QTest::addColumn<bool>("searches");
        // With seven characters already typed, the eighth digit searches; a digit at any other
        // length does not.
        QTest::newRow("eighth digit") << int(Qt::Key_4) << 7 << true;
        QTest::newRow("seventh digit") << int(Qt::Key_4) << 6 << false;
        QTest::newRow("ninth digit") << int(Qt::Key_4) << 8 << false;
        // Return and keypad Enter search at any length; Backspace never does, even at seven.
        QTest::newRow("Enter") << int(Qt::Key_Return) << 3 << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << 8 << true;
        QTest::newRow("Backspace at seven") << int(Qt::Key_Backspace) << 7 << false;
    }
    void itemKeySearches()
    {
        QFETCH(int, key);
        QFETCH(int, lengthBefore);
        QFETCH(bool, searches);
        QCOMPARE(PaymentRules::itemKeySearches(key, lengthBefore), searches);
    }

    void pageNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int>>("page");
        // Page 0 is a valid page, and blanks around the number are allowed.
        QTest::newRow("zero") << "0" << std::optional<int>(0);
        QTest::newRow("blanks") << " 3 " << std::optional<int>(3);
        QTest::newRow("letters") << "three" << std::optional<int>();
        QTest::newRow("number and letters") << "3a" << std::optional<int>();
        QTest::newRow("fraction") << "2.5" << std::optional<int>();
        // 40000 is refused as being beyond a page.
        QTest::newRow("beyond a page") << "40000" << std::optional<int>();
    }
    void pageNumber()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<int>, page);
        QCOMPARE(PaymentRules::pageNumber(text), page);
    }

    void transmissionSerial_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("held"); // empty: refused
        // A serial of at most eight ASCII digits is held as eight digits with leading zeros, so
        // "1234567" becomes "01234567".
        QTest::newRow("eight digits") << "12345678"
                                      << "12345678";
        QTest::newRow("leading zeros lost") << "1234567"
                                            << "01234567";
        QTest::newRow("one digit") << "5"
                                   << "00000005";
        QTest::newRow("eight with zeros kept") << "00012345"
                                               << "00012345";
        // Nine digits, letters, a sign, an inner blank or an empty text give no held serial.
        QTest::newRow("nine digits") << "123456789"
                                     << "";
        QTest::newRow("letters") << "1234567A"
                                 << "";
        QTest::newRow("sign") << "-1234567"
                              << "";
        QTest::newRow("inner blank") << "1234 567"
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
        // Digits of another script are refused as well.
        QTest::newRow("other digits") << QString::fromUtf8("\u0661\u0662\u0663") << "";
    }
    void transmissionSerial()
    {
        QFETCH(QString, serial);
        QFETCH(QString, held);
        // A refused serial turns into an empty text, which is what the refused rows expect.
        QCOMPARE(PaymentRules::transmissionSerial(serial).value_or(QString()), held);
        // With codes that fit, the posting check reports a problem exactly when the serial is
        // refused.
        QCOMPARE(PaymentRules::postingProblem(QStringLiteral("600"), QStringLiteral("60"),
                                              QStringLiteral("006"), QStringLiteral("IAH"), serial)
                     .isEmpty(),
                 !held.isEmpty());
    }

    void postingProblem_data()
    {
        QTest::addColumn<QString>("airline");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("problem");
        QTest::newRow("fits") << "006"
                              << "IAH"
                              << "12345678"
                              << "";
        // Codes shorter than three characters pass, an empty origin included.
        QTest::newRow("short codes fit the table") << "6"
                                                   << ""
                                                   << "12345678"
                                                   << "";
        // The message names the invoice, the account and the item as stored, says which field does
        // not fit, and says that nothing was posted.
        QTest::newRow("nine-digit serial")
            << "006"
            << "IAH"
            << "123456789"
            << "The line of invoice 600 (account 60, item 123456789) cannot be posted: its item number "
               "must be a number of at most 8 digits. Nothing was posted.";
        QTest::newRow("four-character airline")
            << "0061"
            << "IAH"
            << "12345678"
            << "The line of invoice 600 (account 60, item 12345678) cannot be posted: its airline number "
               "must be at most 3 characters. Nothing was posted.";
        QTest::newRow("four-character origin")
            << "006"
            << "IAHX"
            << "12345678"
            << "The line of invoice 600 (account 60, item 12345678) cannot be posted: its origin must be "
               "at most 3 characters. Nothing was posted.";
    }
    void postingProblem()
    {
        QFETCH(QString, airline);
        QFETCH(QString, origin);
        QFETCH(QString, serial);
        QFETCH(QString, problem);
        QCOMPARE(PaymentRules::postingProblem(QStringLiteral("600"), QStringLiteral("60"), airline, origin,
                                              serial),
                 problem);
    }

    void pageListing_data()
    {
        QTest::addColumn<QVector<PageRow>>("rows");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("goldenFile");
        // Page 0 holds two rows (10 and 123456 cents); page 1 and the row with a null page hold
        // one each.
        const QVector<PageRow> batch{pageRow(0, "11111111", 10), pageRow(1, "22222222", 20),
                                     pageRow(QVariant(), "44444444", 25000), pageRow(0, "33333333", 123456)};
        // The file is compared byte for byte after TextFile::writeText, so whatever bytes that
        // writer adds are part of the check.
        QTest::newRow("two lines of page 0") << batch << 0 << "page_two_lines.txt";
        // A page with no rows and an empty batch write the same bytes.
        QTest::newRow("a page without rows") << batch << 7 << "page_empty.txt";
        QTest::newRow("an empty batch") << QVector<PageRow>() << 0 << "page_empty.txt";
    }
    void pageListing()
    {
        QFETCH(QVector<PageRow>, rows);
        QFETCH(int, page);
        QFETCH(QString, goldenFile);
        // The temporary folder and the file written in it are removed when the test ends.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("page.txt"));
        QVERIFY(TextFile::writeText(path, PaymentRules::pageListing(rows, page)));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), golden(goldenFile));
    }

    void pageListingLine_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<qint64>("adjustmentCents");
        QTest::addColumn<QString>("line");
        // The payment is right-aligned in ten characters after three blanks, in plain form: "12.5"
        // gets six padding blanks, hence nine blanks after the serial.
        QTest::newRow("negative adjustment")
            << qint64(1250) << qint64(-525) << "12345678         12.5   -5.25";
        // Whole amounts show no decimals: 100 cents prints as "1" and 300 cents as "3".
        QTest::newRow("positive adjustment") << qint64(100) << qint64(300) << "12345678            1    3";
        // A payment wider than ten characters is written whole, not cut.
        QTest::newRow("payment wider than ten")
            << qint64(123456789012) << qint64(0) << "12345678   1234567890.12    0";
    }
    void pageListingLine()
    {
        QFETCH(qint64, cents);
        QFETCH(qint64, adjustmentCents);
        QFETCH(QString, line);
        const QStringList lines =
            PaymentRules::pageListing({pageRow(2, "12345678", cents, adjustmentCents)}, 2);
        // One row on the page gives two lines, and the first of them is that row's line.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), line);
    }
};

QTEST_GUILESS_MAIN(TestPaymentRules)
#include "tst_paymentrules.moc"
