/*
 * Builds two windows over the signed-in collector's recalls. MyRecallsWindow asks its CollectorDay
 * for the chosen day's recalls and rebuilds a sortable table from them. Each row's Due cell holds
 * the recall's index in m_recalls, so sorting, the chosen recall and the list in shown order all
 * map back through that index. Its buttons act on chosen() and hand the work to CollectorDay; the
 * table is rebuilt when the day's changed signal or the date editor fires. RecallNoticeWindow
 * gathers raised recalls once each by id, widens its list to the longest line and shows itself in
 * a corner without taking activation.
 */
#include "accounts/MyRecallsWindow.h"

#include "accounts/AccountSession.h"
#include "accounts/DialogResults.h"
#include "accounts/Recalls.h"
#include "accounts/SetRecallDialog.h"
#include "core/db/DbError.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/DesktopServices.h"
#include "core/values/DateEntry.h"

#include <QDateEdit>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace torvale {

namespace {

// The role that holds what a column sorts by.
constexpr int SortRole = Qt::UserRole + 1;
// The role of the first column that holds the recall's index in m_recalls.
constexpr int IndexRole = Qt::UserRole + 2;

// Compares cells by the value stored under SortRole instead of the shown text, so times, account
// numbers and lowercased company names sort by value.
class SortedItem : public QTableWidgetItem
{
public:
    SortedItem(const QString &text, const QVariant &key) : QTableWidgetItem(text) { setData(SortRole, key); }
    bool operator<(const QTableWidgetItem &other) const override
    {
        // Only a Less ordering counts; Equal, Greater and Unordered (values QVariant cannot
        // compare) all count as not less.
        return QVariant::compare(data(SortRole), other.data(SortRole)) == QPartialOrdering::Less;
    }
};

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // The button never becomes the window's default button when it takes the focus.
    b->setAutoDefault(false);
    return b;
}

QString headingFor(int count)
{
    // For example a count of 1 gives the singular heading, while 3 gives "3 recalls are due on
    // other accounts".
    return count == 1 ? QObject::tr("A recall is due on another account")
                      : QObject::tr("%1 recalls are due on other accounts").arg(count);
}

QString dueText(const DayRecall &r, const QDate &shownDay)
{
    const QString time = DateEntry::formatTime(r.time);
    // The day is left out only when the recall falls on the shown day; a recall from an earlier
    // day shows its day text, then the time.
    return r.day == shownDay ? time : RecallText::dayText(r.day) + QLatin1Char(' ') + time;
}

} // namespace

