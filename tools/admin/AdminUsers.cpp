// user: the people who sign on to a shared PostgreSQL server. Each one is a
// login role of their own, a member of the group role of their job, with a
// row in the table Users (collector ID, full name, disabled).

#include "AdminTool.h"

#include "core/db/DbError.h"
#include "core/db/Roles.h"
#include "core/db/Users.h"

#include <QFile>

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace torvale::admin {

namespace {

// Reads one line from the terminal with its echo off; none when stdin is no
// terminal or the line cannot be read.
std::optional<QString> readHidden(const QString &prompt)
{
    // Returns before printing the prompt, so piped input neither sees a prompt nor has the
    // terminal settings touched.
    if (!::isatty(STDIN_FILENO))
        return std::nullopt;
    // The prompt goes to stderr, which keeps stdout for the command's results.
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    // The current settings are kept for restoring afterwards; clearing ECHO hides the typed
    // characters, while ECHONL still echoes the final newline so the cursor moves on.
    termios before{};
    ::tcgetattr(STDIN_FILENO, &before);
    termios hidden = before;
    hidden.c_lflag &= ~tcflag_t(ECHO);
    hidden.c_lflag |= ECHONL;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    std::string line;
    int c = 0;
    // Reads one byte at a time up to a newline or end of input; the newline itself is not kept.
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line.push_back(char(c));
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    // An empty line ended with Enter returns an empty string, while end of input with nothing read
    // returns nullopt; text read before end of input is still returned.
    const bool ended = c == '\n';
    QString text = QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
    // Overwrites the raw bytes once they are converted, so the typed password does not stay in
    // that buffer.
    std::fill(line.begin(), line.end(), '\0');
    if (!ended && text.isEmpty())
        return std::nullopt;
    return text;
}

// The new user's password: the first line of --password-file, or typed
// twice on the terminal. Empty after printing why there is none.
QString newPassword(const Options &options, const QString &login)
{
    // A given --password-file takes precedence over the terminal; an unreadable file or an empty
    // first line yields an empty string after an error is printed.
    const QString file = options.value("--password-file");
    if (!file.isEmpty()) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            printErr(QStringLiteral("The password file %1 cannot be read: %2").arg(file, f.errorString()));
            return QString();
        }
        QByteArray bytes = f.readLine();
        // Strips every trailing CR and LF, so a first line ending in "\r\n" leaves just the
        // password.
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        QString password = QString::fromUtf8(bytes);
        // Zeroes the raw bytes once the QString holds the password.
        bytes.fill('\0');
        if (password.isEmpty())
            printErr(QStringLiteral("The password file %1 holds no password on its first line.").arg(file));
        return password;
    }
    // Checked here as well as in readHidden, so a missing terminal gets its own message that names
    // --password-file.
    if (!::isatty(STDIN_FILENO)) {
        printErr(QStringLiteral("No terminal to type the password on: give it with --password-file FILE."));
        return QString();
    }
    const std::optional<QString> first = readHidden(QStringLiteral("Password for %1: ").arg(login));
    // An empty first entry counts as no password; the second entry must match it exactly.
    if (!first || first->isEmpty()) {
        printErr(QStringLiteral("No password was typed; the user was not added."));
        return QString();
    }
    const std::optional<QString> second = readHidden(QStringLiteral("Type it again: "));
    if (!second || *second != *first) {
        printErr(QStringLiteral("The two passwords differ; the user was not added."));
        return QString();
    }
    return *first;
}

