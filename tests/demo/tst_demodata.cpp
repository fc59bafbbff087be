#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/Schema.h"
#include "core/values/Money.h"
#include "demo/DemoData.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace torvale;

namespace {

const QDate kToday(2026, 3, 16);

std::shared_ptr<Connection> demoDatabase(const QTemporaryDir &dir)
{
    auto conn = Connection::open(ConnectionString::forDataFolder(dir.path()), Connection::OpenMode::Create);
    Schema::init(*conn);
    DemoData::fill(*conn, DemoSize::scaled(60), kToday);
    return conn;
}

// Every value of every row, in order.
QByteArray digest(Connection &conn, const QString &sql)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QueryResult r = conn.query(sql);
    for (const QVariantList &row : r.rows) {
        for (const QVariant &v : row)
            hash.addData((v.isNull() ? QStringLiteral("<null>") : v.toString()).toUtf8() + '\x1f');
        hash.addData("\x1e");
    }
    return hash.result().toHex();
}

QStringList distinctValues(Connection &conn, const QString &sql)
{
    QStringList values;
    for (const QVariantList &row : conn.query(sql).rows)
        values << row.at(0).toString();
    values.sort();
    return values;
}

// The indexes of the database as (name, statement) pairs, sorted.
QStringList indexDefinitions(Connection &conn)
{
    return distinctValues(conn, QStringLiteral("SELECT name || ': ' || sql FROM sqlite_master "
                                               "WHERE type = 'index' AND sql IS NOT NULL"));
}
} // namespace

