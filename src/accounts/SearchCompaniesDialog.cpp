/*
 * Sets up the company search window with the texts of search kind 1; it does not ask to be centred
 * on the screen.
 */
#include "accounts/SearchCompaniesDialog.h"

#include "accounts/SearchKinds.h"

namespace torvale {

SearchCompaniesDialog::SearchCompaniesDialog(DialogResults &results, QWidget *parent)
    : SearchWindow(results, QStringLiteral("frmSearchCompanies"), parent)
{
    const SearchKind &kind = SearchKinds::all().at(1);
    setTexts(kind.caption, kind.label, kind.statusWord);
}

} // namespace torvale
