/*
 * Sets up the account number search window with the texts of search kind 0 and centres it on the
 * screen.
 */
#include "accounts/SearchAccountDialog.h"

#include "accounts/SearchKinds.h"

namespace torvale {

SearchAccountDialog::SearchAccountDialog(DialogResults &results, QWidget *parent)
    : SearchWindow(results, QStringLiteral("frmSearchAccount"), parent)
{
    const SearchKind &kind = SearchKinds::all().at(0);
    setTexts(kind.caption, kind.label, kind.statusWord);
    setCentredOnScreen(true);
}

} // namespace torvale
