#include "demo/DemoData.h"

#include "core/platform/FailureLog.h"
#include "core/values/Money.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/values/NoteCodes.h"
#include "core/db/Schema.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace torvale {

namespace {

constexpr std::uint32_t kSeed = 20261215;
constexpr std::uint32_t kPlacementSeed = 20261216;
constexpr int kRowsPerStatement = 100;
constexpr int kRowsPerCopy = 5000;

// ------------------------------------------------------------ randomness ---

// Integer arithmetic on mt19937 output only, so the rows do not depend on how
// a standard library implements its distributions.
class Rng
{
public:
    explicit Rng(std::uint32_t seed) : m_gen(seed) {}

    // A whole number from lo to hi, both included.
    int between(int lo, int hi)
    {
        if (hi <= lo)
            return lo;
        return lo + int(m_gen() % std::uint32_t(hi - lo + 1));
    }
    qint64 between64(qint64 lo, qint64 hi)
    {
        if (hi <= lo)
            return lo;
        const std::uint64_t r = (std::uint64_t(m_gen()) << 32) | m_gen();
        return lo + qint64(r % std::uint64_t(hi - lo + 1));
    }
    bool chance(int percent) { return between(0, 99) < percent; }
    template <typename T, std::size_t N> const T &pick(const T (&items)[N]) { return items[m_gen() % N]; }
    // An index into weights, drawn in proportion to them.
    template <std::size_t N> int weighted(const int (&weights)[N])
    {
        int total = 0;
        for (int w : weights)
            total += w;
        int r = between(0, total - 1);
        for (std::size_t i = 0; i < N; ++i) {
            if (r < weights[i])
                return int(i);
            r -= weights[i];
        }
        return int(N) - 1;
    }

private:
    std::mt19937 m_gen;
};

// ------------------------------------------------------------ word lists ---

enum Zone { Eastern, Central, Mountain, Pacific, Alaska, Hawaii, ZoneCount };

struct Place
{
    const char *city;
    const char *state;
    const char *zip3;
    const char *area;
    const char *airport;
    Zone zone;
};

const Place kPlaces[] = {
    {"New York", "NY", "100", "212", "JFK", Eastern},
    {"Jamaica", "NY", "114", "718", "JFK", Eastern},
    {"Newark", "NJ", "071", "973", "EWR", Eastern},
    {"Elizabeth", "NJ", "072", "908", "EWR", Eastern},
    {"Atlanta", "GA", "303", "404", "ATL", Eastern},
    {"Miami", "FL", "331", "305", "MIA", Eastern},
    {"Doral", "FL", "331", "305", "MIA", Eastern},
    {"Orlando", "FL", "328", "407", "MCO", Eastern},
    {"Boston", "MA", "021", "617", "BOS", Eastern},
    {"Philadelphia", "PA", "191", "215", "PHL", Eastern},
    {"Columbus", "OH", "432", "614", "CMH", Eastern},
    {"Charlotte", "NC", "282", "704", "CLT", Eastern},
    {"Detroit", "MI", "482", "313", "DTW", Eastern},
    {"Louisville", "KY", "402", "502", "SDF", Eastern},
    {"Baltimore", "MD", "212", "410", "BWI", Eastern},
    {"Chicago", "IL", "606", "312", "ORD", Central},
    {"Elk Grove Village", "IL", "600", "847", "ORD", Central},
    {"Dallas", "TX", "752", "214", "DFW", Central},
    {"Houston", "TX", "770", "713", "IAH", Central},
    {"Memphis", "TN", "381", "901", "MEM", Central},
    {"St. Louis", "MO", "631", "314", "STL", Central},
    {"Kansas City", "MO", "641", "816", "MCI", Central},
    {"Minneapolis", "MN", "554", "612", "MSP", Central},
    {"New Orleans", "LA", "701", "504", "MSY", Central},
    {"Milwaukee", "WI", "532", "414", "MKE", Central},
    {"Denver", "CO", "802", "303", "DEN", Mountain},
    {"Phoenix", "AZ", "850", "602", "PHX", Mountain},
    {"Salt Lake City", "UT", "841", "801", "SLC", Mountain},
    {"Albuquerque", "NM", "871", "505", "ABQ", Mountain},
    {"Boise", "ID", "837", "208", "BOI", Mountain},
    {"Los Angeles", "CA", "900", "310", "LAX", Pacific},
    {"Inglewood", "CA", "903", "310", "LAX", Pacific},
    {"San Francisco", "CA", "941", "415", "SFO", Pacific},
    {"Oakland", "CA", "946", "510", "OAK", Pacific},
    {"Ontario", "CA", "917", "909", "ONT", Pacific},
    {"Seattle", "WA", "981", "206", "SEA", Pacific},
    {"Portland", "OR", "972", "503", "PDX", Pacific},
    {"Las Vegas", "NV", "891", "702", "LAS", Pacific},
    {"Anchorage", "AK", "995", "907", "ANC", Alaska},
    {"Fairbanks", "AK", "997", "907", "FAI", Alaska},
    {"Juneau", "AK", "998", "907", "JNU", Alaska},
    {"Honolulu", "HI", "968", "808", "HNL", Hawaii},
    {"Kahului", "HI", "967", "808", "OGG", Hawaii},
    {"Hilo", "HI", "967", "808", "ITO", Hawaii},
};
constexpr int kPlaceCount = int(sizeof(kPlaces) / sizeof(kPlaces[0]));

// How the accounts spread over the zones (the cargo business sits east).
const int kZoneWeights[ZoneCount] = {40, 28, 9, 15, 4, 4};

const char *const kForeignAirports[] = {"FRA", "LHR", "NRT", "ICN", "HKG", "PVG", "DXB", "AMS",
                                        "CDG", "SIN", "GRU", "MEX", "YYZ", "BOG", "SCL", "TLV"};
const char *const kAirlines[] = {"001", "006", "014", "016", "020", "057", "074", "125", "160",
                                 "172", "176", "180", "235", "297", "618", "695", "738", "933"};

const char *const kPlaceWords[] = {
    "Harbor Lane", "Blue Ridge", "Summit",   "Pioneer",   "Cascade", "Northgate", "Redwood",  "Silver Creek",
    "Ironwood",    "Lakeshore",  "Prairie",  "Granite",   "Coastal", "Evergreen", "Falcon",   "Meridian",
    "Keystone",    "Liberty",    "Sterling", "Tidewater", "Canyon",  "Bayside",   "Crescent", "Highland",
    "Atlas",       "Orion",      "Polar",    "Sunbelt",   "Trident", "Westwind"};
const char *const kSurnames[] = {
    "O`Neil",    "D`Angelo",  "O`Hara",    "Kowalski",  "Brennan",  "Castellano", "Delgado",    "Fitzgerald",
    "Halvorsen", "Jablonski", "Lindqvist", "Marchetti", "Nakamura", "Okafor",     "Petrakis",   "Quintero",
    "Rasmussen", "Sorensen",  "Takahashi", "Vasquez",   "Whitcomb", "Yilmaz",     "McAllister", "Beaumont"};
const char *const kTrades[] = {"Freight",     "Logistics",    "Air Cargo", "Forwarding",
                               "Express",     "Shipping",     "Transport", "Cargo Services",
                               "Air Freight", "Distribution", "Imports",   "Exports",
                               "Trading",     "Produce",      "Seafood",   "Floral"};
const char *const kLegalForms[] = {"Inc", "LLC", "Co", "Corp", "Inc", "LLC", "Ltd"};

const char *const kFirstNames[] = {"Alicia", "Brian",  "Carmen", "Derek", "Elena",  "Frank",
                                   "Grace",  "Hector", "Irene",  "Jamal", "Karen",  "Luis",
                                   "Monica", "Nathan", "Olivia", "Pedro", "Rachel", "Samuel",
                                   "Tanya",  "Victor", "Wendy",  "Yusuf", "Zoe",    "Gordon"};
const char *const kLastNames[] = {"Alvarez", "Bishop",    "Chen",    "Dawson", "Ellison", "Foster",
                                  "Garner",  "Hughes",    "Ingram",  "Jensen", "Keller",  "Lambert",
                                  "Moreno",  "Nguyen",    "O`Brien", "Patel",  "Reyes",   "Shaw",
                                  "Tran",    "Underwood", "Vance",   "Walsh",  "Young",   "Zimmerman"};
const char *const kStreets[] = {"Airport",    "Cargo",     "Commerce", "Freight", "Harbor",
                                "Industrial", "Lakeside",  "Maple",    "Oak",     "Pine",
                                "Ridge",      "Riverside", "Terminal", "Union",   "Willow",
                                "Central",    "Aviation",  "Gateway",  "Park",    "Mill"};
const char *const kStreetKinds[] = {"Rd", "Blvd", "Ave", "St", "Dr", "Pkwy", "Way", "Ln"};
const char *const kUnits[] = {"Suite", "Bldg", "Unit", "Dock"};
const char *const kMailboxes[] = {"ap", "accounts", "billing", "info", "payables"};

struct Collector
{
    const char *id;
    const char *name;
};
const Collector kCollectors[] = {
    {"DW", "Dana Whitfield"}, {"RKM", "Roberto K. Marquez"}, {"JTS", "Janelle T. Soto"},
    {"AL", "Anton Lisowski"}, {"MBH", "Maribel Hutchins"},   {"TRV", "Tobias R. Vance"},
};
constexpr int kCollectorCount = int(sizeof(kCollectors) / sizeof(kCollectors[0]));
const int kCollectorWeights[kCollectorCount] = {22, 18, 18, 16, 14, 12};

const char *const kPortfolios[] = {"Altavia Domestic 2021", "Altavia Domestic 2022", "Altavia Domestic 2023",
                                   "Altavia Export 2023",   "Altavia Domestic 2024", "Altavia Export 2024",
                                   "Altavia Legal"};
constexpr int kPortfolioCount = int(sizeof(kPortfolios) / sizeof(kPortfolios[0]));

const char *const kStatuses[] = {"AD", "AEX", "BAN", "OOB", "PIF", "PP"};
constexpr int kStatusCount = 6;
const int kStatusWeights[kStatusCount] = {42, 10, 5, 9, 20, 14};
constexpr int kBankrupt = 2;
constexpr int kPaidInFull = 4;

// The note codes of the code list, in its order (see noteCodes()).
enum NoteCode {
    ActiveAccount,
    AgingRequired,
    NoResponce,
    OutOfBusiness,
    PaidInFull,
    PartialPayment,
    ReassignedAccount,
    RebillAccount,
    ReceivedPayment,
    ReviewAccount,
    WrongTax,
    WrongRate,
    NoteCodeCount
};
const int kNoteWeights[NoteCodeCount] = {22, 8, 34, 3, 3, 6, 2, 5, 6, 5, 2, 4};

const char *const kWatchReasons[] = {"Bankruptcy stay", "Client hold", "Disputed in full", "Attorney review",
                                     "Check fraud alert"};
const char *const kDisputes[] = {"delivered late",       "billed twice",       "weight overstated",
                                 "consignee refused it", "rate not as quoted", "shipment arrived damaged"};
const char *const kCallTimes[] = {"9 AM", "10 AM", "11 AM", "1 PM", "2 PM", "3 PM", "4 PM"};
const char *const kCallDays[] = {"tomorrow",    "on Monday", "on Tuesday", "on Wednesday",
                                 "on Thursday", "on Friday", "next week"};
const char *const kAccountNotes[] = {
    "Ships weekly to FRA; AP cuts checks on Thursdays.",
    "Prefers email statements; no calls before 10 AM.",
    "Parent company pays from the Dallas office.",
    "Seasonal shipper (perishables), pays after harvest.",
    "New controller since spring; resend all invoices.",
    "Copies of signed delivery receipts requested before payment.",
};
const char *const kHighValueNotes[] = {
    "High value: CFO approves every payment over $10,000.",
    "High value: client asked for weekly status reports on this account.",
    "High value: guarantor on file; demand letter drafted.",
    "High value: partial payments accepted only with the client`s consent.",
};
const char *const kRecallTasks[] = {
    "Call back AP about the promise", "Follow up on the check in the mail",
    "Send waybill copies and call",   "Confirm the plan installment arrived",
    "Second demand letter due",       "Check the bankruptcy docket",
    "Ask for the remittance advice",  "Call the controller about the dispute",
};
const char *const kActionCodes[] = {"BUP", "ULD", "LSE", "REW"};
const char *const kAdjustmentCodes[] = {"WO", "CR", "RB", "DUP", "SVC"};
const char *const kAdjustmentRemarks[] = {
    "Rate corrected to the contract rate.",
    "Duplicate billing of the same waybill.",
    "Service failure credit approved by client.",
    "Weight re-measured at origin.",
    "Small balance written off.",
};

// ------------------------------------------------------------- formatting ---

QString latin(const char *text)
{
    return QString::fromLatin1(text);
}

QStringList latinList(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *t : texts)
        list << latin(t);
    return list;
}

