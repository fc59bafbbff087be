/*
 * Supplies the material for the demo rows: an Rng built on mt19937, fixed word and place tables,
 * and helpers that turn draws into names, phone numbers, addresses, ZIP codes, amounts and dates.
 * Every helper takes the caller's Rng by reference and draws a set number of times in a set order.
 * Adding, removing or reordering a single draw anywhere shifts every value drawn after it. The
 * PhoneDraw, PersonDraw and CompanyDraw structs keep only small numbers and indexes and spell
 * their text on demand, so many can be held compactly and spelled the same later. Stored indexes
 * point into the tables, so reordering or removing table entries changes what they spell.
 */
#pragma once

// What the demo's made-up rows are drawn from, private to src/demo: the
// random source, the word lists and places, and the small helpers that make
// names, addresses, numbers and dates of them. The same seed always draws
// the same rows.

#include "core/values/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

namespace torvale::DemoFill {

// ------------------------------------------------------------ randomness ---

// Integer arithmetic on mt19937 output only, so the rows do not depend on how
// a standard library implements its distributions.
class Rng
{
public:
    // Seeded once. Each later value depends on how many draws m_gen has given since, so callers
    // sharing one Rng must keep their draw sequence fixed to reproduce rows.
    explicit Rng(std::uint32_t seed) : m_gen(seed) {}