MyRecallsWindow::MyRecallsWindow(CollectorDay &day, QWidget *parent) : QWidget(parent, Qt::Window), m_day(day)
{
    setObjectName(QStringLiteral("frmMyRecalls"));
    setWindowTitle(tr("My Recalls"));

    auto *lblDay = new QLabel(tr("&Day"), this);
    m_dtpDay = new QDateEdit(this);
    m_dtpDay->setObjectName(QStringLiteral("dtpDay"));
    m_dtpDay->setCalendarPopup(true);
    m_dtpDay->setDisplayFormat(QStringLiteral("M/d/yyyy"));
    // The date is set before dateChanged is connected below, so this first change runs no reload
    // before the grid exists; reload is called explicitly at the end.
    m_dtpDay->setDate(day.session().context().clock().today());
    lblDay->setBuddy(m_dtpDay);
    m_lblCount = new QLabel(this);
    m_lblCount->setObjectName(QStringLiteral("lblCount"));

    m_grid = new QTableWidget(0, ColumnCount, this);
    m_grid->setObjectName(QStringLiteral("grdRecalls"));
    m_grid->setAccessibleName(tr("Recalls"));
    m_grid->setHorizontalHeaderLabels(
        {tr("Due"), tr("Account"), tr("Company"), tr("Local time"), tr("Task"), tr("Late")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(false);
    m_grid->horizontalHeader()->setSectionResizeMode(CompanyColumn, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setSectionResizeMode(TaskColumn, QHeaderView::Stretch);
    m_grid->setSortingEnabled(true);
    // Due ascending is only the first order; fill reads the header's indicator each time, so a
    // column the user picked keeps its sort.
    m_grid->sortByColumn(DueColumn, Qt::AscendingOrder);
    // Return and Enter on the grid are handled in eventFilter.
    m_grid->installEventFilter(this);

    auto *top = new QHBoxLayout;
    top->addWidget(lblDay);
    top->addWidget(m_dtpDay);
    top->addStretch(1);
    top->addWidget(m_lblCount);

    auto *cmdGo = button(this, "cmdGoToAccount", tr("&Go to Account"));
    auto *cmdDismiss = button(this, "cmdDismiss", RecallText::dismissCaption());
    auto *cmdSnooze = button(this, "cmdSnooze", RecallText::snoozeCaption());
    auto *cmdReschedule = button(this, "cmdReschedule", RecallText::rescheduleCaption());
    auto *cmdClose = button(this, "cmdClose", tr("&Close"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {cmdGo, cmdDismiss, cmdSnooze, cmdReschedule})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(900, 420);

    connect(cmdGo, &QPushButton::clicked, this, &MyRecallsWindow::goToAccount);
    connect(cmdDismiss, &QPushButton::clicked, this, &MyRecallsWindow::dismiss);
    connect(cmdSnooze, &QPushButton::clicked, this, &MyRecallsWindow::snooze);
    connect(cmdReschedule, &QPushButton::clicked, this, &MyRecallsWindow::reschedule);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    // The lambda drops the row, the column and the bool result of goToAccount.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { goToAccount(); });
    connect(m_dtpDay, &QDateEdit::dateChanged, this, &MyRecallsWindow::reload);
    connect(&m_day, &CollectorDay::changed, this, &MyRecallsWindow::reload);
    reload();
}

QDate MyRecallsWindow::day() const
{
    return m_dtpDay->date();
}

void MyRecallsWindow::setDay(const QDate &day)
{
    m_dtpDay->setDate(day);
}

void MyRecallsWindow::reload()
{
    try {
        // On a DbError the message is shown and the grid keeps the rows it had.
        fill(m_day.listFor(day()));
    } catch (const DbError &e) {
        m_day.session().context().services().message(e.description());
    }
}

void MyRecallsWindow::fill(const QList<DayRecall> &recalls)
{
    // The chosen recall is read before m_recalls is replaced, since chosen() looks it up through
    // the index stored in the grid.
    const std::optional<DayRecall> was = chosen();
    m_recalls = recalls;
    AppContext &context = m_day.session().context();
    const QDateTime now = context.clock().now();
    const QDate shownDay = day();
    const int sortColumn = m_grid->horizontalHeader()->sortIndicatorSection();
    const Qt::SortOrder order = m_grid->horizontalHeader()->sortIndicatorOrder();
    // With sorting on, the table would re-sort after each setItem and move rows under the loop's
    // row index i.
    m_grid->setSortingEnabled(false);
    m_grid->setRowCount(int(recalls.size()));
    int chosenRow = -1;
    for (int i = 0; i < int(recalls.size()); ++i) {
        const DayRecall &r = recalls.at(i);
        auto *due = new SortedItem(dueText(r, shownDay), r.due());
        // Only the Due cell carries IndexRole; shownRecalls, chosen and the reselection below all
        // map a row back through it.
        due->setData(IndexRole, i);
        m_grid->setItem(i, DueColumn, due);
        auto *account = new SortedItem(QString::number(r.account), r.account);
        account->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setItem(i, AccountColumn, account);
        m_grid->setItem(i, CompanyColumn, new SortedItem(r.company, r.company.toLower()));
        const std::optional<DebtorTime::LocalTime> local =
            DebtorTime::localTime(r.state, now, m_day.officeHours());
        // Sorted by the debtor's wall clock; a state without a zone last.
        auto *localItem = new SortedItem(local ? DebtorTime::text(*local) : QString(),
                                         local ? local->time.time().msecsSinceStartOfDay() : 100000000);
        // A debtor whose local time falls outside open hours is shown in red.
        if (local && !local->open)
            localItem->setForeground(QColor(Qt::red));
        m_grid->setItem(i, LocalTimeColumn, localItem);
        m_grid->setItem(i, TaskColumn, new SortedItem(r.task, r.task));
        // Late sorts by seconds from the due time to now; for example due at 9:00 and now 9:30
        // gives 1800, and a future recall gives a negative number.
        m_grid->setItem(i, LateColumn, new SortedItem(lateText(r.due(), now), r.due().secsTo(now)));
        if (was && was->id == r.id)
            chosenRow = i;
    }
    m_grid->setSortingEnabled(true);
    // The column and order saved from the header before the rebuild are applied again.
    m_grid->sortByColumn(sortColumn, order);
    m_grid->resizeColumnToContents(DueColumn);
    m_grid->resizeColumnToContents(AccountColumn);
    m_grid->resizeColumnToContents(LocalTimeColumn);
    m_grid->resizeColumnToContents(LateColumn);
    // chosenRow holds the old recall's index in the new list, not its display row, so this loop
    // finds the sorted row whose Due cell carries that index.
    if (chosenRow >= 0) {
        for (int row = 0; row < m_grid->rowCount(); ++row)
            if (m_grid->item(row, DueColumn)->data(IndexRole).toInt() == chosenRow)
                m_grid->selectRow(row);
    } else if (m_grid->rowCount() > 0) {
        m_grid->selectRow(0);
    }
    // For example 5 recalls of which 2 are due at or before now read as the count text followed by
    // ", 2 due".
    const int dueNow = int(std::count_if(recalls.cbegin(), recalls.cend(),
                                         [&now](const DayRecall &r) { return r.due() <= now; }));
    m_lblCount->setText(tr("%1, %2 due").arg(RecallText::countText(int(recalls.size()))).arg(dueNow));
}

QList<DayRecall> MyRecallsWindow::shownRecalls() const
{
    QList<DayRecall> shown;
    // Display rows are walked in order, so the result follows the current sort.
    for (int row = 0; row < m_grid->rowCount(); ++row)
        shown << m_recalls.at(m_grid->item(row, DueColumn)->data(IndexRole).toInt());
    return shown;
}

void MyRecallsWindow::choose(int row)
{
    if (row >= 0 && row < m_grid->rowCount())
        m_grid->selectRow(row);
}

std::optional<DayRecall> MyRecallsWindow::chosen() const
{
    const int row = m_grid->currentRow();
    // currentRow is -1 when nothing is current; a row without a Due item, or an index outside
    // m_recalls, also gives nothing.
    if (row < 0 || row >= m_grid->rowCount() || !m_grid->item(row, DueColumn))
        return std::nullopt;
    const int index = m_grid->item(row, DueColumn)->data(IndexRole).toInt();
    if (index < 0 || index >= m_recalls.size())
        return std::nullopt;
    return m_recalls.at(index);
}

bool MyRecallsWindow::goToAccount()
{
    const std::optional<DayRecall> r = chosen();
    // Without a chosen recall this returns false and the free goToAccount is never called.
    return r && torvale::goToAccount(m_day.session(), m_day.screen(), r->account);
}

void MyRecallsWindow::dismiss()
{
    // The grid is not reloaded here; it follows when CollectorDay emits changed.
    if (const std::optional<DayRecall> r = chosen())
        m_day.dismiss(*r);
}

void MyRecallsWindow::snooze()
{
    if (const std::optional<DayRecall> r = chosen())
        m_day.snooze(*r);
}

void MyRecallsWindow::reschedule()
{
    const std::optional<DayRecall> r = chosen();
    if (!r)
        return;
    DialogResults &results = m_day.session().dialogResults();
    results.clear(); // the close box leaves no outcome
    {
        // The dialog lives only in this block; its outcome is read afterwards from the shared
        // results, not from the dialog.
        SetRecallDialog dialog(results, m_day.session().context().clock(), QString::number(r->account), this);
        m_run(dialog);
    }
    if (results.status() != RecallText::recallWord())
        return; // cancelled: the recall stays as it was
    // Value 0 holds the day and value 1 the time; if either fails to parse, both raw texts are
    // shown and the recall is left unchanged.
    const QDate newDay = RecallText::parseDay(results.value(0));
    const std::optional<QTime> time = RecallText::parseTime(results.value(1));
    if (!newDay.isValid() || !time) {
        m_day.session().context().services().message(
            tr("The recall's day or time is not valid: %1 %2").arg(results.value(0), results.value(1)));
        return;
    }
    m_day.reschedule(*r, newDay, *time);
}

bool MyRecallsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both the main Return key and the keypad Enter open the account; the key is consumed so
        // the grid does not handle it too.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            goToAccount();
            return true;
        }
    }
    // Every other event goes on to the base handling.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The notice

RecallNoticeWindow::RecallNoticeWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("frmRecallNotice"));
    setWindowTitle(tr("Recalls due"));
    // Typing goes on where it was: the notice never takes the activation,
    // neither when it shows nor when the window manager looks for a window
    // to give the focus to after another one closed. Its buttons take clicks.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);

    m_lblHeading = new QLabel(this);
    m_lblHeading->setObjectName(QStringLiteral("lblHeading"));
    QFont f = m_lblHeading->font();
    f.setBold(true);
    m_lblHeading->setFont(f);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstDue"));
    m_list->setAccessibleName(tr("Recalls due"));
    // The first minimum width fits a sample line plus 24 pixels; addRecalls widens it further when
    // a real line is longer.
    m_list->setMinimumWidth(m_list->fontMetrics().horizontalAdvance(QStringLiteral(
                                "12/31/2026 12:30 PM  Account 1000000  Charlie Logistics Intl")) +
                            24);
    m_lblOverdue = new QLabel(this);
    m_lblOverdue->setObjectName(QStringLiteral("lblOverdue"));
    // The overdue label stays hidden until showOverdue.
    m_lblOverdue->hide();

    m_cmdGo = button(this, "cmdGoToAccount", tr("&Go to Account"));
    auto *cmdMine = button(this, "cmdMyRecalls", tr("My &Recalls"));
    auto *cmdClose = button(this, "cmdClose", tr("&Close"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdGo);
    buttons->addWidget(cmdMine);
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblHeading);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_lblOverdue);
    layout->addLayout(buttons);
    resize(sizeHint().width(), 220);

    connect(m_cmdGo, &QPushButton::clicked, this, [this] {
        if (const std::optional<DayRecall> r = chosen())
            emit goToAccountRequested(*r);
    });
    // A double-click clicks Go to Account, so it goes through the same chosen() lookup and signal.
    connect(m_list, &QListWidget::itemDoubleClicked, m_cmdGo, &QPushButton::click);
    connect(cmdMine, &QPushButton::clicked, this, &RecallNoticeWindow::myRecallsRequested);
    connect(cmdClose, &QPushButton::clicked, this, [this] {
        // The recalls, lines and overdue label are cleared before closing, so a later addRecalls
        // starts a fresh notice.
        m_recalls.clear();
        m_list->clear();
        m_lblOverdue->hide();
        close();
    });
}