QString money(qint64 cents)
{
    QString whole = QString::number(cents / 100);
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    const int rest = int(cents % 100);
    return whole + QLatin1Char('.') + QString::number(rest).rightJustified(2, QLatin1Char('0'));
}

QVariant amount(qint64 cents)
{
    return Money::fromCents(cents).toVariant();
}

QVariant orNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QString digits(Rng &rng, int count)
{
    QString s;
    s.reserve(count);
    for (int i = 0; i < count; ++i)
        s.append(QLatin1Char(char('0' + rng.between(0, 9))));
    return s;
}

QString phoneIn(Rng &rng, const char *area)
{
    return QStringLiteral("(%1) %2-%3").arg(latin(area)).arg(rng.between(201, 989)).arg(digits(rng, 4));
}

QString personName(Rng &rng)
{
    const QString first = latin(rng.pick(kFirstNames));
    return first + QLatin1Char(' ') + latin(rng.pick(kLastNames));
}

QString companyName(Rng &rng)
{
    const QString trade = latin(rng.pick(kTrades));
    const QString form = latin(rng.pick(kLegalForms));
    switch (rng.between(0, 2)) {
    case 0:
        return QStringLiteral("%1 %2 %3").arg(latin(rng.pick(kPlaceWords)), trade, form);
    case 1:
        return QStringLiteral("%1 %2 %3").arg(latin(rng.pick(kSurnames)), trade, form);
    default: {
        const QString a = latin(rng.pick(kSurnames));
        QString b = latin(rng.pick(kSurnames));
        if (a == b)
            b = latin(rng.pick(kPlaceWords));
        return QStringLiteral("%1 & %2 %3 %4").arg(a, b, trade, form);
    }
    }
}

// "Harbor Lane Freight Inc" -> "harborlanefreight": the letters and digits
// of every word but the legal form, at most `length` of them.
QString domainOf(const QString &company, int length)
{
    QStringList words = company.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() > 1)
        words.removeLast();
    QString d;
    for (const QString &word : std::as_const(words)) {
        for (QChar c : word) {
            if (c.isLetterOrNumber())
                d.append(c.toLower());
        }
    }
    return d.left(length);
}

