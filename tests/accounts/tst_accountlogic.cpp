// The account screen's rules that need no window: the navigation keys, the
// desk calculator and the agency's page addresses.
#include "accounts/CalculatorEngine.h"
#include "accounts/ListMoves.h"
#include "accounts/LocalFiles.h"
#include "accounts/ProgramSettings.h"
#include "accounts/RiskSummary.h"
#include "accounts/SecurityModes.h"
#include "ui/QtDesktopServices.h"

#include "core/values/Money.h"
#include <QFile>

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace torvale;

// Registers ListMove with the meta-type system so it can be a data column and be read back by
// QFETCH; without it, addColumn<ListMove> does not compile.
Q_DECLARE_METATYPE(torvale::ListMove)

class TestAccountLogic : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs each private slot as a test, and a slot named X_data supplies the rows for X. X
    // then runs once per row, and QFETCH reads that row's columns.
    void navigationKeys_data();
    void navigationKeys();
    void tagsIgnoreCase_data();
    void tagsIgnoreCase();
    void finalBackslash_data();
    void finalBackslash();
    void riskCells_data();
    void riskCells();
    void calculator_data();
    void calculator();
    void agencyPages_data();
    void agencyPages();
    void settingsFileForms_data();
    void settingsFileForms();
    void readmeSettingsExampleWorks();
};

void TestAccountLogic::navigationKeys_data()
{
    // Key and modifiers are stored as plain ints so rows can be built with | on enum values; the
    // test turns them back into Qt::KeyboardModifiers.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // When moves is false, listMoveForKey must return an empty optional, and the move column of
    // that row is not compared.
    QTest::addColumn<bool>("moves");
    QTest::addColumn<ListMove>("move");

    // The rows fix the mapping. Up and PageUp step back, Down and PageDown step forward, and Home
    // and End always jump. Ctrl alone turns a step into a jump to First or Last, but Ctrl together
    // with Shift or Alt gives a single step.
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    const int alt = Qt::AltModifier;
    QTest::newRow("Up") << int(Qt::Key_Up) << none << true << ListMove::Previous;
    QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << ctrl << true << ListMove::First;
    QTest::newRow("Shift+Up") << int(Qt::Key_Up) << shift << true << ListMove::Previous;
    QTest::newRow("Ctrl+Shift+Up") << int(Qt::Key_Up) << (ctrl | shift) << true << ListMove::Previous;
    QTest::newRow("Alt+Up") << int(Qt::Key_Up) << alt << true << ListMove::Previous;
    QTest::newRow("Ctrl+Alt+Up") << int(Qt::Key_Up) << (ctrl | alt) << true << ListMove::Previous;
    // KeypadModifier is set for arrow keys on the numeric keypad; it does not spoil the Ctrl jump,
    // so keypad Ctrl+Up still gives First.
    QTest::newRow("keypad Ctrl+Up") << int(Qt::Key_Up) << (ctrl | int(Qt::KeypadModifier)) << true
                                    << ListMove::First;
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << none << true << ListMove::Previous;
    QTest::newRow("Ctrl+PageUp") << int(Qt::Key_PageUp) << ctrl << true << ListMove::First;
    QTest::newRow("Home") << int(Qt::Key_Home) << none << true << ListMove::First;
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << ctrl << true << ListMove::First;
    QTest::newRow("Down") << int(Qt::Key_Down) << none << true << ListMove::Next;
    QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << ctrl << true << ListMove::Last;
    QTest::newRow("Shift+Down") << int(Qt::Key_Down) << shift << true << ListMove::Next;
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << none << true << ListMove::Next;
    QTest::newRow("Ctrl+PageDown") << int(Qt::Key_PageDown) << ctrl << true << ListMove::Last;
    QTest::newRow("Shift+PageDown") << int(Qt::Key_PageDown) << shift << true << ListMove::Next;
    QTest::newRow("End") << int(Qt::Key_End) << none << true << ListMove::Last;
    QTest::newRow("Shift+End") << int(Qt::Key_End) << shift << true << ListMove::Last;
    // Escape and Left have no list meaning, with or without Ctrl, so no move is returned.
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << false << ListMove::First;
    QTest::newRow("Left") << int(Qt::Key_Left) << none << false << ListMove::First;
    QTest::newRow("Ctrl+Left") << int(Qt::Key_Left) << ctrl << false << ListMove::First;
}

void TestAccountLogic::navigationKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, moves);
    QFETCH(ListMove, move);
    const auto got = listMoveForKey(key, Qt::KeyboardModifiers(modifiers));
    // has_value is compared first, so *got is read only on rows where a move was expected; reading
    // an empty optional's value is undefined.
    QCOMPARE(got.has_value(), moves);
    if (moves)
        QCOMPARE(*got, move);
}

