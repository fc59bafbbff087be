#pragma once

#include "accounts/SearchWindow.h"

namespace torvale {

// frmSearchCompanies: the company name to look for. Centred on its owner.
class SearchCompaniesDialog : public SearchWindow
{
    Q_OBJECT

public:
    explicit SearchCompaniesDialog(DialogResults &results, QWidget *parent = nullptr);
};

} // namespace torvale
