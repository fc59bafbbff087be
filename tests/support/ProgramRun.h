#pragma once

// Runs one of the project's programs to its end, as a shell would, and keeps
// what it printed. Its standard input is closed: it is no terminal.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace torvale::test {

struct ProgramRun
{
    int exitCode = -1; // -1: it crashed or did not end in time
    QString out;
    QString err;
};

inline ProgramRun runProgram(const QString &program, const QStringList &arguments,
                             const QString &workingFolder = QString())
{
    QProcess process;
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    process.closeWriteChannel();
    ProgramRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace torvale::test
