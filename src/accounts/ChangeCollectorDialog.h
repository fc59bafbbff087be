#pragma once

#include <QDialog>

class QPushButton;

namespace torvale {

class DialogResults;

// frmChangeCollector, "Change collector": "Change Collector" sets the status
// "collector" and closes accepted, so the caller opens the collector chooser;
// "&Cancel" and the close box close without a word.
class ChangeCollectorDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ChangeCollectorDialog(DialogResults &results, QWidget *parent = nullptr);

    QPushButton *changeButton() const { return m_change; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    DialogResults &m_results;
    QPushButton *m_change = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace torvale