QString streetAddress(Rng &rng)
{
    return QStringLiteral("%1 %2 %3")
        .arg(rng.between(10, 9899))
        .arg(latin(rng.pick(kStreets)))
        .arg(latin(rng.pick(kStreetKinds)));
}

QString zipIn(Rng &rng, const Place &place)
{
    QString zip = latin(place.zip3) + digits(rng, 2);
    if (rng.chance(20))
        zip += QLatin1Char('-') + digits(rng, 4);
    return zip;
}

QDate dayBetween(Rng &rng, const QDate &from, const QDate &to)
{
    if (to <= from)
        return from;
    return from.addDays(rng.between(0, int(from.daysTo(to))));
}

// A working minute of a day, seconds 0. The minute is meant as written (the
// wall clock, as stored); it is built without the local zone, which would
// have every one of a million values consult the system's zone rules.
QDateTime workingMinute(Rng &rng, const QDate &day)
{
    return QDateTime(day, QTime{rng.between(8, 18), rng.between(0, 59)}, Qt::UTC);
}

// `count` items spread over `buckets`: how many each bucket gets.
std::vector<int> spread(Rng &rng, int count, int buckets)
{
    std::vector<int> out(std::size_t(std::max(buckets, 0)), 0);
    if (buckets <= 0)
        return out;
    for (int i = 0; i < count; ++i)
        ++out[std::size_t(rng.between(0, buckets - 1))];
    return out;
}

// ----------------------------------------------------------------- writing ---

// The whole fill is one transaction: a fill that fails or is killed part
// way leaves nothing behind, so the database is seen as empty and the fill
// can be run again.
class FillTransaction
{
public:
    explicit FillTransaction(Connection &conn) { m_tx.emplace(conn); }
    void finish()
    {
        m_tx->commit();
        m_tx.reset();
    }

private:
    std::optional<Transaction> m_tx;
};

// Rows of one table, written kRowsPerStatement at a time through one
// multi-row INSERT whose text stays the same (so the prepared statement is
// reused), or where the database has it kRowsPerCopy at a time by COPY.
class Inserter
{
public:
    Inserter(Connection &conn, FillTransaction &chunks, const QString &table,
             std::initializer_list<const char *> columns)
        : Inserter(conn, chunks, table, latinList(columns))
    {
    }
    Inserter(Connection &conn, FillTransaction &chunks, const QString &table, const QStringList &columns)
        : m_conn(conn), m_chunks(chunks), m_table(table), m_columnCount(int(columns.size())),
          m_batch(conn.canCopy() ? kRowsPerCopy : kRowsPerStatement), m_columns(columns)
    {
        QStringList names;
        for (const QString &c : columns)
            names << conn.dialect().ident(c);
        m_head = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                     .arg(conn.dialect().ident(table), names.join(QStringLiteral(", ")));
        QStringList marks;
        for (int i = 0; i < m_columnCount; ++i)
            marks << QStringLiteral("?");
        m_tuple = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        m_fullSql = statementFor(kRowsPerStatement);
        m_values.reserve(m_columnCount * m_batch);
    }
    ~Inserter() = default;
    Inserter(const Inserter &) = delete;
    Inserter &operator=(const Inserter &) = delete;

    void add(std::initializer_list<QVariant> row)
    {
        Q_ASSERT(int(row.size()) == m_columnCount);
        for (const QVariant &v : row)
            m_values.append(v);
        if (++m_pending == m_batch)
            flush();
    }

    // Writes what is pending; returns the rows written by this inserter.
    int finish()
    {
        if (m_pending > 0)
            flush();
        return m_written;
    }

private:
    QString statementFor(int rows) const
    {
        QString sql = m_head;
        sql.reserve(m_head.size() + rows * (m_tuple.size() + 1));
        for (int i = 0; i < rows; ++i) {
            if (i > 0)
                sql += QLatin1Char(',');
            sql += m_tuple;
        }
        return sql;
    }

    void flush()
    {
        try {
            if (m_conn.canCopy())
                m_conn.copyRows(m_table, m_columns, m_values);
            else
                m_conn.exec(m_pending == kRowsPerStatement ? m_fullSql : statementFor(m_pending), m_values);
        } catch (const DbError &e) {
            // The database's text without the statement, which runs to pages.
            QString text = e.description();
            int statement = int(text.indexOf(QLatin1String(" (in: INSERT")));
            if (statement < 0)
                statement = int(text.indexOf(QLatin1String(" (in: COPY")));
            if (statement > 0)
                text.truncate(statement);
            throw DbError(QStringLiteral("The demo rows of %1 cannot be written: %2").arg(m_table, text),
                          e.number());
        }
        m_values.clear();
        m_written += m_pending;
        m_pending = 0;
    }

    Connection &m_conn;
    FillTransaction &m_chunks; // the transaction the rows are written in
    QString m_table;
    int m_columnCount;
    int m_batch;
    QStringList m_columns;
    QString m_head;
    QString m_tuple;
    QString m_fullSql;
    QVariantList m_values;
    int m_pending = 0;
    int m_written = 0;
};

// Settings of an SQLite connection for the length of a bulk load; the
// connection gets its own back afterwards.
// - The load touches far more index pages than the default page cache holds;
//   a larger cache keeps it from writing the same pages out again and again.
// - Copying the write-ahead log into the database after every commit would
//   copy the same index pages again and again; the log is copied once the
//   load is done (at the latest when the connection closes).
class BulkLoadSettings
{
public:
    explicit BulkLoadSettings(Connection &conn) : m_conn(conn)
    {
        if (!conn.dialect().isSqlite())
            return;
        m_cacheSize = conn.scalar(QStringLiteral("PRAGMA cache_size"));
        m_checkpointPages = conn.scalar(QStringLiteral("PRAGMA wal_autocheckpoint"));
        conn.exec(QStringLiteral("PRAGMA cache_size = -262144")); // KiB
        conn.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    }
    ~BulkLoadSettings()
    {
        if (!m_cacheSize.isValid())
            return;
        try {
            m_conn.exec(QStringLiteral("PRAGMA cache_size = %1").arg(m_cacheSize.toLongLong()));
            m_conn.exec(QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(m_checkpointPages.toLongLong()));
            m_conn.scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        } catch (const std::exception &e) {
            logIgnoredFailure(QStringLiteral("Restoring the bulk-load settings"), e);
        } catch (...) {
            logIgnoredFailure(QStringLiteral("Restoring the bulk-load settings"));
        }
    }
    BulkLoadSettings(const BulkLoadSettings &) = delete;
    BulkLoadSettings &operator=(const BulkLoadSettings &) = delete;

private:
    Connection &m_conn;
    QVariant m_cacheSize;
    QVariant m_checkpointPages;
};

// ------------------------------------------------------------ the accounts ---

struct AccountInfo
{
    qint64 number = 0;
    QString company;
    QString contact;
    QString phone;
    int place = 0;
    int collector = 0;
    int portfolio = 0;
    int status = 0;
    QDate start;
    qint64 balanceCents = 0;
};

// One air waybill billed on an invoice, planned before anything is written
// so payments, container charges and adjustments can point at it.
struct LinePlan
{
    int account = 0; // index into the accounts
    int invoiceNumber = 0;
    QDate invoiceDate;
    QDate airbillDate;
    QDate pay; // null while unpaid
    int serial = 0;
    int awbReference = 0; // the client's 7-digit shipment reference
    qint64 cents = 0;
    quint8 airline = 0;
    quint8 adjustment = 0; // 1 + index into kAdjustmentCodes, 0 for none
    const char *origin = nullptr;
    const char *destination = nullptr;
    char chargeType = 'P';
};

