#pragma once

#include "core/files/ReportDocument.h"
#include "ui/BackgroundQuery.h"

#include <QDialog>

#include <functional>

class QAbstractItemModel;
class QLabel;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTableView;

namespace torvale {

class AppContext;
class ReportChartView;
class ReportTableSort;

// What a manager's report window has whatever it shows: its figures worked
// out on a connection of its own in the background (BackgroundQuery), Show,
// a busy bar and Cancel while they are, a status line, a chart above a
// sortable table (ReportTableSort, the total row kept last), Print (the
// report in a preview) and Close. The rows shown before stay usable while
// new ones are computed, and stay after a Cancel or a failure.
//
// A window built on it makes its own fields first, then the buttons
// (createButtons); its table, its chart, their splitter and the status line
// (createTable, createChart, createSplitter, createStatusLine) in the order
// that gives its focus chain and accessibility tree; the labels of its
// fields (labelFields) and last the layout (layOut); then it computes its
// first figures.
class ComputedReportWindow : public QDialog
{
    Q_OBJECT

public:
    ~ComputedReportWindow() override;

    // Computes the figures of the fields as they are; nothing while a
    // computation goes on.
    virtual void refresh() = 0;
    // Stops the computation going on; the figures shown before stay.
    void cancel();
    bool isComputing() const;

    QTableView *table() const { return m_table; }
    ReportChartView *chartView() const { return m_chart; }
    // What the status line says (what is shown, "Cancelled...", a failure).
    QString statusText() const;
    // The report of the figures shown, in the table's order, with the chart.
    virtual ReportDocument report() const = 0;

signals:
    // The figures arrived (or the computation failed or was cancelled).
    void computed();

protected:
    // The status line's texts after a Cancel and after a failure (whose
    // description the window then shows as a message).
    struct OutcomeTexts
    {
        QString cancelled;
        QString failed;
    };

    // `connectionString` is the database the window opens its own
    // connection to.
    ComputedReportWindow(AppContext &context, const QString &connectionString, QWidget *parent);

    AppContext &context() const { return m_context; }
    const QString &connectionString() const { return m_connectionString; }
    ReportTableSort *sort() const { return m_sort; }

    // Show, Cancel, the busy bar, Print and Close.
    void createButtons();
    // The table (`objectName`, `accessibleName`) showing `model` through the sort.
    void createTable(QAbstractItemModel *model, const QString &objectName, const QString &accessibleName);
    void createChart(const QString &objectName, const QString &accessibleName);
    // The status line and the background connection.
    void createStatusLine();
    // The splitter of the chart above the table, their shares of its height.
    void createSplitter(int chartStretch, int tableStretch);
    // A field of the top row: the label's text (with its shortcut), the
    // field and the field's accessible name.
    struct Field
    {
        QString label;
        QWidget *widget = nullptr;
        QString accessibleName;
    };
    // Makes the labels of `fields`; the fields and their labels in the
    // order of the top row.
    QList<QWidget *> labelFields(const QList<Field> &fields);
    // The fields and their labels (`fields`, in a row), then Show, the busy
    // bar and Cancel; below them the chart and the table; below those the
    // status line, Print and Close. The window is then `size` large.
    void layOut(const QList<QWidget *> &fields, const QSize &size);

    // Runs `work` on the window's connection: Show is disabled, the busy bar
    // and Cancel show and the status line says `busy` until it ends. Then
    // `shown` is called when it worked (it shows the figures and says so on
    // the status line); a Cancel or a failure leave the figures shown, and
    // the status line says so (with `texts`). `computed` follows in each case.
    void compute(BackgroundQuery::Work work, std::function<void()> shown, const QString &busy,
                 const OutcomeTexts &texts);
    void setStatusText(const QString &text);

private:
    void setComputing(bool computing);
    void print();

    AppContext &m_context;
    QString m_connectionString;
    QPushButton *m_show = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_close = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
    QTableView *m_table = nullptr;
    ReportChartView *m_chart = nullptr;
    QSplitter *m_splitter = nullptr;
    ReportTableSort *m_sort = nullptr;
    BackgroundQuery *m_background = nullptr;
};

} // namespace torvale
