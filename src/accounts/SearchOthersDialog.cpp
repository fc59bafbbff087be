/*
 * A search window named frmSearchOthers, centred on the screen, whose caption, label and status
 * word come from a search kind.
 */
#include "accounts/SearchOthersDialog.h"

#include "accounts/SearchKinds.h"

namespace torvale {

SearchOthersDialog::SearchOthersDialog(DialogResults &results, QWidget *parent)
    : SearchWindow(results, QStringLiteral("frmSearchOthers"), parent)
{
    setCentredOnScreen(true);
}

void SearchOthersDialog::setKind(const SearchKind &kind)
{
    setTexts(kind.caption, kind.label, kind.statusWord);
}

} // namespace torvale
