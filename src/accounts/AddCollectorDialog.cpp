/*
 * Builds a two-field collector form on a grey background, with each field limited to its
 * Collectors column length. On "Add" it refuses a blank ID or name, then an ID that
 * collectorExists already finds; each refusal shows a critical message and puts the keyboard in
 * the field at fault. Only after the insert succeeds does it confirm the addition and close; a
 * database failure shows its description and keeps the window open.
 */
#include "accounts/AddCollectorDialog.h"

#include "accounts/AccountMaintenanceRules.h"
#include "core/platform/AppContext.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/platform/DesktopServices.h"
#include "core/db/Schema.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

namespace torvale {

namespace Rules = AccountMaintenanceRules;

AddCollectorDialog::AddCollectorDialog(AppContext &context, QWidget *parent)
    : AccountMaintenanceDialog(nullptr, parent), m_context(context)
{
    setObjectName(QStringLiteral("frmAddCollector"));
    setWindowTitle(tr("Add New Collector"));
    // Without autoFillBackground the palette's window colour would not be painted behind the form.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
    m_id = addLineEdit(QStringLiteral("txtCollector_0"), tr("Collector ID:"),
                       Schema::columnLength(QStringLiteral("Collectors"), QStringLiteral("COLID")));
    m_name = addLineEdit(QStringLiteral("txtCollector_1"), tr("Collector Name:"),
                         Schema::columnLength(QStringLiteral("Collectors"), QStringLiteral("CollectorName")));
    QPushButton *add = addButton(QStringLiteral("cmdAdd"), tr("Add"));
    add->setDefault(true);
    connect(add, &QPushButton::clicked, this, [this] { addCollector(); });
    connect(addButton(QStringLiteral("cmdBack"), tr("&Back")), &QPushButton::clicked, this, &QDialog::reject);
    finishLayout();
}

bool AddCollectorDialog::addCollector()
{
    DesktopServices &services = m_context.services();
    const QString title = tr("Enter ColID");
    // An ID of only spaces counts as empty.
    if (m_id->text().trimmed().isEmpty()) {
        services.message(tr("Please, enter Collector ID"), title, MessageIcon::Critical);
        m_id->setFocus();
        return false;
    }
    if (m_name->text().trimmed().isEmpty()) {
        services.message(tr("Please, enter Collector Name"), title, MessageIcon::Critical);
        m_name->setFocus();
        return false;
    }
    try {
        Connection &connection = *m_context.sharedConnection();
        if (Rules::collectorExists(connection, m_id->text())) {
            // The message shows the ID trimmed and in capitals, whatever case was typed.
            services.message(tr("The Collector ID %1 is already on the Collector's List.")
                                 .arg(m_id->text().trimmed().toUpper()),
                             title, MessageIcon::Critical);
            m_id->setFocus();
            return false;
        }
        services.setBusyPointer(true);
        // The guard restores the normal pointer whether the insert returns or throws.
        const auto normal = qScopeGuard([&services] { services.setBusyPointer(false); });
        Rules::insertCollector(connection, m_id->text(), m_name->text());
    } catch (const DbError &e) {
        services.message(e.description());
        return false;
    }
    // The confirmation uses the name as typed, untrimmed.
    services.message(m_name->text() + tr(" was added to the Collector's List!"), tr("Collector was added!"),
                     MessageIcon::Information);
    accept();
    return true;
}

} // namespace torvale
