#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QToolButton;

namespace torvale {

class AppContext;
class CheckResultList;
class Connection;

// frmShowCheck, "Search Page": runs the check search its opener chose (by
// account number, check number or check amount) on a connection of its own.
// The search box is emptied after every search.
class CheckResultsWindow : public QDialog
{
    Q_OBJECT

public:
    CheckResultsWindow(AppContext &context, const QString &checkSearchField, QWidget *parent = nullptr);
    ~CheckResultsWindow() override;

    // CmdFindAccount and Enter in the search box.
    void findChecks();

    QLabel *Label1() const { return m_prompt; }
    QLineEdit *txtSearch() const { return m_search; }
    CheckResultList *lvwResults() const { return m_results; }

private:
    AppContext &m_context;
    QString m_field;
    std::shared_ptr<Connection> m_connection;
    CheckResultList *m_results = nullptr;
    QLabel *m_prompt = nullptr;
    QLineEdit *m_search = nullptr;
};

} // namespace torvale
