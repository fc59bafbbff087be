// The debtor's local time: the zone of each state at instants on both sides
// of the daylight-saving changes, states the table does not know, and the
// office hours at their edges.
#include "accounts/ProgramSettings.h"
#include "accounts/TimeZones.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace torvale;

namespace {

// Builds an instant in 2026 in UTC; every localTime row is given in UTC and converted to the
// state's zone.
QDateTime utc(int month, int day, int hour, int minute)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::UTC);
}

} // namespace

class TestDebtorTime : public QObject
{
    Q_OBJECT

private slots:
    void localTime_data();
    void localTime();
    void everyStateHasAZone();
    void splitStatesAreListed();
    void isOpen_data();
    void isOpen();
    void officeHours_data();
    void officeHours();
    void settingsFileGivesTheHours();
};

void TestDebtorTime::localTime_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("text"); // empty: no time shown

    // Daylight saving starts on 8 March 2026 at 2:00 local and ends on 1 November at 2:00 local.
    QTest::newRow("NY the night after") << "NY" << utc(3, 9, 6, 59) << "2:59 AM EDT, closed";
    QTest::newRow("NY spring, Monday 9") << "NY" << utc(3, 9, 13, 0) << "9:00 AM EDT";
    QTest::newRow("NY Friday before") << "NY" << utc(3, 6, 13, 0) << "8:00 AM EST";
    // 7:00 UTC on 8 March is the moment 2:00 EST jumps to 3:00 EDT; one minute earlier it is still
    // 1:59 EST.
    QTest::newRow("NY the change itself") << "NY" << utc(3, 8, 7, 0) << "3:00 AM EDT, closed";
    QTest::newRow("NY a minute before it") << "NY" << utc(3, 8, 6, 59) << "1:59 AM EST, closed";
    // The state code is matched regardless of case and surrounding blanks.
    QTest::newRow("CA before spring") << "ca" << utc(3, 8, 9, 59) << "1:59 AM PST, closed";
    QTest::newRow("CA after spring") << " CA " << utc(3, 8, 10, 0) << "3:00 AM PDT, closed";
    // In fall the hour repeats: 6:59 UTC is 1:59 CDT (UTC−5), and 7:00 UTC is 1:00 CST (UTC−6).
    QTest::newRow("TX fall, last daylight minute") << "TX" << utc(11, 1, 6, 59) << "1:59 AM CDT, closed";
    QTest::newRow("TX fall, first standard minute") << "TX" << utc(11, 1, 7, 0) << "1:00 AM CST, closed";
    QTest::newRow("CO Monday after fall") << "CO" << utc(11, 2, 15, 0) << "8:00 AM MST";
    QTest::newRow("CO Monday before fall") << "CO" << utc(10, 26, 15, 0) << "9:00 AM MDT";
    // Arizona stays on MST (UTC−7) in both months: 18:00 UTC is 11:00 AM.
    QTest::newRow("AZ keeps standard time in July") << "AZ" << utc(7, 1, 18, 0) << "11:00 AM MST";
    QTest::newRow("AZ in January") << "AZ" << utc(1, 7, 18, 0) << "11:00 AM MST";
    QTest::newRow("HI") << "HI" << utc(7, 1, 18, 0) << "8:00 AM HST";
    QTest::newRow("AK summer") << "AK" << utc(7, 1, 18, 0) << "10:00 AM AKDT";
    QTest::newRow("IN is Eastern") << "IN" << utc(7, 1, 18, 0) << "2:00 PM EDT";
    // 22:00 UTC is 5:00 PM EST, closed because the 17:00 end is not included; TN's 22:59 UTC is
    // 4:59 PM CST, still open.
    QTest::newRow("KY is Eastern") << "KY" << utc(1, 7, 22, 0) << "5:00 PM EST, closed";
    QTest::newRow("TN is Central") << "TN" << utc(1, 7, 22, 59) << "4:59 PM CST";
    QTest::newRow("PR keeps Atlantic time") << "PR" << utc(1, 7, 18, 0) << "2:00 PM AST";
    QTest::newRow("DC") << "DC" << utc(1, 7, 18, 0) << "1:00 PM EST";
    QTest::newRow("GU") << "GU" << utc(1, 7, 0, 0) << "10:00 AM ChST";
    // A code outside the table, a province, an empty code and a full state name all yield no zone,
    // so no text.
    QTest::newRow("unknown state") << "ZZ" << utc(1, 7, 18, 0) << "";
    QTest::newRow("Canadian province") << "ON" << utc(1, 7, 18, 0) << "";
    QTest::newRow("empty") << "" << utc(1, 7, 18, 0) << "";
    QTest::newRow("spelled out") << "Texas" << utc(1, 7, 18, 0) << "";
}

void TestDebtorTime::localTime()
{
    QFETCH(QString, state);
    QFETCH(QDateTime, now);
    QFETCH(QString, text);
    // With {} as the last argument the rows are judged against 8:00 to 17:00, as their ", closed"
    // marks show.
    const std::optional<DebtorTime::LocalTime> local = DebtorTime::localTime(state, now, {});
    QCOMPARE(local ? DebtorTime::text(*local) : QString(), text);
    if (local)
        QCOMPARE(local->time.toUTC(), now.toUTC()); // the same moment, only shown elsewhere
}

void TestDebtorTime::everyStateHasAZone()
{
    const QStringList states =
        QStringLiteral("AL AK AZ AR CA CO CT DE DC FL GA HI ID IL IN IA KS KY LA ME MD MA MI MN MS MO "
                       "MT NE NV NH NJ NM NY NC ND OH OK OR PA RI SC SD TN TX UT VT VA WA WV WI WY "
                       "PR VI GU MP AS")
            .split(QLatin1Char(' '));
    QCOMPARE(states.size(), 56);
    for (const QString &state : states)
        QVERIFY2(DebtorTime::zoneOf(state).has_value(), qPrintable(state));
}