// A string literal for a statement (the hashed password: no quotes in it,
// but quoted as any literal would be).
QString literal(const QString &text)
{
    // Doubles each single quote, the SQL escape, then wraps the whole: it's becomes 'it''s'.
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool roleExists(Connection &connection, const QString &role)
{
    // The role name is bound as a parameter, and a role name matches at most one row, so the count
    // is 0 or 1.
    return connection.scalar(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = ?"), {role})
               .toLongLong() > 0;
}

// Opens the database of the options for the user commands: PostgreSQL only.
std::shared_ptr<Connection> openForUsers(const Options &options, QString *where)
{
    // The provider is checked before anything is opened, so an SQLite setup is refused without
    // touching its file; main prints the DbError and exits with kRefused.
    const ConnectionString cs = ConnectionString::parse(connectionString(options));
    if (cs.provider() != Provider::Postgres)
        throw DbError(QStringLiteral("The user commands work on a shared PostgreSQL server. On one PC with "
                                     "SQLite there is no sign-on: the user name is the first line of "
                                     "Settings.ini in the data folder."),
                      DbError::InvalidOperation);
    // Opens in the default Existing mode, so no folder is created, and any schema change is
    // reported as for the other commands.
    return openAndInit(options, where);
}

bool checkLogin(const QString &login)
{
    if (Users::isValidLogin(login))
        return true;
    printErr(QStringLiteral("\"%1\" will not do as a user name: use 1 to 63 lower-case letters, digits, "
                            "\"_\", \".\" or \"-\", starting with a letter.")
                 .arg(login));
    return false;
}

bool checkJob(const QString &job)
{
    // The job must be one of Roles::jobs() exactly; the error lists them all.
    if (Roles::jobs().contains(job))
        return true;
    printErr(QStringLiteral("The role \"%1\" is not one of %2.")
                 .arg(job, Roles::jobs().join(QStringLiteral(", "))));
    return false;
}

// Makes `login` a member of the group role of `job` and of no other of the program's.
void setJob(Connection &connection, const QString &login, const QString &job)
{
    // A missing target group throws NotFound before any membership is changed.
    const QString group = Roles::groupRole(job);
    if (!roleExists(connection, group))
        throw DbError(
            QStringLiteral("The group role %1 does not exist: run torvale-admin init first.").arg(group),
            DbError::NotFound);
    // Revokes each other job's group that exists, leaving the login in just one of the program's
    // groups; groups that do not exist are skipped so no statement names a missing role.
    for (const QString &other : Roles::jobs()) {
        const QString otherGroup = Roles::groupRole(other);
        if (other != job && roleExists(connection, otherGroup))
            connection.exec(QStringLiteral("REVOKE %1 FROM %2").arg(quoteName(otherGroup), quoteName(login)));
    }
    // Role names go through quoteName because identifiers cannot be bound as parameters the way
    // roleExists binds values.
    connection.exec(QStringLiteral("GRANT %1 TO %2").arg(quoteName(group), quoteName(login)));
}

int runAdd(const Options &options)
{
    // arguments keeps the subcommand word at index 0, so "user add NAME" makes two.
    if (options.arguments.size() != 2) {
        printErr(QStringLiteral("Usage: torvale-admin user add NAME --role ROLE [--collector ID] "
                                "[--name \"Full Name\"] [--password-file FILE]"));
        return kUsageError;
    }
    const QString login = options.arguments.at(1);
    const QString job = options.value("--role");
    // Trimmed before its length check, so " AB " counts as 2 characters.
    const QString collector = options.value("--collector").trimmed();
    if (!checkLogin(login))
        return kUsageError;
    if (job.isEmpty()) {
        printErr(QStringLiteral("Give the user's job with --role (%1).")
                     .arg(Roles::jobs().join(QStringLiteral(", "))));
        return kUsageError;
    }
    if (!checkJob(job))
        return kUsageError;
    // More than 3 characters is a usage error: "ABCD" is refused with its count of 4.
    if (collector.size() > 3) {
        printErr(QStringLiteral("A collector ID has at most 3 characters; \"%1\" has %2.")
                     .arg(collector)
                     .arg(collector.size()));
        return kUsageError;
    }
    QString where;
    // Options are checked before the connection opens, and the connection opens before the
    // password is asked for, so a bad option or an unreachable server fails before anyone types.
    const auto connection = openForUsers(options, &where);
    QString password = newPassword(options, login);
    if (password.isEmpty())
        return kRefused;
    // The server gets the password hashed, never in the clear.
    const QString hashed = connection->encryptedPassword(login, password);
    // Once the hash is made, the cleartext is overwritten in place and then cleared.
    password.fill(QLatin1Char(' '));
    password.clear();

    // The role, its membership and the Users row change in one transaction; if any step throws,
    // commit is never reached.
    Transaction transaction(*connection);
    // An existing role is altered rather than created, so add also resets the password and job of
    // a known user, and its LOGIN lets a disabled role sign on again.
    const bool existed = roleExists(*connection, login);
    connection->exec(QStringLiteral("%1 ROLE %2 LOGIN PASSWORD %3")
                         .arg(existed ? QStringLiteral("ALTER") : QStringLiteral("CREATE"), quoteName(login),
                              literal(hashed)));
    setJob(*connection, login, job);
    // The full name is trimmed like the collector ID; the row is saved with disabled set to false.
    Users::save(*connection, Users::User{login, collector, options.value("--name").trimmed(), false, {}});
    transaction.commit();
    printOut(QStringLiteral("%1 the user %2 (%3) in %4.")
                 .arg(existed ? QStringLiteral("Updated") : QStringLiteral("Added"), login, job, where));
    return 0;
}

int runList(const Options &options)
{
    // Only the word "list" itself is allowed; any further word is a usage error.
    if (options.arguments.size() != 1) {
        printErr(QStringLiteral("Usage: torvale-admin user list"));
        return kUsageError;
    }
    QString where;
    const auto connection = openForUsers(options, &where);
    const std::vector<Users::User> users = Users::list(*connection);
    if (users.empty()) {
        printOut(QStringLiteral("No users in %1.").arg(where));
        return 0;
    }
    // A negative field width left-aligns each value padded to that width; a longer value is not
    // cut and pushes later columns right, and trimmed drops the padding at the end.
    auto row = [](const QString &login, const QString &collector, const QString &name, const QString &roles,
                  const QString &disabled) {
        return QStringLiteral("%1  %2  %3  %4  %5")
            .arg(login, -20)
            .arg(collector, -9)
            .arg(name, -30)
            .arg(roles, -24)
            .arg(disabled)
            .trimmed();
    };
    printOut(row(QStringLiteral("Login"), QStringLiteral("Collector"), QStringLiteral("Name"),
                 QStringLiteral("Roles"), QStringLiteral("Disabled")));
    for (const Users::User &u : users)
        printOut(row(u.login, u.collectorId, u.fullName, u.jobs.join(QLatin1Char(',')),
                     u.disabled ? QStringLiteral("yes") : QStringLiteral("no")));
    return 0;
}

int runRole(const Options &options)
{
    // Three words: "role", the login and the job.
    if (options.arguments.size() != 3) {
        printErr(QStringLiteral("Usage: torvale-admin user role NAME ROLE"));
        return kUsageError;
    }
    const QString login = options.arguments.at(1);
    const QString job = options.arguments.at(2);
    if (!checkLogin(login) || !checkJob(job))
        return kUsageError;
    QString where;
    const auto connection = openForUsers(options, &where);
    // Only the server's roles count here, so a role without a Users row can still be moved.
    if (!roleExists(*connection, login)) {
        printErr(QStringLiteral("There is no user %1 on the server; add it with torvale-admin user add.")
                     .arg(login));
        return kRefused;
    }
    Transaction transaction(*connection);
    setJob(*connection, login, job);
    transaction.commit();
    printOut(QStringLiteral("The user %1 is now a %2.").arg(login, job));
    return 0;
}

int runDisable(const Options &options)
{
    if (options.arguments.size() != 2) {
        printErr(QStringLiteral("Usage: torvale-admin user disable NAME"));
        return kUsageError;
    }
    const QString login = options.arguments.at(1);
    if (!checkLogin(login))
        return kUsageError;
    QString where;
    const auto connection = openForUsers(options, &where);
    if (!roleExists(*connection, login)) {
        printErr(QStringLiteral("There is no user %1 on the server.").arg(login));
        return kRefused;
    }
    Transaction transaction(*connection);
    // NOLOGIN stops sign-on at the server; the role and its memberships stay.
    connection->exec(QStringLiteral("ALTER ROLE %1 NOLOGIN").arg(quoteName(login)));
    // When Users::disable returns false, a row is saved first and disable runs once more.
    if (!Users::disable(*connection, login)) {
        // A role made outside torvale-admin gets its row, disabled.
        Users::save(*connection, Users::User{login, QString(), QString(), false, {}});
        Users::disable(*connection, login);
    }
    transaction.commit();
    printOut(QStringLiteral("The user %1 is disabled: it can no longer sign on.").arg(login));
    return 0;
}

int runUser(const Options &options)
{
    // value(0) gives an empty string when there are no words, which falls through to the usage
    // error.
    const QString what = options.arguments.value(0);
    if (what == QLatin1String("add"))
        return runAdd(options);
    if (what == QLatin1String("list"))
        return runList(options);
    if (what == QLatin1String("role"))
        return runRole(options);
    if (what == QLatin1String("disable"))
        return runDisable(options);
    printErr(QStringLiteral("Usage: torvale-admin user add|list|role|disable ... See torvale-admin --help."));
    return kUsageError;
}

} // namespace

QVector<Command> userCommands()
{
    // takesArguments is true so main passes the subcommand words through; user mistakes exit with
    // kUsageError.
    Command user{
        "user",
        "  user add NAME --role ROLE [--collector ID] [--name \"Full Name\"] [--password-file FILE]\n"
        "          PostgreSQL: add a person who signs on as the login role NAME, a\n"
        "          member of the group role of ROLE (collector, supervisor,\n"
        "          bookkeeper or administrator), with a row in Users. The password\n"
        "          is typed twice on the terminal, or read from the first line of\n"
        "          FILE; the server gets it hashed.\n"
        "  user list\n"
        "          The users: login, collector ID, name, roles, disabled.\n"
        "  user role NAME ROLE\n"
        "          Move the user to the job ROLE.\n"
        "  user disable NAME\n"
        "          The user can no longer sign on (NOLOGIN; Disabled in Users).\n",
        "  --role ROLE         user add only: collector, supervisor, bookkeeper or\n"
        "                      administrator.\n"
        "  --collector ID      user add only: the collector ID (up to 3 characters).\n"
        "  --name TEXT         user add only: the full name that signs the user's work.\n"
        "  --password-file FILE\n"
        "                      user add only: read the password from FILE's first line.\n",
        {{"--role", true}, {"--collector", true}, {"--name", true}, {"--password-file", true}},
        true,
        kUsageError,
        runUser};
    return {user};
}

} // namespace torvale::admin
