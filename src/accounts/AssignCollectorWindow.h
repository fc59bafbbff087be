#pragma once

#include "ui/RecordBrowser.h"

class QLabel;

namespace torvale {

class DialogResults;

// frmAssignCollector, "Assign collector": the collectors in a grid (the
// record browser's grid and keys, without bars or record label) and the
// account number put in by the caller. "&Assign" hands the status "assign
// collector" and the chosen row's ID to the dialog result slots and closes
// accepted; "&Back", Escape and the close box close without a word.
class AssignCollectorWindow : public RecordBrowser
{
    Q_OBJECT

public:
    AssignCollectorWindow(AppContext &context, DialogResults &results, const QString &account,
                          QWidget *parent = nullptr);

    // Opens the collectors on a connection of the window's own; false (the
    // failure shown) when they cannot be read.
    bool load();

    QLabel *accountLabel() const { return m_account; }
    QPushButton *assignButton() const { return m_assign; }
    QPushButton *backButton() const { return m_back; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void assign();

    DialogResults &m_results;
    QLabel *m_account = nullptr;
    QPushButton *m_assign = nullptr;
    QPushButton *m_back = nullptr;
};

} // namespace torvale
