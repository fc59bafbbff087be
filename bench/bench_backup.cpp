// How long a backup takes against the engines' own tools on the same
// database in the same run.
//
//   torvale-admin demo --size large --data /tmp/torvale-large
//   bench_backup --data /tmp/torvale-large [--pg CONNECTION] [--repeat 3]
//
// SQLite: the program's backup (online copy, integrity and schema check,
// sync, rename) against `sqlite3 DB ".backup FILE"`; target at most 1.5.
// PostgreSQL: the program's backup (pg_dump, pg_restore --list, sync,
// rename) against `pg_dump -Fc` run directly with the same parameters;
// target at most 1.2. Each side runs `--repeat` times in turn; the medians
// are compared.

#include "core/db/Backup.h"
#include "core/db/ConnectionString.h"

#include "BenchTiming.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

using namespace torvale;
using bench::die;
using bench::median;
using bench::millisecondsOf;

namespace {

// Printed when an option lacks its value or is unknown, when --data is missing, or when the round
// count is below one.
const char kUsage[] = "usage: bench_backup --data DIR [--pg CONNECTION] [--repeat N]";

// Runs an outside tool with the given environment and waits for it with no time limit. It leaves
// with the tool's standard error if the tool cannot start, crashes or exits with a nonzero code.
void runOrDie(const QString &program, const QStringList &arguments, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForStarted() || !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0)
        die(program.toStdString() +
            " failed: " + QString::fromLocal8Bit(p.readAllStandardError()).toStdString());
}

// One backup made by the program's own Backup::make into `folder`, stamped with the current time
// and with keep set to 1. Leaves with the backup's error text when it reports failure.
void program(const QString &connection, const QString &folder)
{
    Backup::Request r;
    r.connectionString = connection;
    r.folder = folder;
    r.now = QDateTime::currentDateTime();
    r.keep = 1;
    const Backup::Result result = Backup::make(r);
    if (!result.ok)
        die(result.error.toStdString());
}

// Compares the medians. A ratio above one means the program was slower: for example, 300 ms
// against 200 ms prints 1.50, which would just meet the SQLite target of 1.5.
void report(const char *what, const std::vector<double> &ours, const std::vector<double> &direct,
            double target)
{
    const double a = median(ours);
    const double b = median(direct);
    std::printf("%-10s program %9.1f ms   direct %9.1f ms   ratio %.2f (target <= %.1f)\n", what, a, b, a / b,
                target);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString data;
    QString pg;
    int repeat = 3;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        // Every option takes a value, so a last argument with nothing after it is refused before
        // its name is even looked at.
        if (i + 1 >= args.size())
            die(kUsage);
        if (a == QLatin1String("--data"))
            data = args.at(++i);
        else if (a == QLatin1String("--pg"))
            pg = args.at(++i);
        else if (a == QLatin1String("--repeat"))
            repeat = args.at(++i).toInt();
        else
            die(kUsage);
    }
    // A --repeat that is not a number reads as 0 and is refused here. --data is required even when
    // PostgreSQL is also measured.
    if (data.isEmpty() || repeat < 1)
        die(kUsage);
    const QString db = QDir(data).filePath(ConnectionString::databaseFileName());
    if (!QFileInfo(db).isFile())
        die("no database at " + db.toStdString() + " (torvale-admin demo --size large --data DIR)");
    std::printf("SQLite database %s: %.1f MB\n", qPrintable(db), double(QFileInfo(db).size()) / 1e6);

    // The outputs of both sides go into a temporary folder that is removed when the run ends.
    QTemporaryDir out;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    std::vector<double> ours, direct;
    // In each round the direct tool runs first and then the program. The earlier copy is removed
    // outside the timed span, so every .backup writes a new file.
    for (int i = 0; i < repeat; ++i) {
        const QString copy = out.filePath(QStringLiteral("direct.db"));
        QFile::remove(copy);
        direct.push_back(millisecondsOf([&] {
            // The target path is quoted inside the dot-command, so a path with spaces stays one
            // argument to .backup.
            runOrDie(QStringLiteral("sqlite3"), {db, QStringLiteral(".backup '%1'").arg(copy)}, env);
        }));
        ours.push_back(millisecondsOf([&] {
            program(ConnectionString::forDataFolder(data), out.filePath(QStringLiteral("program")));
        }));
    }
    report("SQLite", ours, direct, 1.5);

    if (pg.isEmpty())
        return 0;
    // pg_dump gets only host, port, database and user, passed as PG* environment variables taken
    // from the program's connection string.
    const ConnectionString cs = ConnectionString::parse(pg);
    QProcessEnvironment pgEnv = env;
    pgEnv.insert(QStringLiteral("PGHOST"), cs.host());
    pgEnv.insert(QStringLiteral("PGPORT"), QString::number(cs.port()));
    pgEnv.insert(QStringLiteral("PGDATABASE"), cs.database());
    pgEnv.insert(QStringLiteral("PGUSER"), cs.user());
    std::vector<double> pgOurs, pgDirect;
    for (int i = 0; i < repeat; ++i) {
        const QString dump = out.filePath(QStringLiteral("direct.dump"));
        QFile::remove(dump);
        pgDirect.push_back(millisecondsOf([&] {
            // -Fc writes pg_dump's custom format. The previous dump is removed before each round,
            // outside the timing.
            runOrDie(QStringLiteral("pg_dump"), {QStringLiteral("-Fc"), QStringLiteral("-f"), dump}, pgEnv);
        }));
        pgOurs.push_back(millisecondsOf([&] { program(pg, out.filePath(QStringLiteral("program-pg"))); }));
    }
    report("PostgreSQL", pgOurs, pgDirect, 1.2);
    return 0;
}