// Matching ignores letter case, so SUPERVISOR allows Supervisor. A tag naming both roles,
// separated by a comma, allows Collector because one of its entries matches.
void TestAccountLogic::tagsIgnoreCase_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("allows");
    QTest::newRow("Supervisor tag, mode Supervisor") << "Supervisor"
                                                     << "Supervisor" << true;
    QTest::newRow("SUPERVISOR tag, mode Supervisor") << "SUPERVISOR"
                                                     << "Supervisor" << true;
    QTest::newRow("both roles, mode Collector") << "COLLECTOR,SUPERVISOR"
                                                << "Collector" << true;
    QTest::newRow("Supervisor tag, mode Collector") << "Supervisor"
                                                    << "Collector" << false;
    // fieldTag(n) and messageNoteTag() come from SecurityModes itself. In Collector mode, field 1
    // is closed while field 2 and the notes box are open, which agrees with the Collector row of
    // the edit switch test.
    QTest::newRow("field 1 in Collector") << SecurityModes::fieldTag(1) << "Collector" << false;
    QTest::newRow("field 2 in Collector") << SecurityModes::fieldTag(2) << "Collector" << true;
    QTest::newRow("notes box in Collector") << SecurityModes::messageNoteTag() << "Collector" << true;
}

void TestAccountLogic::tagsIgnoreCase()
{
    QFETCH(QString, tag);
    QFETCH(QString, mode);
    QFETCH(bool, allows);
    QCOMPARE(SecurityModes::tagAllows(tag, mode), allows);
}

// withFinalBackslash appends a backslash only when the text does not already end in one. A forward
// slash does not count, so D:/Office/ gains one, and empty text becomes a lone backslash.
void TestAccountLogic::finalBackslash_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("without") << "C:\\Program Files\\Word"
                             << "C:\\Program Files\\Word\\";
    QTest::newRow("with") << "C:\\Word\\"
                          << "C:\\Word\\";
    QTest::newRow("forward slash kept") << "D:/Office/"
                                        << "D:/Office/\\";
    QTest::newRow("empty") << ""
                           << "\\";
}

void TestAccountLogic::finalBackslash()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(LocalFiles::withFinalBackslash(typed), stored);
}

// In these rows, columns 0 to 2 are amounts shown as currency with grouping and two decimals, with
// negatives in parentheses. Column 6 is a percentage with one decimal.
void TestAccountLogic::riskCells_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    // A plain double and a Money variant format alike: 123456.5 and 12345650 cents both give
    // $123,456.50.
    QTest::newRow("total") << 0 << QVariant(123456.5) << "$123,456.50";
    QTest::newRow("zero") << 1 << QVariant(0.0) << "$0.00";
    QTest::newRow("amount") << 0 << Money::fromCents(12345650).toVariant() << "$123,456.50";
    QTest::newRow("negative amount") << 1 << Money::fromCents(-700).toVariant() << "($7.00)";
    // The expected text keeps every cent of Money::maxCents. At this size a double cannot hold the
    // value exactly, so the value must be formatted from its cents.
    QTest::newRow("largest amount") << 0 << Money::fromCents(Money::maxCents).toVariant()
                                    << "$999,999,999,999,999.99";
    // A null double variant and an invalid variant both give empty text, so missing values leave a
    // cell blank rather than showing $0.00.
    QTest::newRow("null") << 2 << QVariant(QMetaType(QMetaType::Double)) << "";
    QTest::newRow("missing") << 0 << QVariant() << "";
    // 45.26 rounds to 45.3. The int 100 still shows one decimal as 100.0, so the percent column
    // takes ints as well as doubles.
    QTest::newRow("percent rounds") << 6 << QVariant(45.26) << "45.3";
    QTest::newRow("whole percent") << 6 << QVariant(100) << "100.0";
}

void TestAccountLogic::riskCells()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    // The locale is passed explicitly so the symbol, grouping and negative form do not depend on
    // the machine running the test.
    QCOMPARE(RiskSummary::cellText(column, value, QLocale(QLocale::English, QLocale::UnitedStates)), text);
}