// Whole-number columns are 32 bits wide on PostgreSQL; every number written
// here stays below 2^31.
//
// Every waybill serial is unique: k -> 10000000 + (k + offset) * 48271 mod 90,000,000
// is one-to-one because 48271 shares no factor with 90,000,000.
int serialFor(int k)
{
    const std::uint64_t span = 90000000;
    return 10000000 + int(((std::uint64_t(k) + 1234567u) * 48271u) % span);
}

// The balance tiers run from under $1,000 to over $100,000; the four upper
// ones are the risk tables.
constexpr int kBalanceTiers = 5;

qint64 balanceIn(Rng &rng, int tier)
{
    static const qint64 low[kBalanceTiers] = {5000, 100000, 1000000, 5000000, 10000000};
    static const qint64 high[kBalanceTiers] = {99999, 999999, 4999999, 9999999, 35000000};
    return rng.between64(low[tier], high[tier]);
}

std::vector<AccountInfo> writeAccounts(Connection &conn, FillTransaction &chunks, Rng &rng, int count,
                                       const QDate &today)
{
    // Places grouped by zone, so an account draws its zone first.
    std::vector<int> byZone[ZoneCount];
    for (int p = 0; p < kPlaceCount; ++p)
        byZone[kPlaces[p].zone].push_back(p);

    std::vector<AccountInfo> accounts;
    accounts.reserve(std::size_t(count));
    Inserter ins(conn, chunks, QStringLiteral("Account"),
                 {"COM",   "Account", "Company",     "ADDRESS1",    "ADDRESS2",  "CITY",
                  "STATE", "ZIP",     "Phone",       "Fax",         "Status",    "Balance",
                  "Notes", "Start",   "WatchStatus", "WatchReason", "Collector", "HVNotes",
                  "Email", "Contact", "LastWorked"});
    qint64 number = 1000000;
    for (int i = 0; i < count; ++i) {
        AccountInfo a;
        number += rng.between(1, 4);
        a.number = number;
        a.company = companyName(rng);
        a.contact = personName(rng);
        // The first accounts cover every zone and every status, whatever the size.
        const int zone = i < ZoneCount ? i : rng.weighted(kZoneWeights);
        const std::vector<int> &places = byZone[zone];
        a.place = places[std::size_t(rng.between(0, int(places.size()) - 1))];
        a.collector = rng.weighted(kCollectorWeights);
        a.portfolio = rng.between(0, kPortfolioCount - 1);
        a.status = i < kStatusCount ? i : rng.weighted(kStatusWeights);
        a.start = today.addDays(-rng.between(20, 5 * 365));
        // The first four (none of them paid in full) have one balance of each risk tier.
        static const int tierWeights[kBalanceTiers] = {38, 34, 16, 7, 5};
        const int tier = i < kBalanceTiers - 1 ? kBalanceTiers - 1 - i : rng.weighted(tierWeights);
        a.balanceCents = a.status == kPaidInFull ? 0 : balanceIn(rng, tier);
        const Place &place = kPlaces[a.place];
        a.phone = phoneIn(rng, place.area);

        const QString fax = rng.chance(70) ? phoneIn(rng, place.area) : QString();
        const QString address2 =
            rng.chance(35) ? QStringLiteral("%1 %2").arg(latin(rng.pick(kUnits))).arg(rng.between(1, 420))
                           : QString();
        const QString email = rng.chance(85) ? latin(rng.pick(kMailboxes)) + QLatin1Char('@') +
                                                   domainOf(a.company, 22) + QStringLiteral(".com")
                                             : QString();
        const bool watched = i == kStatusCount || rng.chance(6);
        QString hvNotes;
        if (a.balanceCents >= 5000000 && rng.chance(70))
            hvNotes = latin(rng.pick(kHighValueNotes));
        const QString notes = rng.chance(30) ? latin(rng.pick(kAccountNotes)) : QString();
        QVariant lastWorked;
        if (rng.chance(88)) {
            const QDate from = std::max(a.start, today.addDays(-120));
            lastWorked = workingMinute(rng, dayBetween(rng, from, today.addDays(-1)));
        }
        ins.add({latin(kPortfolios[a.portfolio]),
                 a.number,
                 a.company,
                 streetAddress(rng),
                 orNull(address2),
                 latin(place.city),
                 latin(place.state),
                 zipIn(rng, place),
                 a.phone,
                 orNull(fax),
                 latin(kStatuses[a.status]),
                 amount(a.balanceCents),
                 orNull(notes),
                 a.start,
                 watched ? QStringLiteral("Cash Restricted") : QStringLiteral(" "),
                 watched ? latin(rng.pick(kWatchReasons)) : QStringLiteral(" "),
                 latin(kCollectors[a.collector].id),
                 orNull(hvNotes),
                 orNull(email),
                 a.contact,
                 lastWorked});
        accounts.push_back(std::move(a));
    }
    ins.finish();
    return accounts;
}

// ----------------------------------------------------------------- notes ---

QString noteText(Rng &rng, NoteCode code, const AccountInfo &a, const QDate &day)
{
    const QString contact = a.contact;
    switch (code) {
    // Values drawn for one text are drawn one statement each: the arguments
    // of a single call have no fixed order, and the rows must not depend on
    // the compiler.
    case ActiveAccount: {
        if (rng.chance(50)) {
            const QString when = latin(rng.pick(kCallDays));
            const QString after = latin(rng.pick(kCallTimes));
            return QStringLiteral("%1 asked for a call back %2 after %3.").arg(contact, when, after);
        }
        const QString promised = money(rng.between64(5000, std::max<qint64>(a.balanceCents, 10000)));
        const QString by = day.addDays(rng.between(2, 21)).toString(QStringLiteral("MM/dd/yy"));
        return QStringLiteral("%1 promised $%2 by %3.").arg(contact, promised, by);
    }
    case AgingRequired:
        return rng.chance(50)
                   ? QStringLiteral("%1 asked for an aging of the open invoices; sent by fax.").arg(contact)
                   : QStringLiteral("Talked to %1 in AP; invoices are in for approval.").arg(contact);
    case NoResponce:
        switch (rng.between(0, 3)) {
        case 0:
            return QStringLiteral("No answer at %1; no voice mail.").arg(a.phone);
        case 1:
            return QStringLiteral("Called %1, rang out.").arg(a.phone);
        case 2:
            return QStringLiteral("Wrong number %1; it belongs to %2.")
                .arg(a.phone, latin(rng.chance(50) ? "a dental office" : "a private residence"));
        default:
            return QStringLiteral("Left message for %1 at %2.").arg(contact, a.phone);
        }
    case OutOfBusiness: {
        if (a.status == kBankrupt) {
            const QString chapter = latin(rng.chance(70) ? "11" : "7");
            const QString caseNumber = day.toString(QStringLiteral("yy")) + QLatin1Char('-') + digits(rng, 5);
            return QStringLiteral("%1 filed Chapter %2; case no. %3. Stop calls, file the claim.")
                .arg(a.company, chapter, caseNumber);
        }
        return rng.chance(50) ? QStringLiteral("Phone disconnected, mail returned; skip trace ordered.")
                              : QStringLiteral("Building vacant per the landlord; searching for the owner.");
    }
    case PaidInFull: {
        const QString invoice = digits(rng, 7);
        const QString check = digits(rng, 5);
        return QStringLiteral("Invoice %1 paid in full with check #%2.").arg(invoice, check);
    }
    case PartialPayment: {
        const QString installment = money(rng.between64(10000, 500000));
        const QString dayOfMonth = latin(rng.chance(50) ? "1st" : "15th");
        return QStringLiteral("Payment plan set up with %1: $%2 on the %3 of each month.")
            .arg(contact, installment, dayOfMonth);
    }
    case ReassignedAccount: {
        const QString to = latin(kCollectors[rng.between(0, kCollectorCount - 1)].name);
        return QStringLiteral("Account handed to %1 for follow-up.").arg(to);
    }
    case RebillAccount: {
        const QString airline = latin(rng.pick(kAirlines));
        const QString serial = digits(rng, 8);
        const QString reason = latin(rng.pick(kDisputes));
        return QStringLiteral("%1 disputes waybill %2-%3: %4; asked the client to rebill.")
            .arg(contact, airline, serial, reason);
    }
    case ReceivedPayment: {
        const QString check = digits(rng, 5);
        const QString received = money(rng.between64(2500, 900000));
        return QStringLiteral("Received check #%1 for $%2.").arg(check, received);
    }
    case ReviewAccount: {
        const QString promised = money(rng.between64(5000, std::max<qint64>(a.balanceCents, 10000)));
        const QString due = day.addDays(-rng.between(1, 14)).toString(QStringLiteral("MM/dd/yy"));
        return QStringLiteral("Promise of $%1 due %2 was not kept; no check received.").arg(promised, due);
    }
    case WrongTax: {
        const QString airline = latin(rng.pick(kAirlines));
        const QString serial = digits(rng, 8);
        return QStringLiteral("%1 says waybill %2-%3 was taxed though it was an export.")
            .arg(contact, airline, serial);
    }
    case WrongRate:
    case NoteCodeCount:
        break;
    }
    const QString airline = latin(rng.pick(kAirlines));
    const QString serial = digits(rng, 8);
    return QStringLiteral("%1 says the rate on waybill %2-%3 is not the one quoted.")
        .arg(contact, airline, serial);
}

