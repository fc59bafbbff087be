#pragma once

#include "ui/RecordBrowser.h"

class QLabel;

namespace torvale {

// frmViewRecall: every recall of one account, all days and statuses, in a
// record browser with Delete and Back. The caller puts the account number
// into lblData before opening it; the window reads the recalls on its own
// connection when it is shown.
class ViewRecallWindow : public RecordBrowser
{
    Q_OBJECT

public:
    explicit ViewRecallWindow(AppContext &context, QWidget *parent = nullptr);

    // lblData.
    void setAccount(const QString &account);
    QString account() const;

    // Deletes the current recall; "There are no recalls" when there is none.
    void deleteRow() override;
    // Closes the list and the connection, then the window.
    void back() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openList();

    QLabel *m_lblData = nullptr;
};

} // namespace torvale
