// The two programs' command lines: --version prints the project's version,
// --help the options, and the admin tool's commands still read as before.
#include "support/ProgramRun.h"

#include <QRegularExpression>
#include <QTest>

namespace {

using Run = torvale::test::ProgramRun;

// Starts the program with these arguments and returns its exit code, standard output and standard
// error as exitCode, out and err.
Run run(const QString &program, const QStringList &arguments)
{
    return torvale::test::runProgram(program, arguments);
}

// The program paths and the version below come from the TORVALE_PROGRAM, TORVALE_ADMIN and
// TORVALE_VERSION macros, which must be string literals because QStringLiteral and literal
// concatenation take them.
const QString mainProgram = QStringLiteral(TORVALE_PROGRAM);
const QString admin = QStringLiteral(TORVALE_ADMIN);

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void version_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("printed");
        // Example: with a version of 1.2.3 the expected output is exactly "Torvale 1.2.3\n".
        QTest::newRow("torvale --version") << mainProgram << "--version"
                                           << "Torvale " TORVALE_VERSION "\n";
        QTest::newRow("torvale -v") << mainProgram << "-v"
                                    << "Torvale " TORVALE_VERSION "\n";
        QTest::newRow("torvale-admin --version") << admin << "--version"
                                                 << "torvale-admin " TORVALE_VERSION "\n";
        QTest::newRow("torvale-admin -v") << admin << "-v"
                                          << "torvale-admin " TORVALE_VERSION "\n";
    }
    void version()
    {
        QFETCH(QString, program);
        QFETCH(QString, option);
        QFETCH(QString, printed);
        const Run r = run(program, {option});
        QCOMPARE(r.exitCode, 0);
        // An exact compare, so nothing else may be printed, not even an extra line.
        QCOMPARE(r.out, printed);
        // Also checks the shape: one word, a space, three dot-separated numbers and one newline,
        // so a version such as 1.2 or 1.2.3-dev fails here even though the exact compare passes.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\S+ \\d+\\.\\d+\\.\\d+\n$")).match(r.out).hasMatch(),
                 qPrintable(r.out));
    }

    void help_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("torvale") << mainProgram << QStringList{"--help"}
                                 << QStringList{"--data", "--connection", "--gallery", "--version", "--help"};
        QTest::newRow("torvale-admin")
            << admin << QStringList{"--help"}
            << QStringList{"init",  "demo", "load",   "loads",        "backup",    "restore FILE",
                           "check", "--to", "--data", "--connection", "--version", "--help"};
        // -h after a command asks for that command's own help: its arguments and its --report
        // option.
        QTest::newRow("torvale-admin, after a command")
            << admin << QStringList{"load", "-h"} << QStringList{"load TABLE FILE", "--report"};
    }
    void help()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, listed);
        const Run r = run(program, arguments);
        QCOMPARE(r.exitCode, 0);
        // Only presence is checked, so order and any other text do not matter; a failure prints
        // the missing text and the whole output.
        for (const QString &text : listed)
            QVERIFY2(r.out.contains(text), qPrintable(text + QStringLiteral(" in:\n") + r.out));
    }

    // The admin tool's commands and errors read as before.
    void adminCommandsStay()
    {
        // r is reused, and each run replaces all of its fields.
        Run r = run(admin, {QStringLiteral("sideways")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Unknown command \"sideways\"")), qPrintable(r.err));
        r = run(admin, {QStringLiteral("--verbose")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Unknown option --verbose")), qPrintable(r.err));
        // Running with no arguments at all is an error too, with the usage on standard error.
        r = run(admin, {});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith(QStringLiteral("Usage: torvale-admin")), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
