/*
 * Checks two helpers in CheckStringOnApostroph and Delay. CheckStringOnApostroph must turn every
 * straight apostrophe into a backtick and keep everything else. Delay waits a given number of
 * seconds read from a Clock and calls a callback on each turn of its wait. A FakeClock that moves
 * on 500 ms at each reading lets the wait end on the clock's time alone.
 */
#include "core/platform/Clock.h"
#include "core/values/TextHelpers.h"

#include <QTest>

using namespace torvale;

class TestTextHelpers : public QObject
{
    Q_OBJECT

private slots:
    void apostrophes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("checked");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("none") << QStringLiteral("Smith & Sons \"Ltd\"")
                              << QStringLiteral("Smith & Sons \"Ltd\"");
        QTest::newRow("one") << QStringLiteral("O'Brien") << QStringLiteral("O`Brien");
        QTest::newRow("several, adjacent, at the ends")
            << QStringLiteral("'it''s'") << QStringLiteral("`it``s`");
        // Only the straight apostrophe U+0027 changes; a backtick and U+2019 stay as they are.
        QTest::newRow("backtick and typographic quote stay")
            << QStringLiteral("a`b\u2019c") << QStringLiteral("a`b\u2019c");
    }

    void apostrophes()
    {
        QFETCH(QString, text);
        QFETCH(QString, checked);
        QCOMPARE(CheckStringOnApostroph(text), checked);
    }

    void delayWaitsByTheClock_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("seconds");
        QTest::newRow("within a day") << QDateTime(QDate(2026, 3, 2), QTime(10, 0, 0)) << 2;
        // Starts just before midnight and the new year, so the wait has to be judged by full
        // date-times, not times of day.
        QTest::newRow("across midnight") << QDateTime(QDate(2026, 3, 2), QTime(23, 59, 59)) << 2;
        QTest::newRow("across the new year") << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)) << 5;
    }

    void delayWaitsByTheClock()
    {
        QFETCH(QDateTime, start);
        QFETCH(int, seconds);
        FakeClock clock(start);
        clock.setAutoAdvanceMs(500);
        int turns = 0;

        // Each turn of the wait bumps the counter; at least one turn is required.
        Delay(seconds, clock, [&turns] { ++turns; });

        QVERIFY(turns > 0);
        // Every reading moves the clock on, so the last reading Delay took is one step back.
        const QDateTime lastReading = clock.now().addMSecs(-500);
        // Example: a start of 23:59:59 plus 2 seconds needs a last reading at or after 00:00:01 of
        // the next day.
        QVERIFY2(lastReading >= start.addSecs(seconds), qPrintable(lastReading.toString(Qt::ISODateWithMs)));
    }
};

QTEST_GUILESS_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
