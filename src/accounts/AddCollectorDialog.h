#pragma once

#include "accounts/AccountMaintenanceDialog.h"

class QLineEdit;

namespace torvale {

class AppContext;

// frmAddCollector, "Add New Collector": a collector ID and name for the
// collector list.
class AddCollectorDialog : public AccountMaintenanceDialog
{
    Q_OBJECT

public:
    explicit AddCollectorDialog(AppContext &context, QWidget *parent = nullptr);

    // txtCollector(0) the ID, txtCollector(1) the name.
    QLineEdit *txtCollector(int index) const { return index == 0 ? m_id : index == 1 ? m_name : nullptr; }
    // "Add": the checks, then the new row. True when it was written (the
    // window has then closed).
    bool addCollector();

private:
    AppContext &m_context;
    QLineEdit *m_id = nullptr;
    QLineEdit *m_name = nullptr;
};

} // namespace torvale
