/*
 * Shows a fixed-size dialog with two buttons. "Change Collector" writes the status "collector"
 * into the shared DialogResults and accepts. Cancel and the close box reject, leaving the results
 * untouched.
 */
#include "accounts/ChangeCollectorDialog.h"

#include "accounts/DialogResults.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace torvale {

ChangeCollectorDialog::ChangeCollectorDialog(DialogResults &results, QWidget *parent)
    : QDialog(parent), m_results(results)
{
    setObjectName(QStringLiteral("frmChangeCollector"));
    setWindowTitle(tr("Change collector"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    m_change = new QPushButton(tr("Change Collector"), this);
    m_change->setObjectName(QStringLiteral("cmdFilter_4"));
    m_change->setAccessibleName(tr("Change Collector"));
    m_change->setDefault(true);
    m_cancel = new QPushButton(tr("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setAccessibleName(tr("Cancel"));
    // Without auto-default, Cancel does not take over Enter when it has focus, so Enter keeps
    // pressing the default button.
    m_cancel->setAutoDefault(false);
    connect(m_change, &QPushButton::clicked, this, [this] {
        // The status is written before accept, so it is already in place when exec returns to the
        // caller.
        m_results.setStatus(QStringLiteral("collector"));
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_change);
    layout->addWidget(m_cancel);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace torvale