int writeNotes(Connection &conn, FillTransaction &chunks, Rng &rng, const std::vector<AccountInfo> &accounts,
               int count, const QDate &today)
{
    Inserter ins(conn, chunks, QStringLiteral("Notes"), {"Account", "Note", "Code", "Date"});
    const std::vector<int> perAccount = spread(rng, count, int(accounts.size()));
    int written = 0;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const AccountInfo &a = accounts[i];
        for (int n = 0; n < perAccount[i]; ++n) {
            // The first notes cover every code, whatever the size.
            const NoteCode code = NoteCode(written < NoteCodeCount ? written : rng.weighted(kNoteWeights));
            const int collector = rng.chance(80) ? a.collector : rng.between(0, kCollectorCount - 1);
            const QDate day = dayBetween(rng, a.start, today);
            const QString text =
                latin(kCollectors[collector].name) + QStringLiteral(" - ") + noteText(rng, code, a, day);
            ins.add({a.number, text, noteCodes().at(code), workingMinute(rng, day)});
            ++written;
        }
    }
    return ins.finish();
}

// ---------------------------------------------- recalls, contacts, risks ---

int writeRecalls(Connection &conn, FillTransaction &chunks, Rng &rng,
                 const std::vector<AccountInfo> &accounts, int count, const QDate &today)
{
    Inserter ins(conn, chunks, QStringLiteral("Recall"),
                 {"RecallDate", "RecallTime", "Collector", "Account", "Status", "Task"});
    const std::vector<int> perAccount = spread(rng, count, int(accounts.size()));
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const AccountInfo &a = accounts[i];
        for (int n = 0; n < perAccount[i]; ++n) {
            const int when = rng.between(0, 99);
            QDate day;
            QString status = QStringLiteral("open");
            if (when < 20) {
                day = today;
                if (rng.chance(15))
                    status = QStringLiteral("DONE");
            } else if (when < 70) {
                day = today.addDays(-rng.between(1, 90));
                if (rng.chance(90))
                    status = QStringLiteral("DONE");
            } else {
                day = today.addDays(rng.between(1, 30));
            }
            const int collector = rng.chance(30) ? 0 : a.collector;
            const QTime time{rng.between(8, 17), rng.chance(50) ? 30 : 0};
            ins.add({day, time, latin(kCollectors[collector].name), a.number, status,
                     latin(rng.pick(kRecallTasks))});
        }
    }
    return ins.finish();
}

int writeContacts(Connection &conn, FillTransaction &chunks, Rng &rng,
                  const std::vector<AccountInfo> &accounts, int count)
{
    Inserter ins(conn, chunks, QStringLiteral("Contacts"),
                 {"Account", "ContactName", "Email", "Phone", "Fax", "MakeCall", "SendEmail", "SendFax"});
    const std::vector<int> perAccount = spread(rng, count, int(accounts.size()));
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const AccountInfo &a = accounts[i];
        const Place &place = kPlaces[a.place];
        const QString domain = domainOf(a.company, 30);
        for (int n = 0; n < perAccount[i]; ++n) {
            const QString first = latin(rng.pick(kFirstNames));
            const QString last = latin(rng.pick(kLastNames));
            const bool hasFax = rng.chance(50);
            ins.add({a.number, first + QLatin1Char(' ') + last,
                     QStringLiteral("%1.%2@%3.com")
                         .arg(first.toLower(), last.toLower().remove(QLatin1Char('`')), domain),
                     phoneIn(rng, place.area), hasFax ? QVariant(phoneIn(rng, place.area)) : QVariant(),
                     rng.chance(85), rng.chance(60), hasFax && rng.chance(40)});
        }
    }
    return ins.finish();
}

int writeContact1(Connection &conn, FillTransaction &chunks, Rng &rng,
                  const std::vector<AccountInfo> &accounts)
{
    Inserter ins(conn, chunks, QStringLiteral("CONTACT1"),
                 {"outid", "comtype", "current", "balx", "colid", "Start", "Com", "Status"});
    static const char *const types[] = {"STD", "STD", "STD", "LGL", "FWD"};
    for (const AccountInfo &a : accounts) {
        if (!rng.chance(95))
            continue;
        const qint64 placed = a.balanceCents + (rng.chance(40) ? rng.between64(0, 250000) : 0);
        const qint64 balx = rng.chance(5) ? 0 : placed;
        ins.add({a.number, latin(rng.pick(types)), amount(a.balanceCents), amount(balx),
                 latin(kCollectors[a.collector].id), a.start, latin(kPortfolios[a.portfolio]),
                 latin(kStatuses[a.status])});
    }
    return ins.finish();
}