    // A whole number from lo to hi, both included.
    int between(int lo, int hi)
    {
        // An empty or inverted range returns lo without drawing, so between(5, 5) leaves the
        // generator where it was; a caller counting draws must allow for that.
        if (hi <= lo)
            return lo;
        // One 32-bit draw reduced by the range size: between(10, 12) turns a draw of 7 into 10 + 7
        // % 3 = 11.
        return lo + int(m_gen() % std::uint32_t(hi - lo + 1));
    }
    qint64 between64(qint64 lo, qint64 hi)
    {
        if (hi <= lo)
            return lo;
        // Two 32-bit draws are joined into one 64-bit value, so ranges wider than 32 bits can be
        // reached; each call that draws takes two draws.
        const std::uint64_t r = (std::uint64_t(m_gen()) << 32) | m_gen();
        return lo + qint64(r % std::uint64_t(hi - lo + 1));
    }
    // One draw compared with the percent: chance(20) is true for draws 0 to 19. chance(0) is never
    // true, and chance(100) or more is always true.
    bool chance(int percent) { return between(0, 99) < percent; }
    template <typename T, std::size_t N> const T &pick(const T (&items)[N])
    {
        // Takes exactly one draw, the same as pickIndex, so an index kept from pickIndex later
        // spells the same entry pick would have returned.
        return items[pickIndex(items)];
    }
    // The index of what pick() would give.
    template <typename T, std::size_t N> quint8 pickIndex(const T (&)[N])
    {
        // The index comes back as a quint8, the width the draw structs store, so a list longer
        // than 256 entries is refused at compile time.
        static_assert(N <= 256, "an index of a word list fits a byte");
        return quint8(m_gen() % N);
    }
    // An index into weights, drawn in proportion to them.
    template <std::size_t N> int weighted(const int (&weights)[N])
    {
        int total = 0;
        for (int w : weights)
            total += w;
        // One draw over the sum of the weights; an entry with weight zero can never hold r.
        int r = between(0, total - 1);
        // Subtracts each weight until r falls inside one. With kZoneWeights (40, 28, 9, 15, 4, 4)
        // a roll of 70 passes Eastern (70 - 40 = 30) and Central (30 - 28 = 2), then lands on
        // Mountain, index 2.
        for (std::size_t i = 0; i < N; ++i) {
            if (r < weights[i])
                return int(i);
            r -= weights[i];
        }
        // Reached when all weights are zero: between(0, -1) then returns 0 without a draw, and the
        // last index is chosen.
        return int(N) - 1;
    }

private:
    // The only state. Copying an Rng copies the generator's position, so the copy replays the same
    // draws as the original.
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
    // Places are listed in kPlaces grouped by this zone, Eastern first and Hawaii last.
    Zone zone;
};

// zip3 begins the ZIP codes zipIn draws, and area is the prefix PhoneDraw::text writes. Several
// cities share a zip3 or an area, so neither alone identifies a place.
inline const Place kPlaces[] = {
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
// Counted from the table, so adding a place needs no change here.
inline constexpr int kPlaceCount = int(sizeof(kPlaces) / sizeof(kPlaces[0]));

// How the accounts spread over the zones (the cargo business sits east).
inline const int kZoneWeights[ZoneCount] = {40, 28, 9, 15, 4, 4};

inline const char *const kForeignAirports[] = {"FRA", "LHR", "NRT", "ICN", "HKG", "PVG", "DXB", "AMS",
                                               "CDG", "SIN", "GRU", "MEX", "YYZ", "BOG", "SCL", "TLV"};
inline const char *const kAirlines[] = {"001", "006", "014", "016", "020", "057", "074", "125", "160",
                                        "172", "176", "180", "235", "297", "618", "695", "738", "933"};

inline const char *const kPlaceWords[] = {
    "Harbor Lane", "Blue Ridge", "Summit",   "Pioneer",   "Cascade", "Northgate", "Redwood",  "Silver Creek",
    "Ironwood",    "Lakeshore",  "Prairie",  "Granite",   "Coastal", "Evergreen", "Falcon",   "Meridian",
    "Keystone",    "Liberty",    "Sterling", "Tidewater", "Canyon",  "Bayside",   "Crescent", "Highland",
    "Atlas",       "Orion",      "Polar",    "Sunbelt",   "Trident", "Westwind"};
// Names such as O`Neil carry a backtick, which domainOf drops because it is neither a letter nor a
// digit.
inline const char *const kSurnames[] = {
    "O`Neil",    "D`Angelo",  "O`Hara",    "Kowalski",  "Brennan",  "Castellano", "Delgado",    "Fitzgerald",
    "Halvorsen", "Jablonski", "Lindqvist", "Marchetti", "Nakamura", "Okafor",     "Petrakis",   "Quintero",
    "Rasmussen", "Sorensen",  "Takahashi", "Vasquez",   "Whitcomb", "Yilmaz",     "McAllister", "Beaumont"};
inline const char *const kTrades[] = {"Freight",     "Logistics",    "Air Cargo", "Forwarding",
                                      "Express",     "Shipping",     "Transport", "Cargo Services",
                                      "Air Freight", "Distribution", "Imports",   "Exports",
                                      "Trading",     "Produce",      "Seafood",   "Floral"};
// Inc and LLC each appear twice, so either comes up 2 times in 7 and each other form 1 time in 7.
inline const char *const kLegalForms[] = {"Inc", "LLC", "Co", "Corp", "Inc", "LLC", "Ltd"};

inline const char *const kFirstNames[] = {"Alicia", "Brian",  "Carmen", "Derek", "Elena",  "Frank",
                                          "Grace",  "Hector", "Irene",  "Jamal", "Karen",  "Luis",
                                          "Monica", "Nathan", "Olivia", "Pedro", "Rachel", "Samuel",
                                          "Tanya",  "Victor", "Wendy",  "Yusuf", "Zoe",    "Gordon"};
inline const char *const kLastNames[] = {"Alvarez", "Bishop",    "Chen",    "Dawson", "Ellison", "Foster",
                                         "Garner",  "Hughes",    "Ingram",  "Jensen", "Keller",  "Lambert",
                                         "Moreno",  "Nguyen",    "O`Brien", "Patel",  "Reyes",   "Shaw",
                                         "Tran",    "Underwood", "Vance",   "Walsh",  "Young",   "Zimmerman"};
inline const char *const kStreets[] = {"Airport",    "Cargo",     "Commerce", "Freight", "Harbor",
                                       "Industrial", "Lakeside",  "Maple",    "Oak",     "Pine",
                                       "Ridge",      "Riverside", "Terminal", "Union",   "Willow",
                                       "Central",    "Aviation",  "Gateway",  "Park",    "Mill"};
inline const char *const kStreetKinds[] = {"Rd", "Blvd", "Ave", "St", "Dr", "Pkwy", "Way", "Ln"};
inline const char *const kUnits[] = {"Suite", "Bldg", "Unit", "Dock"};
inline const char *const kMailboxes[] = {"ap", "accounts", "billing", "info", "payables"};

struct Collector
{
    const char *id;
    const char *name;
};
inline const Collector kCollectors[] = {
    {"DW", "Dana Whitfield"}, {"RKM", "Roberto K. Marquez"}, {"JTS", "Janelle T. Soto"},
    {"AL", "Anton Lisowski"}, {"MBH", "Maribel Hutchins"},   {"TRV", "Tobias R. Vance"},
};
inline constexpr int kCollectorCount = int(sizeof(kCollectors) / sizeof(kCollectors[0]));
// One weight per entry of kCollectors, in the same order. The six weights add up to 100, so
// through weighted each is that collector's percent.
inline const int kCollectorWeights[kCollectorCount] = {22, 18, 18, 16, 14, 12};

inline const char *const kPortfolios[] = {
    "Altavia Domestic 2021", "Altavia Domestic 2022", "Altavia Domestic 2023", "Altavia Export 2023",
    "Altavia Domestic 2024", "Altavia Export 2024",   "Altavia Legal"};
inline constexpr int kPortfolioCount = int(sizeof(kPortfolios) / sizeof(kPortfolios[0]));

inline const char *const kStatuses[] = {"AD", "AEX", "BAN", "OOB", "PIF", "PP"};
// A literal rather than a count of kStatuses, so it and kStatusWeights must be kept at the list's
// six entries by hand.
inline constexpr int kStatusCount = 6;
inline const int kStatusWeights[kStatusCount] = {42, 10, 5, 9, 20, 14};
// Positions in kStatuses: index 2 is "BAN" and index 4 is "PIF". Reordering the list changes what
// they name.
inline constexpr int kBankrupt = 2;
inline constexpr int kPaidInFull = 4;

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
// One weight per NoteCode in enum order, adding up to 100; NoResponce, for example, comes up 34
// times in 100 through weighted.
inline const int kNoteWeights[NoteCodeCount] = {22, 8, 34, 3, 3, 6, 2, 5, 6, 5, 2, 4};

inline const char *const kWatchReasons[] = {"Bankruptcy stay", "Client hold", "Disputed in full",
                                            "Attorney review", "Check fraud alert"};
inline const char *const kDisputes[] = {"delivered late",     "billed twice",
                                        "weight overstated",  "consignee refused it",
                                        "rate not as quoted", "shipment arrived damaged"};
inline const char *const kCallTimes[] = {"9 AM", "10 AM", "11 AM", "1 PM", "2 PM", "3 PM", "4 PM"};
inline const char *const kCallDays[] = {"tomorrow",    "on Monday", "on Tuesday", "on Wednesday",
                                        "on Thursday", "on Friday", "next week"};
inline const char *const kAccountNotes[] = {
    "Ships weekly to FRA; AP cuts checks on Thursdays.",
    "Prefers email statements; no calls before 10 AM.",
    "Parent company pays from the Dallas office.",
    "Seasonal shipper (perishables), pays after harvest.",
    "New controller since spring; resend all invoices.",
    "Copies of signed delivery receipts requested before payment.",
};
inline const char *const kHighValueNotes[] = {
    "High value: CFO approves every payment over $10,000.",
    "High value: client asked for weekly status reports on this account.",
    "High value: guarantor on file; demand letter drafted.",
    "High value: partial payments accepted only with the client`s consent.",
};
inline const char *const kRecallTasks[] = {
    "Call back AP about the promise", "Follow up on the check in the mail",
    "Send waybill copies and call",   "Confirm the plan installment arrived",
    "Second demand letter due",       "Check the bankruptcy docket",
    "Ask for the remittance advice",  "Call the controller about the dispute",
};
inline const char *const kActionCodes[] = {"BUP", "ULD", "LSE", "REW"};
inline const char *const kAdjustmentCodes[] = {"WO", "CR", "RB", "DUP", "SVC"};
inline const char *const kAdjustmentRemarks[] = {
    "Rate corrected to the contract rate.",
    "Duplicate billing of the same waybill.",
    "Service failure credit approved by client.",
    "Weight re-measured at origin.",
    "Small balance written off.",
};

// ------------------------------------------------------------- formatting ---

inline QString latin(const char *text)
{
    // Latin-1 conversion is enough for the tables, whose text is plain ASCII.
    return QString::fromLatin1(text);
}

inline QStringList latinList(std::initializer_list<const char *> texts)
{
    // Builds the column names for Inserter's initializer-list constructor.
    QStringList list;
    for (const char *t : texts)
        list << latin(t);
    return list;
}

inline QString money(qint64 cents)
{
    // Groups the whole units in threes from the right. For 123456789 cents the whole part is
    // "1234567"; commas go in at 4 and then at 1, giving "1,234,567", and the rest 89 makes
    // "1,234,567.89". Likewise 5 cents gives "0.05".
    QString whole = QString::number(cents / 100);
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    const int rest = int(cents % 100);
    return whole + QLatin1Char('.') + QString::number(rest).rightJustified(2, QLatin1Char('0'));
}

inline QVariant amount(qint64 cents)
{
    return Money::fromCents(cents).toVariant();
}

inline QVariant orNull(const QString &text)
{
    // An empty text becomes an invalid QVariant rather than an empty string.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

inline QString digits(Rng &rng, int count)
{
    QString s;
    s.reserve(count);
    // One draw per digit, so leading zeros stay: digits(rng, 2) may give "07".
    for (int i = 0; i < count; ++i)
        s.append(QLatin1Char(char('0' + rng.between(0, 9))));
    return s;
}

// A phone number as it was drawn, in four bytes: the exchange and the line.
struct PhoneDraw
{
    quint16 exchange = 0;
    quint16 line = 0;

    QString text(const char *area) const
    {
        return QStringLiteral("(%1) %2-%3")
            .arg(latin(area))
            .arg(exchange)
            .arg(QString::number(line).rightJustified(4, QLatin1Char('0')));
    }
};

inline PhoneDraw drawPhone(Rng &rng)
{
    PhoneDraw d;
    // One draw for the exchange, then four more for the line.
    d.exchange = quint16(rng.between(201, 989));
    // The four digits add up to a number from 0 to 9999: draws 0, 4, 2 and 7 give 427.
    for (int i = 0; i < 4; ++i)
        d.line = quint16(d.line * 10 + rng.between(0, 9));
    return d;
}

inline QString phoneIn(Rng &rng, const char *area)
{
    return drawPhone(rng).text(area);
}

// A person's name as the indexes of its first and last name.
struct PersonDraw
{
    quint8 first = 0;
    quint8 last = 0;

    QString text() const { return latin(kFirstNames[first]) + QLatin1Char(' ') + latin(kLastNames[last]); }
};

inline PersonDraw drawPerson(Rng &rng)
{
    PersonDraw d;
    // Two draws, first name then last name.
    d.first = rng.pickIndex(kFirstNames);
    d.last = rng.pickIndex(kLastNames);
    return d;
}

inline QString personName(Rng &rng)
{
    return drawPerson(rng).text();
}

// A company name as the indexes it was drawn from: a place word or a
// surname, or two surnames (the second a place word where both came out
// the same), then the trade and the legal form.
struct CompanyDraw
{
    quint8 trade = 0;
    quint8 form = 0;
    quint8 kind = 0; // 0: place word, 1: surname, 2: two surnames
    quint8 first = 0;
    quint8 second = 0;
    bool secondIsPlace = false;

    QString text() const
    {
        const QString t = latin(kTrades[trade]);
        const QString f = latin(kLegalForms[form]);
        switch (kind) {
        case 0:
            return QStringLiteral("%1 %2 %3").arg(latin(kPlaceWords[first]), t, f);
        case 1:
            return QStringLiteral("%1 %2 %3").arg(latin(kSurnames[first]), t, f);
        default:
            // Kind 2 joins two names with an ampersand: first 3 and second 4 spell "Kowalski &
            // Brennan", followed by the trade and the form.
            return QStringLiteral("%1 & %2 %3 %4")
                .arg(latin(kSurnames[first]), latin(secondIsPlace ? kPlaceWords[second] : kSurnames[second]),
                     t, f);
        }
    }
};

inline CompanyDraw drawCompany(Rng &rng)
{
    CompanyDraw d;
    // Draws the trade, the form and the kind, then one or two indexes, or three when the surnames
    // repeat. text() reads only the stored fields.
    d.trade = rng.pickIndex(kTrades);
    d.form = rng.pickIndex(kLegalForms);
    d.kind = quint8(rng.between(0, 2));
    switch (d.kind) {
    case 0:
        d.first = rng.pickIndex(kPlaceWords);
        break;
    case 1:
        d.first = rng.pickIndex(kSurnames);
        break;
    default:
        d.first = rng.pickIndex(kSurnames);
        d.second = rng.pickIndex(kSurnames);
        // The surnames are all different, so this is true exactly when both indexes are the same.
        // The second name is then drawn from the place words, which costs one extra draw.
        if (qstrcmp(kSurnames[d.first], kSurnames[d.second]) == 0) {
            d.second = rng.pickIndex(kPlaceWords);
            d.secondIsPlace = true;
        }
        break;
    }
    return d;
}

inline QString companyName(Rng &rng)
{
    return drawCompany(rng).text();
}

// "Harbor Lane Freight Inc" -> "harborlanefreight": the letters and digits
// of every word but the legal form, at most `length` of them.
inline QString domainOf(const QString &company, int length)
{
    QStringList words = company.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The last word is dropped only when there are two or more, so a one-word text keeps its only
    // word, and a two-word trade such as "Air Cargo" keeps both.
    if (words.size() > 1)
        words.removeLast();
    QString d;
    for (const QString &word : std::as_const(words)) {
        for (QChar c : word) {
            if (c.isLetterOrNumber())
                d.append(c.toLower());
        }
    }
    // Filters first, then cuts: "O`Neil Freight Inc" becomes "oneilfreight", and a length of 5
    // gives "oneil".
    return d.left(length);
}

inline QString streetAddress(Rng &rng)
{
    // Three draws in order (number 10 to 9899, street, kind), giving text such as "4120 Cargo
    // Blvd".
    return QStringLiteral("%1 %2 %3")
        .arg(rng.between(10, 9899))
        .arg(latin(rng.pick(kStreets)))
        .arg(latin(rng.pick(kStreetKinds)));
}

inline QString zipIn(Rng &rng, const Place &place)
{
    // zip3 plus two drawn digits makes five. One time in five a four-digit suffix follows, so zip3
    // "331" may give "33107" or "33107-0412", using three or seven draws.
    QString zip = latin(place.zip3) + digits(rng, 2);
    if (rng.chance(20))
        zip += QLatin1Char('-') + digits(rng, 4);
    return zip;
}

inline QDate dayBetween(Rng &rng, const QDate &from, const QDate &to)
{
    // Both ends are included. An empty or reversed span returns from without a draw.
    if (to <= from)
        return from;
    return from.addDays(rng.between(0, int(from.daysTo(to))));
}

// A working minute of a day, seconds 0. The minute is meant as written (the
// wall clock, as stored); it is built without the local zone, which would
// have every one of a million values consult the system's zone rules.
inline QDateTime workingMinute(Rng &rng, const QDate &day)
{
    // Hours 8 to 18 with any minute, so times run from 08:00 to 18:59. The braced list draws the
    // hour before the minute.
    return QDateTime(day, QTime{rng.between(8, 18), rng.between(0, 59)}, Qt::UTC);
}

// `count` items spread over `buckets`: how many each bucket gets.
inline std::vector<int> spread(Rng &rng, int count, int buckets)
{
    // A bucket count of zero or less gives an empty vector and no draws. Otherwise each item costs
    // one draw, and the buckets add up to count (all zero when count is not positive).
    std::vector<int> out(std::size_t(std::max(buckets, 0)), 0);
    if (buckets <= 0)
        return out;
    for (int i = 0; i < count; ++i)
        ++out[std::size_t(rng.between(0, buckets - 1))];
    return out;
}

} // namespace torvale::DemoFill
