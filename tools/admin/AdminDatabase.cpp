// init and demo: create or upgrade the schema, and fill a demo database.

#include "AdminTool.h"

#include "core/db/DbError.h"
#include "core/files/TextFile.h"
#include "core/platform/Clock.h"
#include "demo/DemoData.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace torvale::admin {

namespace {

// The user the demo data is made for: a collector with recalls due today.
const char kDemoUser[] = "Dana Whitfield";
// The collector who works the high-value accounts.
const char kHighValueCollector[] = "TRV";
constexpr int kDemoPlacements = 25;

// Runs the `init` command. It makes the folder the connection needs, opens the database in Create
// mode and lets `Schema::init` create or upgrade the tables. The outcome is reported with the
// names it added.
int runInit(const Options &options)
{
    const QString text = connectionString(options);
    const ConnectionString cs = ConnectionString::parse(text);
    makeFolderFor(cs);
    const auto conn = Connection::open(text, Connection::OpenMode::Create);
    QStringList added;
    const Schema::InitOutcome outcome = Schema::init(*conn, &added);
    reportInit(outcome, describe(cs), added);
    return 0;
}

// An empty text or "small" gives the small size, and "large" gives the large one. Any other text
// must be a whole number from 1 to 1,000,000. For example, "5000" gives `DemoSize::scaled(5000)`,
// while "0", "abc", "1,000" and "2000000" all return false and leave `*size` unchanged.
bool parseSize(const QString &text, DemoSize *size)
{
    if (text.isEmpty() || text == QLatin1String("small")) {
        *size = DemoSize::small();
        return true;
    }
    if (text == QLatin1String("large")) {
        *size = DemoSize::large();
        return true;
    }
    bool ok = false;
    const int accounts = text.toInt(&ok);
    if (!ok || accounts <= 0 || accounts > 1000000)
        return false;
    *size = DemoSize::scaled(accounts);
    return true;
}

// Writes a one-line settings file into the current folder unless it is there.
bool writeSettingFile(const QString &folder, const QString &name, const QString &line)
{
    const QString path = QDir(folder).filePath(name);
    // An existing file is left untouched and counts as success, so running `demo` again keeps any
    // edited settings.
    if (QFileInfo::exists(path)) {
        printOut(QStringLiteral("Kept the existing %1.").arg(QDir::toNativeSeparators(path)));
        return true;
    }
    QString error;
    if (!TextFile::writeText(path, {line}, &error)) {
        printErr(error);
        return false;
    }
    printOut(QStringLiteral("Wrote %1 (%2).").arg(QDir::toNativeSeparators(path), line));
    return true;
}

// Runs the `demo` command. It parses the size first, then creates or upgrades the schema. It
// refuses any database that already holds accounts. Otherwise it fills the data, then the
// placement register, then the two settings files, returning 1 at the first failure.
int runDemo(const Options &options)
{
    DemoSize size;
    // A bad `--size` is refused before any folder or database is touched.
    if (!parseSize(options.value("--size"), &size)) {
        printErr(
            QStringLiteral("The size \"%1\" is not small, large or a number of accounts (at most 1,000,000).")
                .arg(options.value("--size")));
        return 1;
    }
    const QString text = connectionString(options);
    const ConnectionString cs = ConnectionString::parse(text);
    makeFolderFor(cs);
    const auto conn = Connection::open(text, Connection::OpenMode::Create);
    const QString where = describe(cs);
    QStringList added;
    const Schema::InitOutcome outcome = Schema::init(*conn, &added);
    // The init outcome is reported only when the schema was created or changed, which keeps a
    // rerun quiet.
    if (outcome != Schema::InitOutcome::AlreadyCurrent)
        reportInit(outcome, where, added);
    // The account count is taken after `Schema::init`, so the table exists even in a brand-new
    // database.
    const qlonglong existing = conn->scalar(QStringLiteral("SELECT count(*) FROM account")).toLongLong();
    if (existing > 0) {
        printErr(QStringLiteral("%1 already holds %2 accounts. Demo data goes into an empty database only; "
                                "choose another data folder or database.")
                     .arg(where)
                     .arg(existing));
        return 1;
    }

    // One date from the clock is passed to both the demo data and the placements, so everything
    // they date is consistent with the day of the run.
    const QDate today = SystemClock().today();
    printOut(QStringLiteral("Filling %1 with demo data (%2 accounts)...").arg(where).arg(size.accounts));
    QElapsedTimer timer;
    timer.start();
    DemoData::fill(*conn, size, today, [](const QString &line) { printOut(QStringLiteral("  ") + line); });
    printOut(
        QStringLiteral("Filled %1 in %2 s.").arg(where).arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1));

    // For SQLite the placement register lives in the database's own folder. For any other provider
    // it goes in the current folder.
    const QString registerPath =
        cs.provider() == Provider::Sqlite
            ? QFileInfo(cs.dataSource()).absoluteDir().filePath(Schema::placementFileName())
            : QDir::current().filePath(Schema::placementFileName());
    // The register is always a separate SQLite file, opened in Create mode whatever the main
    // database's provider is.
    const auto reg =
        Connection::open(ConnectionString::forSqliteFile(registerPath), Connection::OpenMode::Create);
    Schema::initPlacementRegister(*reg);
    // The register is initialised before this count so that its table exists to be counted.
    // Existing placements are never added to.
    const qlonglong placed = reg->scalar(QStringLiteral("SELECT count(*) FROM %1")
                                             .arg(reg->dialect().ident(Schema::placementTable().name)))
                                 .toLongLong();
    if (placed > 0) {
        printOut(QStringLiteral("Kept the placement register %1 (%2 placements).")
                     .arg(QDir::toNativeSeparators(registerPath))
                     .arg(placed));
    } else {
        DemoData::fillPlacements(*reg, kDemoPlacements, today);
        printOut(QStringLiteral("Wrote %1 placements to %2.")
                     .arg(kDemoPlacements)
                     .arg(QDir::toNativeSeparators(registerPath)));
    }

    // The program reads them from its data folder, whatever the current folder is.
    const QString folder = dataFolder(options);
    // `mkpath` also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        printErr(
            QStringLiteral("The data folder %1 could not be made.").arg(QDir::toNativeSeparators(folder)));
        return 1;
    }
    // Because of the short-circuit, when `Settings.ini` cannot be written, `HVDATA.INI` is not
    // attempted.
    if (!writeSettingFile(folder, QStringLiteral("Settings.ini"), QString::fromLatin1(kDemoUser)) ||
        !writeSettingFile(folder, QStringLiteral("HVDATA.INI"), QString::fromLatin1(kHighValueCollector)))
        return 1;
    return 0;
}

} // namespace

QVector<Command> databaseCommands()
{
    Command init{"init",
                 "  init    Create the tables in a new database, or bring an older database\n"
                 "          up to date (nothing is dropped).\n",
                 "",
                 {},
                 false,
                 kRefused,
                 runInit};
    Command demo{"demo",
                 "  demo    Create the database if needed and fill it with demo data; it must\n"
                 "          not hold any accounts yet. Also creates the placement register\n"
                 "          (Register.db) beside an SQLite database, or in the current folder\n"
                 "          for PostgreSQL, and writes Settings.ini and HVDATA.INI into the\n"
                 "          data folder unless they exist.\n",
                 "  --size SIZE         demo only: small (about 200 accounts, the default),\n"
                 "                      large (100,000 accounts) or a number of accounts.\n",
                 {{"--size", true}},
                 false,
                 kRefused,
                 runDemo};
    return {init, demo};
}

} // namespace torvale::admin