void RecallNoticeWindow::addRecalls(const QList<DayRecall> &recalls)
{
    for (const DayRecall &r : recalls) {
        // A recall whose id is already listed is skipped, so raising it again adds no second line.
        if (std::any_of(m_recalls.cbegin(), m_recalls.cend(),
                        [&r](const DayRecall &o) { return o.id == r.id; }))
            continue;
        m_recalls << r;
        QString line =
            QStringLiteral("%1  %2 %3  %4")
                .arg(DateEntry::formatTime(r.time), tr("Account"), QString::number(r.account), r.company);
        if (!r.task.isEmpty())
            line += QLatin1Char('\n') + r.task; // the task on a line of its own, below
        m_list->addItem(line);
    }
    // Wide enough for the longest line: nothing is cut off.
    int widest = 0;
    // Each text line of an entry is measured apart, since the task adds a second line under the
    // first.
    for (const QString &line : lines())
        for (const QString &part : line.split(QLatin1Char('\n')))
            widest = std::max(widest, m_list->fontMetrics().horizontalAdvance(part));
    const int wanted =
        widest + 2 * m_list->frameWidth() + m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
    if (m_list->minimumWidth() < wanted) {
        m_list->setMinimumWidth(wanted);
        adjustSize();
    }
    m_lblHeading->setText(headingFor(int(m_recalls.size())));
    // The first line is chosen only when none is current, so a line the user picked stays chosen.
    if (m_list->currentRow() < 0 && m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_cmdGo->setEnabled(!m_recalls.isEmpty());
    showWithoutFocus();
}

void RecallNoticeWindow::showOverdue(int count)
{
    // 1 gives the singular sentence; any other count goes into the plural one.
    m_lblOverdue->setText(count == 1 ? tr("1 recall is overdue from earlier days.")
                                     : tr("%1 recalls are overdue from earlier days.").arg(count));
    m_lblOverdue->show();
    if (m_recalls.isEmpty())
        m_lblHeading->setText(tr("Overdue recalls"));
    m_cmdGo->setEnabled(!m_recalls.isEmpty());
    showWithoutFocus();
}

QStringList RecallNoticeWindow::lines() const
{
    QStringList l;
    for (int i = 0; i < m_list->count(); ++i)
        l << m_list->item(i)->text();
    return l;
}

QString RecallNoticeWindow::overdueText() const
{
    // isVisibleTo(this) ignores whether the notice itself is shown, so the text is returned while
    // the notice is hidden as long as showOverdue showed the label.
    return m_lblOverdue->isVisibleTo(this) ? m_lblOverdue->text() : QString();
}

std::optional<DayRecall> RecallNoticeWindow::chosen() const
{
    if (m_recalls.isEmpty())
        return std::nullopt;
    const int row = m_list->currentRow();
    // An out-of-range row falls back to the first recall; lines and recalls stay in step because
    // each recall adds one line and drop removes both at the same position.
    return m_recalls.at(row >= 0 && row < m_recalls.size() ? row : 0);
}

void RecallNoticeWindow::drop(qlonglong id)
{
    for (qsizetype i = 0; i < m_recalls.size(); ++i) {
        if (m_recalls.at(i).id == id) {
            m_recalls.removeAt(i);
            // takeItem takes the item out of the list's ownership, so it is deleted here.
            delete m_list->takeItem(int(i));
            break;
        }
    }
    m_cmdGo->setEnabled(!m_recalls.isEmpty());
    // The notice closes only when no recall is left and no overdue count is shown; an id not
    // listed changes nothing but the button state and heading.
    if (m_recalls.isEmpty() && !m_lblOverdue->isVisibleTo(this))
        close();
    else if (!m_recalls.isEmpty())
        m_lblHeading->setText(headingFor(int(m_recalls.size())));
}

void RecallNoticeWindow::showWithoutFocus()
{
    if (!isVisible()) {
        // Only a hidden notice is placed, so one already showing keeps its position.
        placeInCorner();
        show();
    }
    raise(); // above the screen, but the keyboard stays where it was
}

void RecallNoticeWindow::placeInCorner()
{
    // In the bottom right-hand corner of the owner's work area (below its
    // menu bar and buttons, above its status bar), where desktops put their
    // notices; it stays on top, so anywhere higher it would hide the menus
    // and the account. Without an owner, in that corner of the screen.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    QRect area = screen ? screen->availableGeometry() : QRect();
    if (const auto *owner =
            qobject_cast<const QMainWindow *>(parentWidget() ? parentWidget()->window() : nullptr);
        owner && owner->isVisible() && owner->centralWidget()) {
        const QWidget *work = owner->centralWidget();
        const QRect workArea(work->mapToGlobal(QPoint(0, 0)), work->size());
        // The work area is the central widget's rectangle in global coordinates, cut to the
        // screen's available area when that is valid.
        area = area.isValid() ? area.intersected(workArea) : workArea;
    }
    if (!area.isValid())
        return;
    // The frame is not known before the first show: leave room for a title bar.
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int margin = style()->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, this);
    const QSize frame(width(), height() + titleBar);
    // For example an area right edge of 1919, a margin of 9 and a width of 400 put the left at
    // 1510; std::max keeps the corner inside the area when the window is larger.
    const QPoint topLeft(std::max(area.left(), area.right() - margin - frame.width()),
                         std::max(area.top(), area.bottom() - margin - frame.height()));
    move(topLeft);
}

} // namespace torvale