void TestDebtorTime::splitStatesAreListed()
{
    // Each entry is a state code and a zone name joined by a blank; no entry may start with CA.
    const QStringList split = DebtorTime::splitStates();
    QVERIFY(split.contains(QStringLiteral("TX America/Chicago")));
    QVERIFY(split.contains(QStringLiteral("FL America/New_York")));
    QVERIFY(split.contains(QStringLiteral("OR America/Los_Angeles")));
    QVERIFY(!split.join(QLatin1Char(' ')).contains(QStringLiteral("CA ")));
}

void TestDebtorTime::isOpen_data()
{
    QTest::addColumn<QDateTime>("local");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("until");
    QTest::addColumn<bool>("open");

    // 9 March 2026 is a Monday; the other days are counted from it.
    const QDate monday(2026, 3, 9);
    const auto at = [](const QDate &d, int h, int m, int s = 0) { return QDateTime(d, QTime(h, m, s)); };
    // Empty bounds mean 8:00 to 17:00, with the start included and the end excluded to the second:
    // 7:59:59 closed, 8:00 open, 16:59:59 open, 17:00 closed.
    QTest::newRow("Monday 7:59:59") << at(monday, 7, 59, 59) << ""
                                    << "" << false;
    QTest::newRow("Monday 8:00") << at(monday, 8, 0) << ""
                                 << "" << true;
    QTest::newRow("Monday 16:59:59") << at(monday, 16, 59, 59) << ""
                                     << "" << true;
    QTest::newRow("Monday 17:00") << at(monday, 17, 0) << ""
                                  << "" << false;
    QTest::newRow("Friday 16:59") << at(monday.addDays(4), 16, 59) << ""
                                  << "" << true;
    // Weekends are closed whatever the hour.
    QTest::newRow("Saturday noon") << at(monday.addDays(5), 12, 0) << ""
                                   << "" << false;
    QTest::newRow("Sunday noon") << at(monday.addDays(6), 12, 0) << ""
                                 << "" << false;
    QTest::newRow("8:30 AM, 8:29") << at(monday, 8, 29) << "8:30 AM"
                                   << "5 PM" << false;
    QTest::newRow("8:30 AM, 8:30") << at(monday, 8, 30) << "8:30 AM"
                                   << "5 PM" << true;
    QTest::newRow("5 PM, 16:59") << at(monday, 16, 59) << "8:30 AM"
                                 << "5 PM" << true;
    QTest::newRow("18:30, 18:29") << at(monday, 18, 29) << "9:00"
                                  << "18:30" << true;
    QTest::newRow("18:30, 18:30") << at(monday, 18, 30) << "9:00"
                                  << "18:30" << false;
    // Both bounds are unreadable ("soon", "25:00"), so the default hours apply and 8:00 is open.
    QTest::newRow("not times keep 8 to 17") << at(monday, 8, 0) << "soon"
                                            << "25:00" << true;
}

void TestDebtorTime::isOpen()
{
    QFETCH(QDateTime, local);
    QFETCH(QString, from);
    QFETCH(QString, until);
    QFETCH(bool, open);
    // The bounds go through officeHours first, so the parsing rules and defaults tested below
    // apply here too.
    QCOMPARE(DebtorTime::isOpen(local, DebtorTime::officeHours(from, until)), open);
}

void TestDebtorTime::officeHours_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("until");
    QTest::addColumn<QTime>("expectedFrom");
    QTest::addColumn<QTime>("expectedUntil");
    QTest::newRow("unset") << ""
                           << "" << QTime(8, 0) << QTime(17, 0);
    QTest::newRow("24-hour") << "7:30"
                             << "18:00" << QTime(7, 30) << QTime(18, 0);
    // The am/pm suffix is read in either case and with a blank before it: 6:45 PM becomes 18:45.
    QTest::newRow("12-hour") << "9:15 am"
                             << "6:45 PM" << QTime(9, 15) << QTime(18, 45);
    QTest::newRow("hours alone") << "9"
                                 << "5 PM" << QTime(9, 0) << QTime(17, 0);
    // Each unreadable bound falls back to its default; 13:75 has no valid minute.
    QTest::newRow("nonsense") << "early"
                              << "13:75" << QTime(8, 0) << QTime(17, 0);
}

void TestDebtorTime::officeHours()
{
    QFETCH(QString, from);
    QFETCH(QString, until);
    QFETCH(QTime, expectedFrom);
    QFETCH(QTime, expectedUntil);
    const DebtorTime::OfficeHours hours = DebtorTime::officeHours(from, until);
    QCOMPARE(hours.from, expectedFrom);
    QCOMPARE(hours.until, expectedUntil);
}

void TestDebtorTime::settingsFileGivesTheHours()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("torvale.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The [Calling] keys are read even with blanks around "=", and the other section is ignored.
    file.write("[Agency]\nWebHost=x\n[Calling]\nFrom = 9:00\nUntil=17:30\n");
    file.close();
    const DebtorTime::OfficeHours hours = ProgramSettings(path).callingHours();
    QCOMPARE(hours.from, QTime(9, 0));
    QCOMPARE(hours.until, QTime(17, 30));
    // A settings file that does not exist gives the default 8:00 to 17:00.
    const DebtorTime::OfficeHours unset =
        ProgramSettings(dir.filePath(QStringLiteral("none.ini"))).callingHours();
    QCOMPARE(unset.from, QTime(8, 0));
    QCOMPARE(unset.until, QTime(17, 0));
}

QTEST_GUILESS_MAIN(TestDebtorTime)
#include "tst_debtortime.moc"
