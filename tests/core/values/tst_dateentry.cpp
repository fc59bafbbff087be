// Typed dates are read by one rule, and shown in a form that reads back,
// whatever the locale: every case runs under the C locale and en_US.
#include "core/values/DateEntry.h"

#include <QLocale>
#include <QTest>

using namespace torvale;

// Each slot runs once per row of initTestCase_data, after init has made that row's locale the
// default; it then calls DateEntry's static functions against fixed dates and texts.
class TestDateEntry : public QObject
{
    Q_OBJECT

private slots:
    // Global data: QTest repeats every test function, and each of its own rows, for every row
    // added here, so each case runs under C, en_US and de_DE.
    void initTestCase_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << QStringLiteral("C");
        QTest::newRow("en_US") << QStringLiteral("en_US");
        QTest::newRow("de_DE") << QStringLiteral("de_DE");
    }

    // Runs before each row of each test, so a result that leaned on the default QLocale would
    // differ between runs of one case.
    void init()
    {
        QFETCH_GLOBAL(QString, locale);
        QLocale::setDefault(QLocale(locale));
    }

    void typedDates_data()
    {
        QTest::addColumn<QString>("typed");
        // An invalid QDate() marks a text parseDate must refuse; typedDates compares has_value
        // with isValid.
        QTest::addColumn<QDate>("date"); // invalid: refused
        QTest::newRow("the message's example") << "10/10/03" << QDate(2003, 10, 10);
        QTest::newRow("one-digit month and day") << "3/4/26" << QDate(2026, 3, 4);
        // Two-digit years fall in a window of 1930 to 2029: 29 gives 2029, 30 gives 1930, 00 gives
        // 2000, 99 gives 1999.
        QTest::newRow("two-digit year 29") << "3/30/29" << QDate(2029, 3, 30);
        QTest::newRow("two-digit year 30") << "3/30/30" << QDate(1930, 3, 30);
        QTest::newRow("two-digit year 00") << "1/1/00" << QDate(2000, 1, 1);
        QTest::newRow("two-digit year 99") << "12/31/99" << QDate(1999, 12, 31);
        // Four digits are taken as written, inside the window or out of it.
        QTest::newRow("four-digit year as typed") << "3/30/1926" << QDate(1926, 3, 30);
        QTest::newRow("four-digit year beyond the window") << "07/04/2035" << QDate(2035, 7, 4);
        QTest::newRow("leading zeros") << "03/09/2026" << QDate(2026, 3, 9);
        QTest::newRow("blanks around") << "  6/1/24 " << QDate(2024, 6, 1);
        QTest::newRow("leap day") << "2/29/24" << QDate(2024, 2, 29);
        QTest::newRow("leap day of a common year") << "2/29/23" << QDate();
        QTest::newRow("February 30") << "2/30/26" << QDate();
        QTest::newRow("April 31") << "4/31/2026" << QDate();
        QTest::newRow("month 13") << "13/1/26" << QDate();
        // The month comes first, so 30 in the first place is no month and the text is refused, not
        // read day-first.
        QTest::newRow("day first") << "30/3/26" << QDate();
        QTest::newRow("month 0") << "0/1/26" << QDate();
        QTest::newRow("day 0") << "1/0/26" << QDate();
        // The year takes two or four digits and is not zero; a three-digit day is refused too.
        QTest::newRow("year 0000") << "1/1/0000" << QDate();
        QTest::newRow("three-digit year") << "1/1/026" << QDate();
        QTest::newRow("one-digit year") << "1/1/6" << QDate();
        QTest::newRow("three-digit day") << "1/001/26" << QDate();
        QTest::newRow("no year") << "3/30" << QDate();
        // Only the slash form is read: ISO order, dashes, words and month names are all refused.
        QTest::newRow("ISO form") << "2026-03-30" << QDate();
        QTest::newRow("dashes") << "3-30-26" << QDate();
        QTest::newRow("words") << "someday" << QDate();
        QTest::newRow("month name") << "30 Mar 2026" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }

    // has_value is compared first, so a refusal matches only an invalid expected date; dates are
    // compared only when one was parsed.
    void typedDates()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        const std::optional<QDate> parsed = DateEntry::parseDate(typed);
        QCOMPARE(parsed.has_value(), date.isValid());
        if (parsed)
            QCOMPARE(*parsed, date);
    }

    void shownDatesReadBack_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("shown");
        QTest::newRow("this century") << QDate(2026, 3, 30) << "3/30/26";
        QTest::newRow("2003") << QDate(2003, 10, 10) << "10/10/03";
        QTest::newRow("last of the window") << QDate(2029, 12, 31) << "12/31/29";
        QTest::newRow("first of the window") << QDate(1930, 1, 1) << "1/1/30";
        QTest::newRow("before the window") << QDate(1926, 3, 30) << "3/30/1926";
        QTest::newRow("after the window") << QDate(2035, 7, 4) << "7/4/2035";
    }

    // A date must show as the given text and that text must parse back to the same date, so what
    // is shown can be typed again.
    void shownDatesReadBack()
    {
        QFETCH(QDate, date);
        QFETCH(QString, shown);
        QCOMPARE(DateEntry::formatDate(date), shown);
        QCOMPARE(DateEntry::parseDate(shown), std::optional<QDate>(date));
    }

    // Every day of three centuries, and years outside four digits, show as
    // Qt writes the date in the same pattern.
    void shownDatesFollowThePattern()
    {
        // Walks every day from 1900 through 2199, over a hundred thousand dates; QFAIL with a
        // built message names the first differing day and both texts.
        for (QDate day(1900, 1, 1); day <= QDate(2199, 12, 31); day = day.addDays(1)) {
            // The short form is expected only in 1930..2029, the window typedDates reads two-digit
            // years into, so a short year reads back into its own century.
            const bool shortYear = day.year() >= 1930 && day.year() <= 2029;
            const QString expected =
                day.toString(shortYear ? QStringLiteral("M/d/yy") : QStringLiteral("M/d/yyyy"));
            if (DateEntry::formatDate(day) != expected)
                QFAIL(qPrintable(day.toString(Qt::ISODate) + QStringLiteral(" shows as ") +
                                 DateEntry::formatDate(day) + QStringLiteral(", not ") + expected));
        }
        // Years of three and five digits still follow the four-digit-year pattern as Qt's toString
        // renders it.
        for (const QDate &day :
             {QDate(999, 12, 31), QDate(1000, 1, 1), QDate(9999, 12, 31), QDate(10000, 1, 1)})
            QCOMPARE(DateEntry::formatDate(day), day.toString(QStringLiteral("M/d/yyyy")));
        // An invalid date formats as a null QString.
        QCOMPARE(DateEntry::formatDate(QDate()), QString());
    }

    void typedDateTimes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDateTime>("dateTime"); // invalid: refused
        QTest::newRow("date alone") << "3/30/26" << QDateTime(QDate(2026, 3, 30), QTime(0, 0));
        QTest::newRow("afternoon") << "3/30/26 2:05 PM" << QDateTime(QDate(2026, 3, 30), QTime(14, 5));
        // On the 12-hour clock 12 am is hour 0 and 12 PM is noon; the marker's case does not
        // matter.
        QTest::newRow("midnight hour") << "3/30/26 12:10 am" << QDateTime(QDate(2026, 3, 30), QTime(0, 10));
        QTest::newRow("noon") << "3/30/26 12:00 PM" << QDateTime(QDate(2026, 3, 30), QTime(12, 0));
        QTest::newRow("24-hour clock with seconds")
            << "3/30/26 14:05:09" << QDateTime(QDate(2026, 3, 30), QTime(14, 5, 9));
        // With no marker 14:05:09 reads as a 24-hour time, but an hour above 12 with PM is
        // refused, as are minute 60, a bad date and trailing words.
        QTest::newRow("hour 13 with PM") << "3/30/26 13:00 PM" << QDateTime();
        QTest::newRow("minute 60") << "3/30/26 9:60" << QDateTime();
        QTest::newRow("bad date") << "2/30/26 9:00 AM" << QDateTime();
        QTest::newRow("text after") << "3/30/26 soon" << QDateTime();
    }

    void typedDateTimes()
    {
        QFETCH(QString, typed);
        QFETCH(QDateTime, dateTime);
        const std::optional<QDateTime> parsed = DateEntry::parseDateTime(typed);
        QCOMPARE(parsed.has_value(), dateTime.isValid());
        if (parsed)
            QCOMPARE(*parsed, dateTime);
    }

    // A date-time shows its date's form, then the unpadded hour, two-digit minutes and AM/PM; both
    // a windowed and a four-digit year read back.
    void shownDateTimesReadBack()
    {
        const QDateTime when(QDate(2026, 12, 1), QTime(9, 7));
        QCOMPARE(DateEntry::formatDateTime(when), QStringLiteral("12/1/26 9:07 AM"));
        QCOMPARE(DateEntry::parseDateTime(DateEntry::formatDateTime(when)), std::optional<QDateTime>(when));
        const QDateTime evening(QDate(1926, 3, 30), QTime(23, 59));
        QCOMPARE(DateEntry::formatDateTime(evening), QStringLiteral("3/30/1926 11:59 PM"));
        QCOMPARE(DateEntry::parseDateTime(DateEntry::formatDateTime(evening)),
                 std::optional<QDateTime>(evening));
    }
};

QTEST_GUILESS_MAIN(TestDateEntry)
#include "tst_dateentry.moc"