void TestAccountLogic::calculator_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("display");
    // d: digits and '.', + - * / operators, = equals, C clear, < backspace
    QTest::newRow("typing") << "1203"
                            << "1203";
    QTest::newRow("leading zero dropped") << "007"
                                          << "7";
    QTest::newRow("add") << "12+30="
                         << "42";
    // Operators apply left to right as entered, not by precedence: 2+3 gives 5, then *4 gives 20,
    // where precedence would give 14.
    QTest::newRow("chain left to right") << "2+3*4="
                                         << "20";
    // An operator after a complete pair evaluates it at once, so the display shows the running 5
    // before the next number is typed.
    QTest::newRow("running result shown") << "2+3*"
                                          << "5";
    QTest::newRow("decimals") << "1.5*3="
                              << "4.5";
    QTest::newRow("one point only") << "1..5"
                                    << "1.5";
    QTest::newRow("point starts 0.") << ".5+1="
                                     << "1.5";
    QTest::newRow("subtract below zero") << "3-10="
                                         << "-7";
    QTest::newRow("divide") << "10/4="
                            << "2.5";
    // After division by zero the display holds a message. The next digit starts a fresh number
    // rather than appending to that text.
    QTest::newRow("divide by zero") << "5/0="
                                    << "Cannot divide by zero";
    QTest::newRow("after error digits start afresh") << "5/0=7"
                                                     << "7";
    // An operator pressed straight after another replaces it, so 6 + * 2 = works out as 6*2 = 12.
    QTest::newRow("second operator replaces first") << "6+*2="
                                                    << "12";
    // Equals again reapplies the last operation with its last operand: 2+3 gives 5, and the second
    // = adds 3 more for 8.
    QTest::newRow("equals repeats") << "2+3=="
                                    << "8";
    QTest::newRow("new number after equals") << "2+3=9"
                                             << "9";
    // Clear sets the display to 0 and drops the pending 12+, so 5= afterwards shows just 5.
    QTest::newRow("clear") << "12+3C"
                           << "0";
    QTest::newRow("clear drops pending") << "12+C5="
                                         << "5";
    QTest::newRow("backspace") << "123<"
                               << "12";
    QTest::newRow("backspace to zero") << "7<<"
                                       << "0";
    // The display has no thousands separators, unlike the screen's balance field: the result shows
    // as 3752.25.
    QTest::newRow("money sum") << "1250.75*3="
                               << "3752.25";
}

void TestAccountLogic::calculator()
{
    QFETCH(QString, keys);
    QFETCH(QString, display);
    using Op = CalculatorEngine::Op;
    // Each row gets a fresh engine, so no pending operation carries over between rows.
    CalculatorEngine calc;
    // Each character becomes one engine call. A character outside the key set is skipped without
    // error, so a typo in a row only drops that key.
    for (const QChar c : keys) {
        if (c.isDigit())
            calc.digit(c.digitValue());
        else if (c == QLatin1Char('.'))
            calc.point();
        else if (c == QLatin1Char('+'))
            calc.operation(Op::Add);
        else if (c == QLatin1Char('-'))
            calc.operation(Op::Subtract);
        else if (c == QLatin1Char('*'))
            calc.operation(Op::Multiply);
        else if (c == QLatin1Char('/'))
            calc.operation(Op::Divide);
        else if (c == QLatin1Char('='))
            calc.equals();
        else if (c == QLatin1Char('C'))
            calc.clear();
        else if (c == QLatin1Char('<'))
            calc.backspace();
    }
    QCOMPARE(calc.display(), display);
}

void TestAccountLogic::agencyPages_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("address");
    // With nothing set, the expected address is the default host text with the page name appended
    // as it is.
    QTest::newRow("not set") << QString()
                             << ProgramSettings::defaultAgencyWebHost() + QStringLiteral("FreeAdvice.htm");
    QTest::newRow("bare host") << "www.agency.test"
                               << "https://www.agency.test/FreeAdvice.htm";
    QTest::newRow("with folder") << "http://intranet/collect"
                                 << "http://intranet/collect/FreeAdvice.htm";
    QTest::newRow("with slash") << "https://agency.test/pages/"
                                << "https://agency.test/pages/FreeAdvice.htm";
}

void TestAccountLogic::agencyPages()
{
    QFETCH(QString, host);
    QFETCH(QString, address);
    // Each row works in its own temporary directory, removed when dir leaves scope, so one row's
    // WebHost cannot reach the next row.
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("torvale.ini"));
    // A null host means the key is never written, which differs from writing an empty value. The
    // QSettings object is scoped so it writes the file when destroyed, before ProgramSettings
    // reads it.
    if (!host.isNull()) {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Agency/WebHost"), host);
    }
    QCOMPARE(ProgramSettings(ini).agencyPage(QStringLiteral("FreeAdvice.htm")).toString(), address);
}