int writeRisks(Connection &conn, FillTransaction &chunks, Rng &rng, const std::vector<AccountInfo> &accounts,
               const QDate &today)
{
    // Largest first; an account sits in the table of its balance and now and
    // then also in the next smaller one.
    static const char *const tables[] = {"RiskHundredThous", "RiskFiftyThous", "RiskTenThous",
                                         "RiskOneThous"};
    static const qint64 floors[] = {10000000, 5000000, 1000000, 100000};
    std::vector<std::unique_ptr<Inserter>> ins;
    for (const char *t : tables)
        ins.push_back(std::make_unique<Inserter>(
            conn, chunks, latin(t),
            std::initializer_list<const char *>{"AccountNumber", "TotalBalance", "0-30", "31-60", "61-90",
                                                "91-120", "120+", "91+Percent"}));
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const AccountInfo &a = accounts[i];
        // The first four accounts fill every risk table, whatever the size.
        const bool listed = i < 4 || rng.chance(70);
        if (a.status == kPaidInFull || a.balanceCents < floors[3] || !listed)
            continue;
        int tier = 0;
        while (a.balanceCents < floors[tier])
            ++tier;
        // The longer the account has been with us, the more of its balance
        // sits in the late buckets.
        const qint64 late = std::min<qint64>(150, a.start.daysTo(today) / 8);
        qint64 weights[5];
        qint64 weightSum = 0;
        for (int b = 0; b < 5; ++b) {
            weights[b] = rng.between(0, 100) + (b >= 3 ? late : 0);
            weightSum += weights[b];
        }
        if (weightSum == 0) {
            weights[4] = 1;
            weightSum = 1;
        }
        qint64 buckets[5];
        qint64 left = a.balanceCents;
        for (int b = 0; b < 4; ++b) {
            buckets[b] = a.balanceCents * weights[b] / weightSum;
            left -= buckets[b];
        }
        buckets[4] = left;
        const qint64 total = a.balanceCents;
        const double latePercent = double(buckets[3] + buckets[4]) / double(total) * 100.0;
        const int last = tier < 3 && rng.chance(25) ? tier + 1 : tier;
        for (int t = tier; t <= last; ++t)
            ins[std::size_t(t)]->add({a.number, amount(total), amount(buckets[0]), amount(buckets[1]),
                                      amount(buckets[2]), amount(buckets[3]), amount(buckets[4]),
                                      latePercent});
    }
    int written = 0;
    for (auto &i : ins)
        written += i->finish();
    return written;
}

// --------------------------------------------------------- receivables ---

std::vector<LinePlan> planLines(Rng &rng, const std::vector<AccountInfo> &accounts, int count,
                                const QDate &today)
{
    std::vector<LinePlan> lines;
    lines.reserve(std::size_t(count));
    const std::vector<int> perAccount = spread(rng, count, int(accounts.size()));
    const QDate earliest = today.addDays(-5 * 365);
    int invoiceNumber = 4700000;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const AccountInfo &a = accounts[i];
        const Place &home = kPlaces[a.place];
        // Invoices run up in the year before the account came to us.
        const QDate from = std::max(earliest, a.start.addDays(-365));
        const QDate to = std::max(from, std::min(today.addDays(-1), a.start));
        int left = perAccount[i];
        while (left > 0) {
            const int onInvoice = std::min(left, rng.between(1, 6));
            invoiceNumber += rng.between(1, 9);
            const QDate invoiceDate = dayBetween(rng, from, to);
            for (int l = 0; l < onInvoice; ++l) {
                LinePlan line;
                line.account = int(i);
                line.invoiceNumber = invoiceNumber;
                line.invoiceDate = invoiceDate;
                line.airbillDate = invoiceDate.addDays(-rng.between(1, 20));
                line.serial = serialFor(int(lines.size()));
                line.airline = quint8(rng.between(0, int(sizeof(kAirlines) / sizeof(kAirlines[0])) - 1));
                line.awbReference = rng.between(1000000, 9999999);
                line.cents = rng.chance(70) ? rng.between64(3500, 150000) : rng.between64(150000, 950000);
                const bool outbound = rng.chance(60);
                const char *away = rng.chance(50) ? rng.pick(kForeignAirports)
                                                  : kPlaces[rng.between(0, kPlaceCount - 1)].airport;
                if (qstrcmp(away, home.airport) == 0)
                    away = rng.pick(kForeignAirports);
                line.origin = outbound ? home.airport : away;
                line.destination = outbound ? away : home.airport;
                line.chargeType = rng.chance(75) ? 'P' : 'C';
                lines.push_back(line);
            }
            left -= onInvoice;
        }
    }
    return lines;
}

int writeInvoices(Connection &conn, FillTransaction &chunks, Rng &rng,
                  const std::vector<AccountInfo> &accounts, const std::vector<LinePlan> &lines)
{
    Inserter ins(conn, chunks, QStringLiteral("Invoice"),
                 {"Account",
                  "InvoiceNumber",
                  "InvoiceDate",
                  "ItemSerialNumber",
                  "ItemNumber",
                  "CustomerName",
                  "origincity",
                  "ShipmentDestination",
                  "TotalCharge",
                  "Pay",
                  "AirbillDate",
                  "AirWaybillReferenceNumber",
                  "ChargeCodeType",
                  "AdjustmentCode",
                  "Invoice",
                  "Name",
                  "Address1",
                  "Address2",
                  "City",
                  "State",
                  "ZipCode",
                  "Country",
                  "Phone1",
                  "Phone2",
                  "Fax",
                  "ReferenceNum",
                  "ContactName",
                  "Email",
                  "Website"});
    // What a customer's lines repeat: its billing address as the client has it.
    int current = -1;
    QString address1, address2, zip, fax, email, website, reference;
    for (const LinePlan &line : lines) {
        const AccountInfo &a = accounts[std::size_t(line.account)];
        const Place &place = kPlaces[a.place];
        if (line.account != current) {
            current = line.account;
            address1 = streetAddress(rng);
            address2 = rng.chance(30)
                           ? QStringLiteral("%1 %2").arg(latin(rng.pick(kUnits))).arg(rng.between(1, 420))
                           : QString();
            zip = zipIn(rng, place);
            fax = rng.chance(60) ? phoneIn(rng, place.area) : QString();
            const QString domain = domainOf(a.company, 30);
            email = QStringLiteral("billing@") + domain + QStringLiteral(".com");
            website = rng.chance(70) ? QStringLiteral("www.") + domain + QStringLiteral(".com") : QString();
        }
        reference = rng.chance(60) ? QStringLiteral("PO-") + digits(rng, 6) : QString();
        const QString invoice = QString::number(line.invoiceNumber);
        ins.add({a.number,
                 invoice,
                 line.invoiceDate,
                 line.serial,
                 latin(kAirlines[line.airline]),
                 a.company,
                 latin(line.origin),
                 latin(line.destination),
                 amount(line.cents),
                 line.pay.isValid() ? QVariant(line.pay) : QVariant(),
                 line.airbillDate,
                 line.awbReference,
                 QString(QLatin1Char(line.chargeType)),
                 line.adjustment ? QVariant(latin(kAdjustmentCodes[line.adjustment - 1])) : QVariant(),
                 invoice,
                 a.company,
                 address1,
                 orNull(address2),
                 latin(place.city),
                 latin(place.state),
                 zip,
                 QStringLiteral("US"),
                 a.phone,
                 QVariant(),
                 orNull(fax),
                 orNull(reference),
                 a.contact,
                 email,
                 orNull(website)});
    }
    return ins.finish();
}

struct PaymentPlan
{
    int line = -1; // index into the lines, -1 for a payment matching no line
    int account = 0;
    int serial = 0;
    qint64 cents = 0;
    QDate cashDate;
};

std::vector<PaymentPlan> planPayments(Rng &rng, std::vector<LinePlan> &lines, int accountCount, int count,
                                      const QDate &today)
{
    std::vector<PaymentPlan> out;
    out.reserve(std::size_t(count));
    const QDate yesterday = today.addDays(-1);
    for (int p = 0; p < count; ++p) {
        PaymentPlan pay;
        // Every fifth payment is money the client cannot tie to a billed
        // waybill: its serial is one no invoice line has.
        if (lines.empty() || p % 5 == 4) {
            pay.account = rng.between(0, accountCount - 1);
            pay.serial = serialFor(int(lines.size()) + p);
            pay.cents = rng.between64(2500, 400000);
            pay.cashDate = yesterday.addDays(-rng.between(0, 5 * 365 - 30));
        } else {
            pay.line = rng.between(0, int(lines.size()) - 1);
            LinePlan &line = lines[std::size_t(pay.line)];
            pay.account = line.account;
            pay.serial = line.serial;
            const bool full = rng.chance(70);
            pay.cents = full ? line.cents : std::max<qint64>(100, line.cents * rng.between(10, 90) / 100);
            pay.cashDate = std::min(yesterday, line.invoiceDate.addDays(rng.between(20, 400)));
            if (full && rng.chance(60))
                line.pay = pay.cashDate;
        }
        out.push_back(pay);
    }
    return out;
}

