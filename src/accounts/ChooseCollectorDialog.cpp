/*
 * Lists the collector IDs from the database below a "Select One" entry. On "Use Filter", the
 * chosen ID is stored as value 0 of the DialogResults and the dialog accepts. Reading the list is
 * best effort: with no connection only the placeholder is shown, and after a database error the
 * failure is logged and the dialog still opens.
 */
#include "accounts/ChooseCollectorDialog.h"

#include "accounts/AccountMaintenanceRules.h"
#include "accounts/DialogResults.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/platform/DesktopServices.h"
#include "core/platform/FailureLog.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvale {

ChooseCollectorDialog::ChooseCollectorDialog(DialogResults &results,
                                             const std::shared_ptr<Connection> &connection, QWidget *parent,
                                             DesktopServices *services)
    : QDialog(parent), m_results(results), m_services(services)
{
    setObjectName(QStringLiteral("frmChooseCollector"));
    setWindowTitle(tr("Filter"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    m_collectors = new QComboBox(this);
    m_collectors->setObjectName(QStringLiteral("cboSelectOne"));
    m_collectors->setAccessibleName(tr("Collector"));
    m_collectors->setMinimumWidth(180);
    // The placeholder sits at index 0, which useFilter tests to tell that no collector was chosen.
    m_collectors->addItem(tr("Select One"));
    if (connection) {
        try {
            m_collectors->addItems(collectorIds(*connection));
        } catch (const DbError &e) {
            logIgnoredFailure(QStringLiteral("Reading the collector IDs"), e);
            // the list offers what it could read
        }
    }
    m_collectors->setCurrentIndex(0);

    m_doFilter = new QPushButton(tr("Use Filter"), this);
    m_doFilter->setObjectName(QStringLiteral("cmdDoFilter"));
    m_doFilter->setAccessibleName(tr("Use Filter"));
    m_doFilter->setDefault(true); // Enter in the list presses it
    connect(m_doFilter, &QPushButton::clicked, this, &ChooseCollectorDialog::useFilter);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_collectors);
    layout->addWidget(m_doFilter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QStringList ChooseCollectorDialog::collectorIds(Connection &connection)
{
    const QueryResult result = connection.query(AccountMaintenanceRules::collectorIdsSql());
    QStringList ids;
    for (const QVariantList &row : result.rows) {
        // IDs are upper-cased and de-duplicated in first-seen order, so "ab12" and "AB12" give a
        // single "AB12".
        const QString id = row.value(0).toString().toUpper();
        if (!ids.contains(id))
            ids << id;
    }
    return ids;
}

void ChooseCollectorDialog::setButtonCaption(const QString &caption)
{
    m_doFilter->setText(caption);
    // The accessible name drops the '&' shortcut markers, so "&Apply" is read as "Apply".
    m_doFilter->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
}

void ChooseCollectorDialog::useFilter()
{
    // The placeholder check needs the services to show its message; without them the selected text
    // is stored as it stands.
    if (m_services && m_collectors->currentIndex() == 0) {
        // "Select One" names no collector: nothing is filtered.
        m_services->message(tr("Choose a collector in the list first."), windowTitle(),
                            MessageIcon::Information);
        m_collectors->setFocus();
        return;
    }
    m_results.setValue(0, m_collectors->currentText());
    accept();
}

} // namespace torvale