class TestDemoData : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::shared_ptr<Connection> m_conn;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_conn = demoDatabase(m_dir);
    }

    void everyTableHasRows_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("filled");
        // The payment work table is the payment screen's scratch space; the
        // users of a shared server are made with their login roles by
        // torvale-admin user, never by the demo.
        for (const TableDef &t : Schema::tables())
            QTest::newRow(qPrintable(t.name))
                << t.name << (t.name != QLatin1String("APAYTARVIN") && t.name != QLatin1String("Users"));
    }

    void everyTableHasRows()
    {
        QFETCH(QString, table);
        QFETCH(bool, filled);
        const qlonglong rows =
            m_conn->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(m_conn->dialect().ident(table)))
                .toLongLong();
        QCOMPARE(rows > 0, filled);
    }

    // The ledger book of the last four months: a few hundred checks, some
    // processed and some waiting, none from the future, one entered twice.
    void ledgerBookOfRecentMonths()
    {
        const QVariantList recent{kToday.addDays(-125), kToday};
        QVERIFY(
            m_conn
                ->scalar(QStringLiteral("SELECT count(*) FROM greenbook WHERE datereceived BETWEEN ? AND ?"),
                         recent)
                .toInt() >= 300);
        QCOMPARE(
            m_conn->scalar(QStringLiteral("SELECT count(*) FROM greenbook WHERE datereceived > ?"), {kToday})
                .toInt(),
            0);
        for (const char *condition : {"processdate IS NULL", "processdate IS NOT NULL"})
            QVERIFY2(
                m_conn->scalar(QStringLiteral("SELECT count(*) FROM greenbook WHERE datereceived BETWEEN ? "
                                              "AND ? AND %1")
                                   .arg(QLatin1String(condition)),
                               recent)
                        .toInt() > 20,
                condition);
        const QueryResult twice = m_conn->query(
            QStringLiteral("SELECT accountnumber, checkno, datereceived FROM greenbook "
                           "GROUP BY accountnumber, checkno, datereceived HAVING count(*) > 1"));
        QVERIFY(!twice.rows.empty());
        // A recent one, still waiting to be processed.
        const QDate received = twice.rows.front().at(2).toDate();
        QVERIFY(received.daysTo(kToday) >= 2 && received.daysTo(kToday) <= 4);
    }

    void everyCodeOccurs_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("account status") << QStringLiteral("SELECT DISTINCT status FROM account")
                                        << QStringList{"AD", "AEX", "BAN", "OOB", "PIF", "PP"};
        // Exactly the twelve codes a user can pick from the code list.
        QTest::newRow("note code") << QStringLiteral("SELECT DISTINCT code FROM notes")
                                   << QStringList{"Active Account",     "Aging Required", "No Responce",
                                                  "Out of Business",    "Paid in Full",   "Partial Payment",
                                                  "Reassigned Account", "Rebill Account", "Received Payment",
                                                  "Review Account",     "Wrong Rate",     "Wrong Tax"};
    }

    void everyCodeOccurs()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, codes);
        QCOMPARE(distinctValues(*m_conn, sql), codes);
    }

    void everyTimeZoneHasAccounts_data()
    {
        QTest::addColumn<QStringList>("states");
        QTest::newRow("Eastern") << QStringList{"NY", "NJ", "GA", "FL", "MA", "PA",
                                                "OH", "NC", "MI", "KY", "MD"};
        QTest::newRow("Central") << QStringList{"IL", "TX", "TN", "MO", "MN", "LA", "WI"};
        QTest::newRow("Mountain") << QStringList{"CO", "AZ", "UT", "NM", "ID"};
        QTest::newRow("Pacific") << QStringList{"CA", "WA", "OR", "NV"};
        QTest::newRow("Alaska") << QStringList{"AK"};
        QTest::newRow("Hawaii") << QStringList{"HI"};
    }

    void everyTimeZoneHasAccounts()
    {
        QFETCH(QStringList, states);
        QStringList marks;
        QVariantList params;
        for (const QString &s : std::as_const(states)) {
            marks << QStringLiteral("?");
            params << s;
        }
        const QString sql = QStringLiteral("SELECT count(*) FROM account WHERE state IN (%1)")
                                .arg(marks.join(QLatin1Char(',')));
        QVERIFY(m_conn->scalar(sql, params).toLongLong() > 0);
    }

    // A fill stopped part way (here by a failing insert into a table written
    // late) leaves no rows at all, so the database is seen as empty and the
    // fill can run again; a half-filled database never looks complete.
    void stoppedFillLeavesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto conn =
            Connection::open(ConnectionString::forDataFolder(dir.path()), Connection::OpenMode::Create);
        Schema::init(*conn);
        conn->exec(QStringLiteral("CREATE TRIGGER stop_fill BEFORE INSERT ON invoice "
                                  "BEGIN SELECT RAISE(ABORT, 'the fill was stopped'); END"));
        // Large enough that the rows written before the invoices run to
        // more than one commit's worth in a fill that commits as it goes.
        QVERIFY_THROWS_EXCEPTION(DbError, DemoData::fill(*conn, DemoSize::scaled(6000), kToday));
        QCOMPARE(conn->transactionDepth(), 0);
        for (const char *table : {"account", "notes", "collectors", "contacts"})
            QCOMPARE(
                conn->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(), 0);

        // The indexes the fill drops while it writes come back with the rollback.
        QTemporaryDir freshDir;
        QVERIFY(freshDir.isValid());
        const auto fresh =
            Connection::open(ConnectionString::forDataFolder(freshDir.path()), Connection::OpenMode::Create);
        Schema::init(*fresh);
        QCOMPARE(indexDefinitions(*conn), indexDefinitions(*fresh));

        // The fill writes through a journal of its own; the database keeps its write-ahead log.
        auto journalMode = [](Connection &c) { return c.scalar(QStringLiteral("PRAGMA journal_mode")).toString(); };
        QCOMPARE(journalMode(*conn), QStringLiteral("wal"));

        conn->exec(QStringLiteral("DROP TRIGGER stop_fill"));
        DemoData::fill(*conn, DemoSize::scaled(20), kToday);
        QCOMPARE(conn->scalar(QStringLiteral("SELECT count(*) FROM account")).toInt(), 20);
        QVERIFY(conn->scalar(QStringLiteral("SELECT count(*) FROM invoice")).toInt() > 0);
        QCOMPARE(journalMode(*conn), QStringLiteral("wal"));
        QCOMPARE(conn->scalar(QStringLiteral("PRAGMA cache_size")).toLongLong(),
                 fresh->scalar(QStringLiteral("PRAGMA cache_size")).toLongLong());
    }

    // Another program holding the database open keeps the fill in the
    // write-ahead log; it fills all the same and sees the rows.
    void fillsWhileAnotherConnectionReads()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto conn =
            Connection::open(ConnectionString::forDataFolder(dir.path()), Connection::OpenMode::Create);
        Schema::init(*conn);
        auto reader = Connection::open(ConnectionString::forDataFolder(dir.path()));
        QCOMPARE(reader->scalar(QStringLiteral("SELECT count(*) FROM account")).toInt(), 0);
        DemoData::fill(*conn, DemoSize::scaled(20), kToday);
        QCOMPARE(reader->scalar(QStringLiteral("SELECT count(*) FROM account")).toInt(), 20);
        QCOMPARE(conn->scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    }

    // The fill makes the indexes of the tables it writes after their rows:
    // a filled database has every index of a fresh schema, as it was declared.
    void filledDatabaseHasTheSchemasIndexes()
    {
        QTemporaryDir freshDir;
        QVERIFY(freshDir.isValid());
        const auto fresh =
            Connection::open(ConnectionString::forDataFolder(freshDir.path()), Connection::OpenMode::Create);
        Schema::init(*fresh);
        const QStringList expected = indexDefinitions(*fresh);
        QVERIFY(expected.size() > 10);
        QCOMPARE(indexDefinitions(*m_conn), expected);
        // The plans that need them find them.
        const QueryResult plan = m_conn->query(
            QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM invoice WHERE itemserialnumber = 1"));
        QVERIFY(!plan.rows.empty());
        QVERIFY(plan.rows.front().value(3).toString().contains(QLatin1String("invoice_serial")));
    }

    // The lines are written before their payments: a line shown as paid
    // carries the cash date of a payment in full of its waybill, and an
    // adjusted line the code of its adjustment.
    void linesAgreeWithTheirPaymentsAndAdjustments()
    {
        Connection &c = *m_conn;
        QVERIFY(c.scalar(QStringLiteral("SELECT count(*) FROM invoice WHERE pay IS NOT NULL")).toInt() > 0);
        QCOMPARE(
            c.scalar(QStringLiteral("SELECT count(*) FROM invoice i WHERE i.pay IS NOT NULL AND NOT EXISTS "
                                    "(SELECT 1 FROM paid p WHERE p.itemserialnumber = i.itemserialnumber "
                                    "AND p.cashdate = i.pay AND p.customerpaymentamount = i.totalcharge)"))
                .toInt(),
            0);
        QVERIFY(c.scalar(QStringLiteral("SELECT count(*) FROM adjustmenttable")).toInt() > 0);
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM adjustmenttable a JOIN invoice i "
                                         "ON i.itemserialnumber = a.itemserialnumber "
                                         "WHERE i.adjustmentcode IS NOT a.adjustmentcode"))
                     .toInt(),
                 0);
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM invoice i WHERE i.adjustmentcode IS NOT NULL "
                                         "AND NOT EXISTS (SELECT 1 FROM adjustmenttable a "
                                         "WHERE a.itemserialnumber = i.itemserialnumber)"))
                     .toInt(),
                 0);
    }

    void sameSizeAndDayGiveTheSameRows()
    {
        QTemporaryDir other;
        QVERIFY(other.isValid());
        const auto again = demoDatabase(other);
        for (const char *sql : {"SELECT * FROM account ORDER BY account",
                                "SELECT account, note, code, \"date\" FROM notes ORDER BY recid"}) {
            const QString q = QString::fromLatin1(sql);
            QCOMPARE(digest(*again, q), digest(*m_conn, q));
        }
    }

    // The reports read CONTACT1's comtype as the customer's name, current as
    // the amount placed and balx as the balance: each column holds that.
    void contactColumnsHoldWhatTheyMean()
    {
        const QString current = m_conn->dialect().ident(QStringLiteral("current"));
        const QueryResult rows = m_conn->query(
            QStringLiteral("SELECT c.comtype, a.company, c.%1, c.balx, a.balance FROM contact1 c "
                           "JOIN account a ON a.account = c.outid")
                .arg(current));
        QVERIFY(rows.rows.size() > 40);
        int collectedSome = 0;
        for (const QVariantList &row : rows.rows) {
            const QString name = row.at(0).toString();
            QCOMPARE(name, row.at(1).toString());
            const Money placed = Money::fromValue(row.at(2)).value();
            const Money balance = Money::fromValue(row.at(3)).value();
            QCOMPARE(balance, Money::fromValue(row.at(4)).value());
            QVERIFY2(placed >= balance, qPrintable(name));
            if (placed > balance)
                ++collectedSome;
        }
        // Some accounts have paid part of what was placed.
        QVERIFY(collectedSome > 0);
        QCOMPARE(m_conn
                     ->scalar(QStringLiteral("SELECT count(*) FROM contact1 WHERE comtype IN "
                                             "('STD', 'LGL', 'FWD')"))
                     .toInt(),
                 0);
    }

    // Invoices were billed over the last two years, most in the last six
    // months, so every band of the aging has lines; none is dated today or
    // later. The aging's boundary lines are left aside.
    void invoiceDatesSpreadOverTwoYears()
    {
        const QueryResult rows = m_conn->query(
            QStringLiteral("SELECT InvoiceDate FROM invoice WHERE InvoiceNumber NOT BETWEEN ? AND ?"),
            {QString::number(DemoData::boundaryInvoiceNumber(0)),
             QString::number(DemoData::boundaryInvoiceNumber(13))});
        QVERIFY(rows.rows.size() > 100);
        int recent = 0;
        int bands[5] = {};
        for (const QVariantList &row : rows.rows) {
            const QDate day = row.at(0).toDate();
            QVERIFY(day.isValid());
            const qint64 age = day.daysTo(kToday);
            QVERIFY2(age >= 1 && age <= 730, qPrintable(day.toString(Qt::ISODate)));
            if (age <= 182)
                ++recent;
            ++bands[age <= 30 ? 0 : age <= 60 ? 1 : age <= 90 ? 2 : age <= 120 ? 3 : 4];
        }
        QVERIFY2(recent * 2 > int(rows.rows.size()), qPrintable(QString::number(recent)));
        QVERIFY(recent < int(rows.rows.size()));
        for (int band : bands)
            QVERIFY(band > 0);
    }

    // Every collector with accounts brings in money in each of the twelve
    // months up to today's, by checks in the ledger and by the client's
    // payments, and nothing comes in after today.
    void aYearOfCollectionsForEveryCollector()
    {
        const Dialect &d = m_conn->dialect();
        const qlonglong collectors =
            m_conn->scalar(QStringLiteral("SELECT count(DISTINCT upper(collector)) FROM account"))
                .toLongLong();
        QVERIFY(collectors >= 5);
        const QDate first = QDate(kToday.year(), kToday.month(), 1).addMonths(-11);
        const struct
        {
            const char *table;
            const char *day;
            QString account;
        } sources[] = {{"greenbook", "datereceived", d.val(QStringLiteral("g.accountnumber"))},
                       {"paid", "cashdate", QStringLiteral("g.account")}};
        for (const auto &source : sources) {
            const QString day = QStringLiteral("g.") + QLatin1String(source.day);
            const QString sql =
                QStringLiteral("SELECT count(DISTINCT upper(a.collector) || ' ' || %1) FROM %2 g "
                               "JOIN account a ON a.account = %3 WHERE %4 >= ? AND %4 <= ?")
                    .arg(d.monthOf(day), QLatin1String(source.table), source.account, day);
            QCOMPARE(m_conn->scalar(sql, {first, kToday}).toLongLong(), collectors * 12);
            QCOMPARE(m_conn
                         ->scalar(QStringLiteral("SELECT count(*) FROM %1 g WHERE %2 > ?")
                                      .arg(QLatin1String(source.table), day),
                                  {kToday})
                         .toLongLong(),
                     0);
        }
    }

    void paymentsOfBilledWaybillsBelongToTheirAccount()
    {
        const auto count = [this](const char *sql) {
            return m_conn->scalar(QString::fromLatin1(sql)).toLongLong();
        };
        // Both kinds must be there, or the check below proves nothing.
        QVERIFY(count("SELECT count(*) FROM paid WHERE itemserialnumber IN (SELECT itemserialnumber FROM "
                      "invoice)") > 0);
        QVERIFY(count("SELECT count(*) FROM paid WHERE itemserialnumber NOT IN (SELECT itemserialnumber FROM "
                      "invoice)") > 0);
        QCOMPARE(
            count("SELECT count(*) FROM paid p JOIN invoice i ON i.itemserialnumber = p.itemserialnumber "
                  "WHERE i.account <> p.account"),
            0);
    }
};

QTEST_GUILESS_MAIN(TestDemoData)
#include "tst_demodata.moc"