int writePayments(Connection &conn, FillTransaction &chunks, Rng &rng,
                  const std::vector<AccountInfo> &accounts, const std::vector<LinePlan> &lines,
                  const std::vector<PaymentPlan> &payments, const QDate &today)
{
    Inserter ins(conn, chunks, QStringLiteral("Paid"),
                 {"Account", "AccountName", "ItemNumber", "ItemSerialNumber", "CustomerPaymentAmount",
                  "CashDate", "AirWaybillReferenceNumber", "Process Date"});
    for (const PaymentPlan &p : payments) {
        const AccountInfo &a = accounts[std::size_t(p.account)];
        const int airline = p.line >= 0 ? lines[std::size_t(p.line)].airline
                                        : rng.between(0, int(sizeof(kAirlines) / sizeof(kAirlines[0])) - 1);
        const int reference =
            p.line >= 0 ? lines[std::size_t(p.line)].awbReference : rng.between(1000000, 9999999);
        const QDate processed = std::min(today, p.cashDate.addDays(rng.between(0, 4)));
        ins.add({a.number, a.company, latin(kAirlines[airline]), p.serial, amount(p.cents), p.cashDate,
                 reference, processed});
    }
    return ins.finish();
}

int writeContainerLines(Connection &conn, FillTransaction &chunks, Rng &rng,
                        const std::vector<AccountInfo> &accounts, const std::vector<LinePlan> &lines,
                        int count)
{
    Inserter ins(conn, chunks, QStringLiteral("ContainerInvoice"),
                 {"Account", "InvoiceDate", "ItemSerialNumber", "AirWaybillReferenceNumber", "ActionCode",
                  "TotalCharge"});
    if (lines.empty())
        return 0;
    std::vector<int> picked;
    picked.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        picked.push_back(rng.between(0, int(lines.size()) - 1));
    std::sort(picked.begin(), picked.end());
    for (int index : picked) {
        const LinePlan &line = lines[std::size_t(index)];
        ins.add({accounts[std::size_t(line.account)].number, line.invoiceDate, line.serial, line.awbReference,
                 latin(rng.pick(kActionCodes)), amount(rng.between64(7500, 120000))});
    }
    return ins.finish();
}

// Picks the adjusted lines before the invoices are written, so their
// adjustment code shows on the line too.
std::vector<int> planAdjustments(Rng &rng, std::vector<LinePlan> &lines, int count)
{
    std::vector<int> picked;
    if (lines.empty())
        return picked;
    for (int i = 0; i < count; ++i) {
        const int index = rng.between(0, int(lines.size()) - 1);
        LinePlan &line = lines[std::size_t(index)];
        if (line.adjustment == 0)
            line.adjustment =
                quint8(1 + rng.between(0, int(sizeof(kAdjustmentCodes) / sizeof(kAdjustmentCodes[0])) - 1));
        picked.push_back(index);
    }
    std::sort(picked.begin(), picked.end());
    return picked;
}

int writeAdjustments(Connection &conn, FillTransaction &chunks, Rng &rng,
                     const std::vector<AccountInfo> &accounts, const std::vector<LinePlan> &lines,
                     const std::vector<int> &picked, const QDate &today)
{
    Inserter ins(conn, chunks, QStringLiteral("AdjustmentTable"),
                 {"ItemSerialNumber", "TotalCharge", "AccountNumber", "AirWaybillReferenceNumber",
                  "AirbillDate", "InvoiceNumber", "InvoiceDate", "CustomerName", "InitiatedBy", "DtInitiated",
                  "AdjustmentCode", "Remarks"});
    for (int index : picked) {
        const LinePlan &line = lines[std::size_t(index)];
        const AccountInfo &a = accounts[std::size_t(line.account)];
        const qint64 credit = std::max<qint64>(100, line.cents * rng.between(5, 100) / 100);
        const QDate day = std::min(today, line.invoiceDate.addDays(rng.between(10, 300)));
        ins.add({line.serial, amount(-credit), a.number, line.awbReference, line.airbillDate,
                 QString::number(line.invoiceNumber), line.invoiceDate, a.company,
                 latin(kCollectors[a.collector].name), workingMinute(rng, day),
                 latin(kAdjustmentCodes[line.adjustment - 1]), latin(rng.pick(kAdjustmentRemarks))});
    }
    return ins.finish();
}

// The check ledger. Processed checks carry the day they were posted
// (mm/dd/yy), who posted them and the batch; checks still waiting have none
// of that (mostly NULL, now and then empty texts, as the book was kept).
int writeChecks(Connection &conn, FillTransaction &chunks, Rng &rng, const std::vector<AccountInfo> &accounts,
                const QString &table, int count, int days, bool allProcessed, const QDate &today)
{
    Inserter ins(conn, chunks, table,
                 {"DateReceived", "AccountNumber", "AccountName", "CheckNo", "CheckAmount", "LInitial",
                  "ProcessDate", "PInitial", "BatchNumber", "SplitCheck"});
    if (accounts.empty())
        return 0;
    int unprocessed = 0;
    for (int i = 0; i < count; ++i) {
        const AccountInfo &a = accounts[std::size_t(rng.between(0, int(accounts.size()) - 1))];
        // The first check waits and the second is posted, whatever the size.
        const QDate received = i == 0 ? today.addDays(-1) : today.addDays(-rng.between(0, days));
        const bool recent = received.daysTo(today) <= 7;
        const bool processed = allProcessed || i == 1 || (i != 0 && (!recent || rng.chance(50)));
        const QString logged = latin(kCollectors[rng.between(0, kCollectorCount - 1)].id);
        QVariant processDate, posted, batch, split;
        if (processed) {
            const QDate day = std::min(today, received.addDays(rng.between(0, 3)));
            processDate = day.toString(QStringLiteral("MM/dd/yy"));
            posted = latin(kCollectors[rng.between(0, kCollectorCount - 1)].id);
            batch = day.toString(QStringLiteral("yyMMdd")) +
                    QStringLiteral("-%1").arg(rng.between(1, 12), 2, 10, QLatin1Char('0'));
            split = latin(rng.chance(10) ? "Y" : "N");
        } else if (unprocessed++ % 4 == 3) {
            processDate = posted = batch = split = QString(QLatin1String(""));
        }
        ins.add({received, QString::number(a.number), a.company, digits(rng, rng.between(4, 6)),
                 amount(rng.between64(2500, 2500000)), logged, processDate, posted, batch, split});
    }
    return ins.finish();
}

} // namespace

DemoSize DemoSize::scaled(int accounts)
{
    DemoSize s;
    s.accounts = std::max(accounts, 0);
    const qint64 n = s.accounts;
    auto atLeast = [n](qint64 value, int minimum) {
        return n == 0 ? 0 : int(std::max<qint64>(value, minimum));
    };
    s.notes = atLeast(n * 10, 12);
    s.invoices = atLeast(n * 10, 6);
    s.payments = atLeast(n * 2, 5);
    s.recalls = atLeast(n * 6 / 10, 3);
    s.contacts = atLeast(n * 3 / 2, 1);
    s.containerLines = atLeast(n / 2, 1);
    s.adjustments = atLeast(n / 5, 1);
    s.checks = atLeast(n / 5, 2);
    return s;
}

