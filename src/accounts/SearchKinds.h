#pragma once

#include "accounts/SearchList.h"

#include <QString>
#include <QVector>

namespace torvale {

// The six ways of finding an account: the chooser's option, the column
// looked at, the search window's caption and label, and the status word the
// window hands back.
struct SearchKind
{
    QString option;     // "Account Number", ...
    QString column;     // Account, Company, Phone, Fax, Email, ADDRESS1 (then ADDRESS2)
    QString caption;    // "Account Search", ...
    QString label;      // "Find Account Number...", ...
    QString statusWord; // "Account Search", ...
    SearchList::Compare compare = SearchList::Compare::Text;
};

namespace SearchKinds {

// In the chooser's order, top to bottom.
const QVector<SearchKind> &all();
// The kind with this option caption; nullptr for any other text.
const SearchKind *byOption(const QString &option);
// The kind that searches this column (Phone, Fax, Email, Address1; any letter case).
const SearchKind *byColumn(const QString &column);

} // namespace SearchKinds
} // namespace torvale
