#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace torvale {

class AppContext;
class CheckResultList;
class MaskedDateBox;

// frmSearchCheck, "Search Page": finds ledger entries by check number, date
// received or both, on the shared connection. The boxes are emptied only
// when something was found.
class SearchCheckWindow : public QDialog
{
    Q_OBJECT

public:
    explicit SearchCheckWindow(AppContext &context, QWidget *parent = nullptr);

    // "Click for &Search" and Enter in the check-number box.
    void search();

    QLineEdit *txtSearchChk() const { return m_checkNo; }
    MaskedDateBox *mskSearchDt() const { return m_date; }
    CheckResultList *lvwResults() const { return m_results; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    AppContext &m_context;
    QLineEdit *m_checkNo = nullptr;
    MaskedDateBox *m_date = nullptr;
    CheckResultList *m_results = nullptr;
};

} // namespace torvale
