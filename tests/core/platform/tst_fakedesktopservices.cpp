/*
 * Scripts one No answer and two inputs into the fake, then makes each kind of call once and checks
 * what was recorded. The plain message gets Ok without taking from the script, so the No goes to
 * the Yes/No question, and the inputs take "42" and then nullopt in order. scriptUsed() must be
 * true once all three scripted answers are taken. calls() keeps the order the calls were made, so
 * setBusyPointer, the third call, sits at index 2, and previewReport returns an empty result while
 * lastReport() keeps the report it was given.
 */
#include "support/FakeDesktopServices.h"

#include <QTest>

using namespace torvale;

// The fake every window test relies on: questions and input boxes answer from
// the script in order, OK-only messages leave the script alone, and the call
// log keeps the order.
class TestFakeDesktopServices : public QObject
{
    Q_OBJECT

private slots:
    void answersFromScriptAndRecordsInOrder()
    {
        FakeDesktopServices desktop;
        desktop.expectMessage(MessageAnswer::No);
        desktop.expectInput(QStringLiteral("42"));
        desktop.expectInput(std::nullopt);

        QCOMPARE(desktop.message(QStringLiteral("Saved.")), MessageAnswer::Ok);
        QCOMPARE(desktop.message(QStringLiteral("Delete?"), QString(), MessageIcon::Question,
                                 MessageButtons::YesNo),
                 MessageAnswer::No);
        desktop.setBusyPointer(true);
        QCOMPARE(desktop.input(QStringLiteral("Amount:")), std::optional<QString>(QStringLiteral("42")));
        QCOMPARE(desktop.input(QStringLiteral("Again:")), std::optional<QString>());
        desktop.beep();
        ReportDocument report;
        report.title = QStringLiteral("Payments");
        QVERIFY(desktop.previewReport(report).isEmpty());

        QVERIFY(desktop.scriptUsed());
        QVERIFY(desktop.isBusy());
        QCOMPARE(desktop.messages(), (QStringList{QStringLiteral("Saved."), QStringLiteral("Delete?")}));
        QCOMPARE(desktop.count(FakeDesktopServices::Kind::Input), 2);
        QCOMPARE(desktop.beeps(), 1);
        QCOMPARE(desktop.calls().at(2).kind, FakeDesktopServices::Kind::Busy);
        QVERIFY(desktop.lastReport());
        QCOMPARE(desktop.lastReport()->title, QStringLiteral("Payments"));
    }
};

QTEST_GUILESS_MAIN(TestFakeDesktopServices)
#include "tst_fakedesktopservices.moc"
