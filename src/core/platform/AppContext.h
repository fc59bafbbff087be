#pragma once

#include "core/db/Credential.h"
#include "core/db/Users.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace torvale {

class Clock;
class Connection;
class DesktopServices;
class HelpDesk;

// What every window of the program is handed: the desktop services, the
// clock, the user guide, where the data lives, and the program-wide shared
// connection.
// Windows never reach these through globals, so tests hand in fakes.
class AppContext
{
public:
    AppContext(DesktopServices &services, Clock &clock, const QString &dataFolder,
               const QString &connectionString = QString());

    DesktopServices &services() const { return m_services; }
    const Clock &clock() const { return m_clock; }
    // The user guide; none until the program (or a test) hands one in.
    HelpDesk *help() const { return m_help; }
    void setHelp(HelpDesk *help) { m_help = help; }

    // The folder holding the embedded database and the program's settings file.
    const QString &dataFolder() const { return m_dataFolder; }
    // The program's settings file (an INI file in the data folder).
    QString settingsFile() const;
    // The connection string of the one database: the one given at start-up,
    // or the embedded database of the data folder.
    QString connectionString() const;

    // The shared connection: opened once, used by the account screen and the
    // windows that say so. Throws DbError when it cannot be opened.
    std::shared_ptr<Connection> sharedConnection();
    // Opens a fresh connection with the same string and puts it in place of
    // the shared one. Record sets opened on the old one keep it.
    std::shared_ptr<Connection> replaceSharedConnection();
    // A connection of a window's own.
    std::shared_ptr<Connection> openConnection() const;
    // A connection to the database `connectionString` names: with the
    // user name and password typed at sign-on when it is the program's own
    // database, never with them for another one.
    std::shared_ptr<Connection> openConnection(const QString &connectionString) const;

    // The user name and password typed at sign-on, kept in memory for every
    // connection the program opens to its database (empty when libpq needed
    // none: ~/.pgpass, a service file, Kerberos, peer, or SQLite).
    const Credential &credential() const { return m_credential; }
    void setCredential(const Credential &credential) { m_credential = credential; }

    // On a shared server: the Users row of the role the program signed on
    // as, from which the user name comes (window caption, notes, recalls,
    // the ledger's initials); none on SQLite, where Settings.ini names the user.
    const std::optional<Users::User> &signedOnUser() const { return m_signedOnUser; }
    void setSignedOnUser(const std::optional<Users::User> &user) { m_signedOnUser = user; }
    void closeSharedConnection();
    bool hasSharedConnection() const { return m_shared != nullptr; }

    // The jobs the signed-on user holds on the server ("collector", ...),
    // once asked; std::nullopt before and on a database that has no jobs
    // (SQLite), where every command stays open.
    const std::optional<QStringList> &jobs() const { return m_jobs; }
    bool jobsKnown() const { return m_jobsKnown; }
    void setJobs(const std::optional<QStringList> &jobs)
    {
        m_jobs = jobs;
        m_jobsKnown = true;
    }

private:
    DesktopServices &m_services;
    Clock &m_clock;
    HelpDesk *m_help = nullptr;
    QString m_dataFolder;
    QString m_connectionString;
    std::shared_ptr<Connection> m_shared;
    Credential m_credential;
    std::optional<Users::User> m_signedOnUser;
    std::optional<QStringList> m_jobs;
    bool m_jobsKnown = false;
};

} // namespace torvale
