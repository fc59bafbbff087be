#pragma once

// A small account database, the fakes and a current folder of their own for
// the account screen's tests.

#include "accounts/AccountScreen.h"
#include "accounts/ProgramHelp.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/db/Connection.h"
#include "core/db/Users.h"
#include "support/FakeDesktopServices.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace torvale {

// Five accounts, numbered 10 to 50, in that order.
//   10  "Cash Restricted", a phone and a fax, in all four risk tables (one cell missing)
//   20  a blank watch status, only in RiskTenThous
//   30  no watch status, two rows in RiskHundredThous
//   40, 50  nothing else
inline void fillAccounts(Connection &c)
{
    const QStringList companies{QStringLiteral("Alpha Air Freight"), QStringLiteral("Bravo Cargo"),
                                QStringLiteral("Charlie Logistics"), QStringLiteral("Delta Forwarding"),
                                QStringLiteral("Echo Express")};
    const QVariantList watch{QStringLiteral("Cash Restricted"), QStringLiteral(" "), QVariant(),
                             QStringLiteral(" "), QStringLiteral(" ")};
    for (int i = 0; i < 5; ++i) {
        // Every value goes in with the row: an update would move the row to the
        // end of PostgreSQL's table order, which the account list follows.
        c.exec(QStringLiteral(
                   "INSERT INTO account (account, company, address1, city, state, zip, balance, start, "
                   "watchstatus, collector, com, phone, fax) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {(i + 1) * 10, companies.at(i), QStringLiteral("%1 Runway Road").arg(i + 1),
                QStringLiteral("Houston"), QStringLiteral("TX"), QStringLiteral("7700%1").arg(i),
                1000.5 * (i + 1), QDate(2024, 1, i + 1), watch.at(i), QStringLiteral("TRV"),
                QStringLiteral("Cargo"), i == 0 ? QVariant(QStringLiteral("(713) 555-0100")) : QVariant(),
                i == 0 ? QVariant(QStringLiteral("(713) 555-0199")) : QVariant()});
    }
    const QString risk =
        QStringLiteral("INSERT INTO %1 (accountnumber, totalbalance, %2, %3, %4, %5, %6, %7) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    const Dialect &d = c.dialect();
    auto insertRisk = [&](const char *table, const QVariantList &values) {
        c.exec(risk.arg(QString::fromLatin1(table), d.ident(QStringLiteral("0-30")),
                        d.ident(QStringLiteral("31-60")), d.ident(QStringLiteral("61-90")),
                        d.ident(QStringLiteral("91-120")), d.ident(QStringLiteral("120+")),
                        d.ident(QStringLiteral("91+Percent"))),
               values);
    };
    insertRisk("RiskHundredThous", {10, 150000.0, 50000.0, 40000.0, 30000.0, 20000.0, 10000.0, 20.0});
    insertRisk("RiskFiftyThous", {10, 60000.0, 60000.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    insertRisk("RiskTenThous", {10, 12000.0, QVariant(), 2000.0, 0.0, 0.0, 0.0, 0.0});
    insertRisk("RiskOneThous", {10, 1500.0, 500.0, 500.0, 500.0, 0.0, 0.0, 0.0});
    insertRisk("RiskTenThous", {20, 15000.0, 1000.0, 2000.0, 3000.0, 4000.0, 5000.0, 60.0});
    insertRisk("RiskHundredThous", {30, 111111.0, 1.0, 2.0, 3.0, 4.0, 5.0, 12.34});
    insertRisk("RiskHundredThous", {30, 222222.0, 9.0, 9.0, 9.0, 9.0, 9.0, 99.0});
}

// The database, the fakes and a current folder; the screen on top of them.
// The backend is "sqlite" or "postgresql" (see TestDatabase::addBackendRows).
class AccountFixture
{
public:
    explicit AccountFixture(const QString &backend, bool withAccounts = true)
        : m_previousFolder(QDir::currentPath()), m_db(backend)
    {
        QDir::setCurrent(m_folder.path());
        if (m_db.isValid() && withAccounts)
            fillAccounts(*m_db.open());
        // On a shared server the role the tests sign on as is a user of the
        // program (with no full name: its login names it).
        if (m_db.isValid() && backend == QLatin1String("postgresql")) {
            const auto c = m_db.open();
            Users::save(*c, Users::User{Users::sessionLogin(*c), QString(), QString(), false, {}});
        }
        m_context = std::make_unique<AppContext>(services, clock, m_folder.path(), m_db.connectionString());
        // As at start-up: the Help menu and F1 in every window.
        help = std::make_unique<ProgramHelp>(*m_context);
    }
    ~AccountFixture()
    {
        screen.reset();
        help.reset();
        QDir::setCurrent(m_previousFolder);
    }

    bool isValid() const { return m_db.isValid() && m_folder.isValid(); }
    QString error() const { return m_db.error(); }
    QString folder() const { return m_folder.path(); }
    AppContext &context() { return *m_context; }
    std::shared_ptr<Connection> open() const { return m_db.open(); }

    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(QDir(m_folder.path()).filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    // Builds, loads and shows the account screen; false when the load failed.
    bool loadScreen()
    {
        screen = std::make_unique<AccountScreen>(*m_context);
        screen->setPageSetupRunner([this](QWidget *) { ++pageSetups; });
        if (!screen->load())
            return false;
        screen->show();
        return true;
    }

    FakeDesktopServices services;
    FakeClock clock;
    std::unique_ptr<AccountScreen> screen;
    std::unique_ptr<ProgramHelp> help;
    int pageSetups = 0;

private:
    QString m_previousFolder;
    QTemporaryDir m_folder;
    TestDatabase m_db;
    std::unique_ptr<AppContext> m_context;
};

} // namespace torvale

// In a test function of a program with backend rows: declares `backend`, the
// row's backend, and skips the test when that backend is not available.
#define TORVALE_BACKEND()                                                                                    \
    QFETCH_GLOBAL(QString, backend);                                                                         \
    do {                                                                                                     \
        QString why_;                                                                                        \
        if (!::torvale::TestDatabase::available(backend, &why_))                                             \
            QSKIP(qPrintable(why_));                                                                         \
    } while (false)
