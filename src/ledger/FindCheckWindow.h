#pragma once

#include <QDialog>

namespace torvale {

// frmFindCheck, "Find Check": the chooser of a check search by account
// number, check number or check amount. Not modal; a choice hides it and
// hands the chosen button's caption to whoever listens.
class FindCheckWindow : public QDialog
{
    Q_OBJECT

public:
    explicit FindCheckWindow(QWidget *parent = nullptr);

    // Presses the button of that caption ("Account Number", "Check Number", "Check Amount").
    void choose(const QString &caption);

signals:
    // The caption of the search button pressed, once the chooser is hidden.
    void chosen(const QString &checkSearchField);
};

} // namespace torvale
