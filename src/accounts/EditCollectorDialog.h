#pragma once

#include "accounts/AccountMaintenanceDialog.h"

#include <QStringList>

class QComboBox;

namespace torvale {

// frmEditCollector, "Edit Collector ID": the shown account's collector,
// chosen from the collector list or typed.
class EditCollectorDialog : public AccountMaintenanceDialog
{
    Q_OBJECT

public:
    explicit EditCollectorDialog(DialogResults &results, QWidget *parent = nullptr);

    QComboBox *cboCollectors() const { return m_collectors; }
    // Lists the IDs and shows the current one (trimmed), or the first ID
    // when the account has none.
    void setCollectors(const QStringList &ids, const QString &current);
    QString collector() const;

private:
    QComboBox *m_collectors = nullptr;
};

} // namespace torvale