DemoSize DemoSize::small()
{
    DemoSize s = scaled(200);
    s.notes = 2400;
    return s;
}

DemoSize DemoSize::large()
{
    return scaled(100000);
}

namespace DemoData {

void fill(Connection &conn, const DemoSize &size, const QDate &today,
          const std::function<void(QString)> &progress)
{
    // Waybill serials have eight digits; payments without a billed waybill
    // take theirs from the same range.
    if (qint64(size.invoices) + size.payments > 90000000)
        throw DbError(
            QStringLiteral("Demo data holds at most 90,000,000 invoice lines and payments together."),
            DbError::InvalidOperation);
    Rng rng(kSeed);
    QElapsedTimer clock;
    clock.start();
    auto report = [&](const QString &what, int rows) {
        if (progress)
            progress(QStringLiteral("%1: %2 rows (%3 s)")
                         .arg(what)
                         .arg(rows)
                         .arg(double(clock.restart()) / 1000.0, 0, 'f', 1));
    };

    BulkLoadSettings bulkLoad(conn);
    FillTransaction chunks(conn);
    {
        Inserter collectors(conn, chunks, QStringLiteral("Collectors"), {"COLID", "CollectorName"});
        for (const Collector &c : kCollectors)
            collectors.add({latin(c.id), latin(c.name)});
        report(QStringLiteral("Collectors"), collectors.finish());
        Inserter portfolios(conn, chunks, QStringLiteral("Portfolio"), {"PortfolioName"});
        for (const char *p : kPortfolios)
            portfolios.add({latin(p)});
        report(QStringLiteral("Portfolio"), portfolios.finish());
    }

    const std::vector<AccountInfo> accounts = writeAccounts(conn, chunks, rng, size.accounts, today);
    report(QStringLiteral("Account"), int(accounts.size()));
    report(QStringLiteral("CONTACT1"), writeContact1(conn, chunks, rng, accounts));
    report(QStringLiteral("Contacts"), writeContacts(conn, chunks, rng, accounts, size.contacts));
    report(QStringLiteral("Risk tables"), writeRisks(conn, chunks, rng, accounts, today));
    report(QStringLiteral("Notes"), writeNotes(conn, chunks, rng, accounts, size.notes, today));
    report(QStringLiteral("Recall"), writeRecalls(conn, chunks, rng, accounts, size.recalls, today));

    if (!accounts.empty()) {
        std::vector<LinePlan> lines = planLines(rng, accounts, size.invoices, today);
        const std::vector<PaymentPlan> payments =
            planPayments(rng, lines, int(accounts.size()), size.payments, today);
        const std::vector<int> adjusted = planAdjustments(rng, lines, size.adjustments);
        report(QStringLiteral("Invoice"), writeInvoices(conn, chunks, rng, accounts, lines));
        report(QStringLiteral("Paid"), writePayments(conn, chunks, rng, accounts, lines, payments, today));
        fillAgingBoundaries(conn, accounts.front().number, accounts.front().company, today);
        report(QStringLiteral("ContainerInvoice"),
               writeContainerLines(conn, chunks, rng, accounts, lines, size.containerLines));
        report(QStringLiteral("AdjustmentTable"),
               writeAdjustments(conn, chunks, rng, accounts, lines, adjusted, today));
        report(QStringLiteral("GreenBook"),
               writeChecks(conn, chunks, rng, accounts, QStringLiteral("GreenBook"), size.checks, 730, false,
                           today));
        report(QStringLiteral("LoadLog"), fillLoadLog(conn, today));
        fillPaymentCases(conn, today);
    }
    chunks.finish();
    report(QStringLiteral("GreenBook (recent months)"), fillLedgerBook(conn, today));
    if (!conn.dialect().isSqlite()) {
        // The server plans from table statistics, which a bulk fill leaves
        // stale until autovacuum catches up: gather them now, so the first
        // session after the fill gets the index plans.
        conn.exec(QStringLiteral("ANALYZE"));
        report(QStringLiteral("Statistics"), 0);
    }
}

void fillPlacements(Connection &registerConn, int count, const QDate &today)
{
    Rng rng(kPlacementSeed);
    FillTransaction chunks(registerConn);
    Inserter ins(registerConn, chunks, Schema::placementTable().name, Schema::placementColumnNames());
    static const char *const statuses[] = {"New", "New", "Acknowledged", "Assigned"};
    static const char *const authorizers[] = {"Priya Raman", "Colin Mercer", "Lucia Ferraro"};
    static const char *const comments[] = {"Customer stopped paying after the March rate change.",
                                           "Several waybills over 180 days; customer unresponsive.",
                                           "Partial payments stopped; guarantor letter enclosed.",
                                           "Disputes fuel surcharges on all invoices."};
    int accountNumber = 8800000;
    for (int i = 0; i < count; ++i) {
        const Place &place = kPlaces[rng.between(0, kPlaceCount - 1)];
        const QString company = companyName(rng);
        const QString domain = domainOf(company, 24);
        const QDate placed = today.addDays(-rng.between(0, 60));
        const QDate earliest = placed.addDays(-rng.between(90, 420));
        const bool guarantor = rng.chance(30);
        const Place &gPlace = kPlaces[rng.between(0, kPlaceCount - 1)];
        accountNumber += rng.between(3, 40);
        ins.add({placed, QStringLiteral("Altavia Air Cargo"), QStringLiteral("(305) 555-0142"),
                 QStringLiteral("credit@altaviacargo.com"), company, QString::number(accountNumber),
                 streetAddress(rng), QVariant(), amount(rng.between64(50000, 9000000)),
                 latin(rng.pick(authorizers)), latin(place.city), QStringLiteral("2200 Cargo Center Dr"),
                 QStringLiteral("Building 7"), QStringLiteral("Miami"), latin(rng.pick(authorizers)),
                 QStringLiteral("(305) 555-0143"), QStringLiteral("FL"), QStringLiteral("33166"),
                 latin(rng.pick(comments)), personName(rng), QStringLiteral("USA"), earliest,
                 QStringLiteral("ap@") + domain + QStringLiteral(".com"),
                 rng.chance(50) ? QVariant(phoneIn(rng, place.area)) : QVariant(),
                 guarantor ? QVariant(latin(gPlace.city)) : QVariant(),
                 guarantor ? QVariant(phoneIn(rng, gPlace.area)) : QVariant(),
                 // Numbers starting with 9 are never issued.
                 guarantor ? QVariant(QStringLiteral("9%1-%2-%3")
                                          .arg(digits(rng, 2))
                                          .arg(digits(rng, 2))
                                          .arg(digits(rng, 4)))
                           : QVariant(),
                 guarantor ? QVariant(latin(gPlace.state)) : QVariant(),
                 guarantor ? QVariant(streetAddress(rng)) : QVariant(),
                 guarantor ? QVariant(zipIn(rng, gPlace)) : QVariant(), QVariant(), earliest.addDays(30),
                 guarantor, phoneIn(rng, place.area), QVariant(), QStringLiteral("AV-") + digits(rng, 6),
                 latin(place.state), latin(rng.pick(statuses)), rng.chance(10), rng.chance(40),
                 rng.chance(50), rng.chance(30), rng.chance(60), rng.chance(80), rng.chance(50),
                 rng.chance(20), rng.chance(10), QStringLiteral("www.") + domain + QStringLiteral(".com"),
                 zipIn(rng, place)});
    }
    ins.finish();
    chunks.finish();
}

} // namespace DemoData
} // namespace torvale