void TestAccountLogic::settingsFileForms_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // An editor command keeps its quotes and arguments as written, so editorLaunch can later
    // separate the program from its arguments. CRLF line ends are accepted.
    QTest::newRow("quoted program with an argument")
        << QByteArray("[Editor]\r\nCommand=\"/usr/bin/gedit\" --new-window\r\n") << "editor"
        << "\"/usr/bin/gedit\" --new-window";
    QTest::newRow("quoted argument holding a blank")
        << QByteArray("[Editor]\nCommand=/usr/bin/kate --config \"/etc/my kate.rc\"\n") << "editor"
        << "/usr/bin/kate --config \"/etc/my kate.rc\"";
    // A semicolon or comma inside a value stays part of it and does not cut the value short.
    QTest::newRow("help path holding ;") << QByteArray("[Help]\nFile=/srv/help;v2/index.html\n") << "help"
                                         << "/srv/help;v2/index.html";
    // Quotes around a whole help path are removed, leaving the path with its blank inside.
    QTest::newRow("help path quoted whole")
        << QByteArray("[Help]\nFile=\"/srv/my help/index.html\"\n") << "help"
        << "/srv/my help/index.html";
    QTest::newRow("help path with a comma") << QByteArray("[Help]\nFile=/srv/help,old/index.html\n") << "help"
                                            << "/srv/help,old/index.html";
    // Lines starting with ; or # are comments even when they look like keys or sections. Section
    // and key names match in any case, blanks around key and value are trimmed, and only the key
    // inside the matching section counts.
    QTest::newRow("comments, other sections, letter case")
        << QByteArray("; File=/wrong\n[Other]\nFile=/wrong\n# [Help]\n[help]\n  file = /right \n") << "help"
        << "/right";
    QTest::newRow("UTF-8 with its mark")
        << QByteArray("\xEF\xBB\xBF[Help]\nFile=/opt/caf\xC3\xA9/h.html\n") << "help"
        << "/opt/caf\u00E9/h.html";
    QTest::newRow("web host") << QByteArray("[Agency]\nWebHost=https://agency.test/a;b\n") << "web"
                              << "https://agency.test/a;b";
    // A section without the key gives an empty string, not an error.
    QTest::newRow("key left out") << QByteArray("[Help]\n") << "help"
                                  << "";
}

void TestAccountLogic::settingsFileForms()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("torvale.ini"));
    // The bytes are written with QFile so the row controls line ends, byte-order marks and quoting
    // exactly.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // write returns the number of bytes written; comparing it with the size catches a short write
    // before the file is read back.
    QCOMPARE(file.write(ini), ini.size());
    file.close();
    const ProgramSettings settings(path);
    // The key column chooses the getter; any value other than editor or help reads the web host.
    const QString actual = key == QLatin1String("editor") ? settings.editorCommand()
                           : key == QLatin1String("help") ? settings.helpFile()
                                                          : settings.agencyWebHost();
    QCOMPARE(actual, value);
}

// The example torvale.ini of the README, read as the program reads it.
void TestAccountLogic::readmeSettingsExampleWorks()
{
    // TORVALE_SOURCE_DIR is supplied by the build, so the README is read from the source tree.
    QFile readme(QStringLiteral(TORVALE_SOURCE_DIR "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QByteArray text = readme.readAll();
    // The example is the first block fenced as ini. The offset 7 is the length of that opening
    // fence with its newline, and the search for the closing fence starts just after it.
    const qsizetype start = text.indexOf("```ini\n");
    QVERIFY(start >= 0);
    const qsizetype end = text.indexOf("```", start + 7);
    QVERIFY(end > start);
    // mid takes everything from the first character after the opening line up to, but not
    // including, the closing backticks.
    const QByteArray example = text.mid(start + 7, end - start - 7);
    // Confirms the block found is the settings example before its values are relied on.
    QVERIFY(example.contains("Command=\"/usr/bin/gedit\" --new-window"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("torvale.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(example), example.size());
    file.close();

    // The README's example must give this page, help file and editor launch. A change to the
    // example or to the reader that breaks the documented behaviour fails here.
    const ProgramSettings settings(path);
    QCOMPARE(settings.agencyPage(QStringLiteral("FreeTrial.htm")).toString(),
             QStringLiteral("https://www.dravo.example/collections/FreeTrial.htm"));
    QCOMPARE(settings.helpFile(), QStringLiteral("/opt/torvale/help/index.html"));
    // editorLaunch separates the quoted program from its arguments and adds the file as one final
    // argument, kept whole although it contains a blank.
    const auto launch =
        QtDesktopServices::editorLaunch(settings.editorCommand(), QStringLiteral("/tmp/a b.txt"));
    // launch must hold a value before its members are read.
    QVERIFY(launch);
    QCOMPARE(launch->program, QStringLiteral("/usr/bin/gedit"));
    QCOMPARE(launch->arguments,
             (QStringList{QStringLiteral("--new-window"), QStringLiteral("/tmp/a b.txt")}));
}

// QTEST_GUILESS_MAIN creates a core application without widgets, which is all the logic here
// needs.
QTEST_GUILESS_MAIN(TestAccountLogic)
#include "tst_accountlogic.moc"
