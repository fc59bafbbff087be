#pragma once

#include "accounts/SearchWindow.h"

namespace torvale {

// frmSearchAccount: the account number to look for. Centred on the screen.
class SearchAccountDialog : public SearchWindow
{
    Q_OBJECT

public:
    explicit SearchAccountDialog(DialogResults &results, QWidget *parent = nullptr);
};

} // namespace torvale
