/*
 * Holds the fixed table of the six search kinds and two lookups into it: byOption matches the
 * chooser's caption exactly, and byColumn matches the column name in any letter case. The table is
 * built on the first call and lives for the rest of the program, so the pointers the lookups
 * return stay valid.
 */
#include "accounts/SearchKinds.h"

namespace torvale::SearchKinds {

const QVector<SearchKind> &all()
{
    using C = SearchList::Compare;
    // The phone format hint goes only on the Phone and Fax labels, whose Exact comparison matches
    // the stored text as typed, without trimming or case folding.
    const QString format = QStringLiteral("\nFormat:(###) ###-####");
    // The account and company search windows read entries 0 and 1 by index, so reordering this
    // table changes which texts those windows show.
    static const QVector<SearchKind> kinds{
        {QStringLiteral("Account Number"), QStringLiteral("Account"), QStringLiteral("Account Search"),
         QStringLiteral("Find Account Number..."), QStringLiteral("Account Search"), C::Number},
        {QStringLiteral("Company Name"), QStringLiteral("Company"), QStringLiteral("Company Search"),
         QStringLiteral("Find Company..."), QStringLiteral("Company Search"), C::Text},
        {QStringLiteral("Phone Number"), QStringLiteral("Phone"), QStringLiteral("Phone Search"),
         QStringLiteral("Search Phone Number...") + format, QStringLiteral("Phone Search"), C::Exact},
        {QStringLiteral("Fax Number"), QStringLiteral("Fax"), QStringLiteral("Fax Search"),
         QStringLiteral("Search Fax Number...") + format, QStringLiteral("Fax Search"), C::Exact},
        {QStringLiteral("Email Address"), QStringLiteral("Email"), QStringLiteral("Email Search"),
         QStringLiteral("Search Email Address..."), QStringLiteral("Email Search"), C::Text},
        {QStringLiteral("Street Address"), QStringLiteral("ADDRESS1"),
         QStringLiteral("Street Address Search"), QStringLiteral("Search Street Address..."),
         QStringLiteral("Street Search"), C::Text},
    };
    return kinds;
}

const SearchKind *byOption(const QString &option)
{
    for (const SearchKind &k : all()) {
        if (k.option == option)
            return &k;
    }
    return nullptr;
}

const SearchKind *byColumn(const QString &column)
{
    for (const SearchKind &k : all()) {
        // Any letter case matches, so Address1 finds the ADDRESS1 kind; the first match in table
        // order is returned.
        if (k.column.compare(column, Qt::CaseInsensitive) == 0)
            return &k;
    }
    return nullptr;
}

} // namespace torvale::SearchKinds
