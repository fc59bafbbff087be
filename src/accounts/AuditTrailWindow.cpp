/*
 * A resizable dialog that lists audit entries in a read-only grid, with user and date filters
 * above it and Print, Export and Close below. A reader function, installed with setReader, does
 * the query. load() checks the filter, refreshes the user list, runs the reader on the shared
 * connection and redraws the grid. The grid, the printout and the CSV file are all built from one
 * ReportDocument, whose shape depends on the Layout given at construction. AccountHistoryWindow
 * switches its reader and title to follow the account the session shows, and the free functions
 * add its menu item and open one window per screen.
 */
#include "accounts/AuditTrailWindow.h"

#include "accounts/AccountScreen.h"
#include "accounts/AccountScreenMenus.h"
#include "accounts/AccountSession.h"
#include "core/db/DbError.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/DesktopServices.h"
#include "core/values/DateEntry.h"
#include "ui/ReportOutput.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace torvale {

namespace {

// Sets the object and accessible names and returns the widget, so each widget is created and named
// in one expression.
template <typename W> W *named(W *widget, const char *objectName, const QString &accessible)
{
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setAccessibleName(accessible);
    return widget;
}

} // namespace

AuditTrailWindow::AuditTrailWindow(AppContext &context, const QString &title, Layout layout, QWidget *parent)
    : QDialog(parent), m_context(context), m_layout(layout)
{
    // Through setTitle, m_title stays the same as the window title; messages, reports and file
    // names all use m_title.
    setTitle(title);
    setSizeGripEnabled(true);
    resize(1000, 560);

    auto *filters = new QHBoxLayout;
    auto *userCaption = named(new QLabel(tr("&User:"), this), "lblUser", tr("User"));
    m_user = named(new QComboBox(this), "cboUser", tr("User"));
    m_user->setMinimumWidth(160);
    userCaption->setBuddy(m_user);
    auto *fromCaption = named(new QLabel(tr("&From:"), this), "lblFrom", tr("From"));
    m_from = named(new QLineEdit(this), "txtFrom", tr("From date"));
    m_from->setPlaceholderText(tr("m/d/yyyy"));
    m_from->setMaximumWidth(110);
    fromCaption->setBuddy(m_from);
    auto *toCaption = named(new QLabel(tr("&To:"), this), "lblTo", tr("To"));
    m_to = named(new QLineEdit(this), "txtTo", tr("To date"));
    m_to->setPlaceholderText(tr("m/d/yyyy"));
    m_to->setMaximumWidth(110);
    toCaption->setBuddy(m_to);
    m_show = named(new QPushButton(tr("&Show"), this), "cmdShow", tr("Show"));
    // As the default button, Show runs when Enter is pressed in a date field.
    m_show->setDefault(true);
    filters->addWidget(userCaption);
    filters->addWidget(m_user);
    filters->addSpacing(12);
    filters->addWidget(fromCaption);
    filters->addWidget(m_from);
    filters->addWidget(toCaption);
    filters->addWidget(m_to);
    filters->addWidget(m_show);
    filters->addStretch();

    m_grid = named(new QTableWidget(this), "grdTrail", tr("Audit entries"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // The last column (what changed, or the new value) takes the width that
    // is left and wraps its text; the row grows to show all of it.
    m_grid->setWordWrap(true);
    // Together with word wrap, this keeps long change texts from being cut off with an ellipsis.
    m_grid->setTextElideMode(Qt::ElideNone);

    auto *buttons = new QHBoxLayout;
    m_count = named(new QLabel(this), "lblCount", tr("Entries shown"));
    m_print = named(new QPushButton(tr("&Print"), this), "cmdPrint", tr("Print"));
    m_export = named(new QPushButton(tr("&Export..."), this), "cmdExport", tr("Export"));
    m_close = named(new QPushButton(tr("&Close"), this), "cmdClose", tr("Close"));
    buttons->addWidget(m_count);
    buttons->addStretch();
    buttons->addWidget(m_print);
    buttons->addWidget(m_export);
    buttons->addWidget(m_close);

    auto *layoutBox = new QVBoxLayout(this);
    layoutBox->addLayout(filters);
    layoutBox->addWidget(m_grid, 1);
    layoutBox->addLayout(buttons);

    connect(m_show, &QPushButton::clicked, this, [this] { load(); });
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    connect(m_export, &QPushButton::clicked, this, [this] { exportCsv(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void AuditTrailWindow::setTitle(const QString &title)
{
    m_title = title;
    setWindowTitle(title);
}

// The user comes from the combo's data, which is empty for everyone. An empty date field sets no
// bound, and any date text that fails to parse makes the whole filter nullopt.
std::optional<AuditStore::Filter> AuditTrailWindow::filter() const
{
    AuditStore::Filter f;
    f.user = m_user->currentData().toString();
    // Each pair binds a text field to the filter date it fills.
    for (auto [field, date] : {std::pair{m_from, &f.from}, std::pair{m_to, &f.to}}) {
        const QString text = field->text().trimmed();
        if (text.isEmpty())
            continue;
        const std::optional<QDate> parsed = DateEntry::parseDate(text);
        if (!parsed)
            return std::nullopt;
        *date = *parsed;
    }
    return f;
}

bool AuditTrailWindow::load()
{
    DesktopServices &services = m_context.services();
    const std::optional<AuditStore::Filter> f = filter();
    if (!f) {
        services.message(tr("Type the dates as month/day/year, for example 1/31/2026, or leave them empty."),
                         m_title);
        return false;
    }
    // Without a reader, the load fails silently and the grid is left as it was.
    if (!m_reader)
        return false;
    try {
        const std::shared_ptr<Connection> connection = m_context.sharedConnection();
        // The user list is read again on every load, so names the trail has gained since the last
        // load appear.
        fillUsers(AuditStore::users(*connection));
        // A DbError from either query is caught here, and the grid keeps its last contents.
        m_entries = m_reader(*connection, *f);
    } catch (const DbError &e) {
        services.message(tr("The audit trail could not be read: %1").arg(e.description()), m_title);
        return false;
    }
    fillGrid();
    return true;
}

void AuditTrailWindow::fillUsers(const QStringList &users)
{
    // The chosen user is kept across the refill by its data; if that name is gone, index 0,
    // "(everyone)", is chosen.
    const QString chosen = m_user->currentData().toString();
    m_user->clear();
    m_user->addItem(tr("(everyone)"), QString());
    for (const QString &user : users)
        m_user->addItem(user, user);
    const int at = m_user->findData(chosen);
    m_user->setCurrentIndex(at < 0 ? 0 : at);
}

ReportDocument AuditTrailWindow::reportDocument() const
{
    // PerField gives one row per changed column; the other layout gives one row per entry.
    ReportDocument report = m_layout == Layout::PerField ? AuditStore::historyReport(m_title, m_entries)
                                                         : AuditStore::logReport(m_title, m_entries);
    report.printedAt = m_context.clock().now();
    // Dates that cannot be parsed leave the User, From and To labels off the report.
    const std::optional<AuditStore::Filter> f = filter();
    if (f) {
        report.labels.insert(QStringLiteral("User"), f->user.isEmpty() ? tr("everyone") : f->user);
        if (f->from.isValid())
            report.labels.insert(QStringLiteral("From"), DateEntry::formatDate(f->from));
        if (f->to.isValid())
            report.labels.insert(QStringLiteral("To"), DateEntry::formatDate(f->to));
    }
    return report;
}

void AuditTrailWindow::fillGrid()
{
    // The grid is built from the same report as the printout and the export, so the columns match.
    const ReportDocument report = reportDocument();
    m_grid->clear();
    m_grid->setColumnCount(int(report.columnTitles.size()));
    m_grid->setHorizontalHeaderLabels(report.columnTitles);
    m_grid->setRowCount(int(report.rows.size()));
    // This is the index of the last column, or -1 when there are no column titles.
    const int last = int(report.columnTitles.size()) - 1;
    for (int r = 0; r < report.rows.size(); ++r) {
        const QVariantList &row = report.rows.at(r);
        for (int c = 0; c < row.size(); ++c) {
            auto *item = new QTableWidgetItem(row.at(c).toString());
            // The tooltip gives the full text of the wrapped last column.
            if (c == last)
                item->setToolTip(item->text());
            m_grid->setItem(r, c, item);
        }
    }
    QHeaderView *header = m_grid->horizontalHeader();
    for (int c = 0; c < last; ++c)
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    if (last >= 0)
        header->setSectionResizeMode(last, QHeaderView::Stretch);
    m_grid->resizeRowsToContents();
    // The count is of entries, not rows; in the PerField layout there can be more rows than
    // entries.
    m_count->setText(m_entries.size() == 1 ? tr("1 entry") : tr("%1 entries").arg(m_entries.size()));
}

bool AuditTrailWindow::print()
{
    // An empty failure text means the preview succeeded.
    const QString failure = m_context.services().previewReport(reportDocument());
    if (failure.isEmpty())
        return true;
    m_context.services().message(tr("The %1 could not be printed: %2").arg(m_title, failure), m_title);
    return false;
}

bool AuditTrailWindow::exportCsv()
{
    DesktopServices &services = m_context.services();
    // The suggested file goes in the data folder, named for example "Paid Log yyyy-MM-dd.csv" with
    // today's date.
    const QString suggested =
        QDir(m_context.dataFolder())
            .filePath(
                QStringLiteral("%1 %2.csv")
                    .arg(m_title, m_context.clock().now().date().toString(QStringLiteral("yyyy-MM-dd"))));
    const std::optional<QString> path =
        services.saveFileName(tr("Export"), suggested, tr("CSV files (*.csv)"));
    // If the user cancels the save dialog, the export returns false and shows no message.
    if (!path)
        return false;
    QString error;
    if (!ReportOutput::writeCsv(reportDocument(), *path, &error)) {
        services.message(
            tr("The %1 could not be exported to %2: %3").arg(m_title, QDir::toNativeSeparators(*path), error),
            m_title);
        return false;
    }
    return true;
}

// ------------------------------------------------------- AccountHistoryWindow

AccountHistoryWindow::AccountHistoryWindow(AccountSession &session, QWidget *parent)
    : AuditTrailWindow(session.context(), tr("Account History"), Layout::PerField, parent), m_session(session)
{
    // openAccountHistory finds an existing window by this name.
    setObjectName(QStringLiteral("frmAccountHistory"));
    // follow() runs before the connection, so the first title and reader are set right away.
    follow();
    // Each change of the shown account points the window at the new account and reloads it.
    connect(&session, &AccountSession::shownAccountChanged, this, [this] {
        follow();
        load();
    });
}

void AccountHistoryWindow::follow()
{
    const std::optional<qlonglong> account = m_session.shownAccountNumber();
    setTitle(account ? tr("Account History of %1").arg(*account) : tr("Account History"));
    if (!account) {
        // With no account shown, the reader returns no entries, so the grid empties.
        setReader([](Connection &, const AuditStore::Filter &) { return QVector<AuditStore::Entry>(); });
        return;
    }
    // The number is captured by value, so the reader keeps its account until follow() installs
    // another reader.
    const qlonglong number = *account;
    setReader([number](Connection &connection, const AuditStore::Filter &filter) {
        return AuditStore::accountHistory(connection, number, filter);
    });
}

// Safe to call more than once: an action already named mnuAccountHistory is returned instead of
// adding a second one.
QAction *installAccountHistory(AccountScreen &screen)
{
    const QString name = QStringLiteral("mnuAccountHistory");
    QMenu *menu = screen.menus().mnuCollector;
    for (QAction *a : menu->actions()) {
        if (a->objectName() == name)
            return a;
    }
    auto *item = new QAction(QObject::tr("Account &History"), menu);
    item->setObjectName(name);
    // After the account's own commands, before the separator.
    QAction *before = nullptr;
    // Finds the first separator; if there is none, before stays null and insertAction appends the
    // item at the end.
    for (QAction *a : menu->actions()) {
        if (a->isSeparator()) {
            before = a;
            break;
        }
    }
    menu->insertAction(before, item);
    // The screen is the context object, so the connection ends when the screen is destroyed.
    QObject::connect(item, &QAction::triggered, &screen, [&screen] { openAccountHistory(screen); });
    return item;
}

AccountHistoryWindow *openAccountHistory(AccountScreen &screen)
{
    const QString name = QStringLiteral("frmAccountHistory");
    // Only a direct child with this name is reused, which gives at most one history window per
    // screen.
    auto *window = screen.findChild<AccountHistoryWindow *>(name, Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new AccountHistoryWindow(screen.session(), &screen);
        // Closing the window deletes it, so the next open builds a new one.
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Qt::Window makes it a separate top-level window even though the screen is its parent; it
        // is not modal.
        window->setWindowFlag(Qt::Window);
        window->setModal(false);
    }
    window->show();
    window->raise();
    window->activateWindow();
    // The window loads on every open, including when an existing window is reused.
    window->load();
    return window;
}

} // namespace torvale
