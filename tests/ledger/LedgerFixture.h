#pragma once

// A small ledger book on a fresh database of either engine, with the fakes a
// window needs.

#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/db/Connection.h"
#include "core/values/Money.h"
#include "support/FakeDesktopServices.h"
#include "support/TestDatabase.h"

#include <QDate>

#include <memory>

namespace torvale {

// Adds one entry; an amount in cents, -1 for none.
inline void addEntry(Connection &c, const QDate &received, const QString &account, const QString &name,
                     const QString &checkNo, qint64 cents, const QVariant &initial,
                     const QVariant &processDate = QVariant())
{
    c.exec(QStringLiteral(
               "INSERT INTO greenbook (datereceived, accountnumber, accountname, checkno, checkamount, "
               "linitial, processdate) VALUES (?, ?, ?, ?, ?, ?, ?)"),
           {received, account, name, checkNo, cents < 0 ? QVariant() : Money::fromCents(cents).toVariant(),
            initial, processDate});
}

// Seven entries over three days in December 2026:
//   12/01  1000001 Bravo Cargo      check 5001  100.10  BK
//   12/01  1000002 Alpha Air        check 5002   75.00  LM
//   12/02  1000003 Delta Freight    check 5001  100.10  PR   (the same number another day)
//   12/02  1000004 Charlie Lines    check 7007   12.34  BK   (entered twice)
//   12/02  1000004 Charlie Lines    check 7007   12.34  BK
//   12/03  1000005 Echo Express     check 9009 1500.00  LM   processed 12/04/26
//   12/04  1000001 Bravo Cargo      check 5003  250.00  (no initial)
inline void fillLedger(Connection &c)
{
    addEntry(c, QDate(2026, 12, 1), QStringLiteral("1000001"), QStringLiteral("Bravo Cargo"),
             QStringLiteral("5001"), 10010, QStringLiteral("BK"));
    addEntry(c, QDate(2026, 12, 1), QStringLiteral("1000002"), QStringLiteral("Alpha Air"),
             QStringLiteral("5002"), 7500, QStringLiteral("LM"));
    addEntry(c, QDate(2026, 12, 2), QStringLiteral("1000003"), QStringLiteral("Delta Freight"),
             QStringLiteral("5001"), 10010, QStringLiteral("PR"));
    for (int i = 0; i < 2; ++i)
        addEntry(c, QDate(2026, 12, 2), QStringLiteral("1000004"), QStringLiteral("Charlie Lines"),
                 QStringLiteral("7007"), 1234, QStringLiteral("BK"));
    addEntry(c, QDate(2026, 12, 3), QStringLiteral("1000005"), QStringLiteral("Echo Express"),
             QStringLiteral("9009"), 150000, QStringLiteral("LM"), QStringLiteral("12/04/26"));
    addEntry(c, QDate(2026, 12, 4), QStringLiteral("1000001"), QStringLiteral("Bravo Cargo"),
             QStringLiteral("5003"), 25000, QVariant());
}

// The database, the fakes and a context for windows. The clock shows
// 12/15/2026 9:00.
class LedgerFixture
{
public:
    explicit LedgerFixture(const QString &backend, bool withEntries = true)
        : clock(QDateTime(QDate(2026, 12, 15), QTime(9, 0))), m_db(backend)
    {
        if (!m_db.isValid())
            return;
        if (withEntries)
            fillLedger(*m_db.open());
        context = std::make_unique<AppContext>(services, clock, m_db.folder(), m_db.connectionString());
    }

    bool isValid() const { return m_db.isValid(); }
    QString error() const { return m_db.error(); }
    std::shared_ptr<Connection> open() const { return m_db.open(); }
    QString folder() const { return m_db.folder(); }
    int count(const QString &where = QString(), const QVariantList &params = {}) const
    {
        return open()
            ->scalar(QStringLiteral("SELECT count(*) FROM greenbook") +
                         (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                     params)
            .toInt();
    }

    FakeDesktopServices services;
    FakeClock clock;
    std::unique_ptr<AppContext> context;

private:
    TestDatabase m_db;
};

} // namespace torvale

// In a test function of a program with backend rows: a fixture `f` on the
// row's backend, or a skip when that backend is not available.
#define TORVALE_LEDGER_FIXTURE(withEntries)                                                                  \
    QFETCH_GLOBAL(QString, backend);                                                                         \
    {                                                                                                        \
        QString why_;                                                                                        \
        if (!::torvale::TestDatabase::available(backend, &why_))                                             \
            QSKIP(qPrintable(why_));                                                                         \
    }                                                                                                        \
    ::torvale::LedgerFixture f(backend, withEntries);                                                        \
    QVERIFY2(f.isValid(), qPrintable(f.error()))
