/*
 * Holds a fixed table of which jobs may use each named command of each named window, and applies
 * it to live widgets. Lookups go by the window's and the command's object names, and a pair
 * missing from the table gets an empty job list, which lets anyone use it. guard disables each
 * action and button the user's jobs do not allow, sets a tip naming the jobs that may use it and
 * keeps it disabled. A property marks what has been closed, so a later guard call skips it.
 */
#include "ui/CommandRights.h"

#include "core/db/Roles.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QVector>
#include <QWidget>

namespace torvale::CommandRights {

namespace {

struct Row
{
    // The window and the command are matched against object names, not against titles.
    const char *window;
    const char *command;
    QStringList jobs;
};

const QVector<Row> &rows()
{
    // The table is a function-local static, built once on the first call from the role names as
    // they are then; later calls return the same table.
    const QString c = Roles::collector();
    const QString s = Roles::supervisor();
    const QString b = Roles::bookkeeper();
    const QString a = Roles::administrator();
    const QStringList accountWork{c, s, a};
    const QStringList supervision{s, a};
    const QStringList books{b, a};
    const QStringList tracking{s, b, a};
    static const QVector<Row> all{
        // The account screen: the fields and lists a collector works.
        {"TORVALE", "mnuEditAddress", accountWork},
        {"TORVALE", "mnuEditStatus", accountWork},
        {"TORVALE", "mnuEditCollectorAccount", accountWork},
        {"TORVALE", "mnuAddContact", accountWork},
        {"TORVALE", "cmdAddNote", accountWork},
        {"TORVALE", "cmdRecall", accountWork},
        {"TORVALE", "cmdEditRecalls", accountWork},
        // The account's other fields, new and deleted accounts, collectors
        // and their assignments.
        {"TORVALE", "mnuEditContact", supervision},
        {"TORVALE", "mnuEditCollectorID", supervision},
        {"TORVALE", "mnuEditPhone", supervision},
        {"TORVALE", "mnuEnterNewAccount", supervision},
        {"TORVALE", "mnuAddCollector", supervision},
        {"TORVALE", "mnuAddAccount", supervision},
        {"TORVALE", "mnuEditAccount", supervision},
        {"TORVALE", "mnuDeleteAccount", supervision},
        {"TORVALE", "mnuDeleteContacts", supervision},
        {"TORVALE", "mnuChangeRestriction", supervision},
        {"TORVALE", "cmdRestrict", supervision},
        {"TORVALE", "mnuDeleteNotes", supervision},
        {"TORVALE", "mnuAssignAccounts", supervision},
        // The books: the ledger, the payments and their batch.
        {"TORVALE", "mnuLedgerBook", books},
        {"TORVALE", "mnuTransmitPayments", books},
        // Fetching and loading the client's files.
        {"TORVALE", "mnuFTPDownload", {a}},
        // The audit trail: the logs, and the shown account's history.
        {"TORVALE", "mnuDownloadLog", tracking},
        {"TORVALE", "mnuInvoiceLog", tracking},
        {"TORVALE", "mnuPaidLog", tracking},
        {"TORVALE", "mnuAdjustmentLog", tracking},
        {"TORVALE", "mnuCheckDepositLog", tracking},
        {"TORVALE", "mnuShortPayLog", tracking},
        {"TORVALE", "mnuAccountHistory", Roles::jobs()},
        // The payment screen.
        {"FrmMakePayment", "CmdPayAll", books},
        {"FrmMakePayment", "DeletePage", books},
        {"FrmMakePayment", "NewPagex", books},
        {"FrmMakePayment", "Checkx", books},
        {"FrmMakePayment", "Clearx", books},
        // The ledger and its check update.
        {"frmLedger", "cmdAddNew", books},
        {"frmLedger", "cmdUpdDB", books},
        {"frmUpdateCheck", "cmdUpdate", books},
        {"frmUpdateCheck", "cmdDelete", books},
    };
    return all;
}

QString plural(const QString &job)
{
    // The plural only appends "s" to the job name.
    return job + QLatin1Char('s');
}

const char closedProperty[] = "torvaleClosedByRights";

// Keeps a closed button closed: whatever enables it again is undone at once.
class KeepClosed : public QObject
{
public:
    using QObject::QObject;

protected:
    // EnabledChange arrives after the state has changed, so a widget that is now enabled is
    // disabled again at once. The event still goes on to the base filter.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->isEnabled())
                widget->setEnabled(false);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QStringList jobsFor(const QString &window, const QString &command)
{
    // The first matching row wins; a pair that is not listed gives an empty list.
    for (const Row &r : rows()) {
        if (window == QLatin1String(r.window) && command == QLatin1String(r.command))
            return r.jobs;
    }
    return {};
}

QStringList windows()
{
    // Each window name appears once, in the order of its first row in the table.
    QStringList names;
    for (const Row &r : rows()) {
        const QString w = QString::fromLatin1(r.window);
        if (!names.contains(w))
            names << w;
    }
    return names;
}

QStringList commandsOf(const QString &window)
{
    QStringList names;
    for (const Row &r : rows()) {
        if (window == QLatin1String(r.window))
            names << QString::fromLatin1(r.command);
    }
    return names;
}

bool allows(const QStringList &commandJobs, const QStringList &userJobs)
{
    // An empty list means the command is unrestricted, so it is allowed even for a user with no
    // jobs at all.
    if (commandJobs.isEmpty())
        return true;
    for (const QString &job : userJobs) {
        if (commandJobs.contains(job))
            return true;
    }
    return false;
}

QString closedTip(const QStringList &commandJobs)
{
    QStringList names;
    // Names follow the order of Roles::jobs(), not the order in the row. For three jobs A, B and C
    // the tip reads "For As, Bs and Cs", and for one job "For As".
    for (const QString &job : Roles::jobs()) {
        if (commandJobs.contains(job))
            names << plural(job);
    }
    QString list = names.value(0);
    if (names.size() > 1)
        list = names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
               names.last();
    return QStringLiteral("For %1").arg(list);
}

void guard(QWidget *window, const std::optional<QStringList> &userJobs)
{
    // A window that is null, or user jobs that are absent, leave everything open; an empty list of
    // user jobs instead closes every restricted command.
    if (!window || !userJobs)
        return;
    const QString windowName = window->objectName();
    KeepClosed *keeper = nullptr;
    // The search is recursive and over QObject, so it reaches actions and buttons at any depth.
    for (QObject *object : window->findChildren<QObject *>()) {
        auto *action = qobject_cast<QAction *>(object);
        auto *button = qobject_cast<QAbstractButton *>(object);
        if (!action && !button)
            continue;
        const QStringList jobs = jobsFor(windowName, object->objectName());
        // Skipping commands already marked closed keeps repeated guard calls from adding more
        // connections or filters.
        if (allows(jobs, *userJobs) || object->property(closedProperty).toBool())
            continue;
        object->setProperty(closedProperty, true);
        const QString tip = closedTip(jobs);
        if (action) {
            action->setToolTip(tip);
            action->setStatusTip(tip);
            action->setEnabled(false);
            QPointer<QAction> kept(action);
            // changed fires when the action is enabled again; the action is also the context
            // object, so the connection ends with it, and the QPointer covers the lambda running
            // late.
            QObject::connect(action, &QAction::changed, action, [kept] {
                if (kept && kept->isEnabled())
                    kept->setEnabled(false);
            });
        } else {
            button->setToolTip(tip);
            button->setEnabled(false);
            // One filter per guard call is shared by all the buttons it closes, and it is parented
            // to the window so it is deleted along with it.
            if (!keeper)
                keeper = new KeepClosed(window);
            button->installEventFilter(keeper);
        }
    }
}

} // namespace torvale::CommandRights
