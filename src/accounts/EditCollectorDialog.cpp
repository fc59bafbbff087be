/*
 * An editable collector combo box, limited to the length of the Collector column. "Update" accepts
 * and "&Cancel" rejects. The caller fills the box through setCollectors() and reads collector()
 * after an accepted run.
 */
#include "accounts/EditCollectorDialog.h"

#include "core/db/Schema.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace torvale {

EditCollectorDialog::EditCollectorDialog(DialogResults &results, QWidget *parent)
    : AccountMaintenanceDialog(&results, parent)
{
    setObjectName(QStringLiteral("frmEditCollector"));
    setWindowTitle(tr("Edit Collector ID"));
    m_collectors = addComboBox(QStringLiteral("cboCollectors"), tr("Collector ID:"), true,
                               Schema::columnLength(QStringLiteral("Account"), QStringLiteral("Collector")));
    QPushButton *update = addButton(QStringLiteral("cmdUpdate"), tr("Update"));
    update->setDefault(true);
    connect(update, &QPushButton::clicked, this, &QDialog::accept);
    connect(addButton(QStringLiteral("cmdCancel"), tr("&Cancel")), &QPushButton::clicked, this,
            &QDialog::reject);
    finishLayout();
}

void EditCollectorDialog::setCollectors(const QStringList &ids, const QString &current)
{
    m_collectors->clear();
    m_collectors->addItems(ids);
    const QString shown = current.trimmed();
    // A blank current value such as "  " shows the first ID; with no IDs at all, ids.value(0) is
    // empty and so is the box.
    m_collectors->setEditText(shown.isEmpty() ? ids.value(0) : shown);
}

QString EditCollectorDialog::collector() const
{
    // In an editable box this is the shown text, typed or picked from the list.
    return m_collectors->currentText();
}

} // namespace torvale
