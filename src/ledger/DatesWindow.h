#pragma once

#include <QDialog>

class QDateEdit;

namespace torvale {

class AppContext;

// frmDates, "Enter Report Dates": the first and the last day of a report.
// Captioned "Cash Receipt Report" by the ledger window, "&Ok" hands the
// checks received in those days to the report facility for preview.
class DatesWindow : public QDialog
{
    Q_OBJECT

public:
    explicit DatesWindow(AppContext &context, QWidget *parent = nullptr);

    static QString cashReceiptCaption() { return QStringLiteral("Cash Receipt Report"); }

    // "&Ok": the report of the caption, then the window closes.
    void ok();

    QDateEdit *dteStart() const { return m_start; }
    QDateEdit *dteEnd() const { return m_end; }

private:
    AppContext &m_context;
    QDateEdit *m_start = nullptr;
    QDateEdit *m_end = nullptr;
};

} // namespace torvale
