#pragma once

#include "accounts/SearchWindow.h"

namespace torvale {

struct SearchKind;

// frmSearchOthers: the phone, fax, e-mail or street search, whose caption,
// label and status word the caller sets for its kind. Centred on the screen.
class SearchOthersDialog : public SearchWindow
{
    Q_OBJECT

public:
    explicit SearchOthersDialog(DialogResults &results, QWidget *parent = nullptr);

    void setKind(const SearchKind &kind);
};

} // namespace torvale
