/*
 * A top-level window holding one FlexGrid that lists audit lines as account, grouped total and
 * record count. fill rebuilds the grid's titles, widths and rows on each call.
 */
#include "payments/AuditInvoicesWindow.h"

#include "ui/FlexGrid.h"

#include <QVBoxLayout>

namespace torvale {

AuditInvoicesWindow::AuditInvoicesWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("AuditInvoicesWindow"));
    setWindowTitle(QStringLiteral("Audit Invoices"));
    m_grid = new FlexGrid(this);
    m_grid->setObjectName(QStringLiteral("Flex2"));
    m_grid->setAccessibleName(QStringLiteral("Totals per account"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_grid);
    // Filling with no lines sets the titles and widths, so the new window already shows its three
    // columns.
    fill({});
    resize(260, 300);
}

void AuditInvoicesWindow::fill(const QVector<RemitStore::AuditLine> &lines)
{
    // Totals with two decimals and counts right-aligned, as amounts show on screens.
    m_grid->setFormatString(QStringLiteral("<Account |>Total |>Count"));
    m_grid->setColumnWidthTwips(0, 900);
    m_grid->setColumnWidthTwips(1, 1080);
    m_grid->setColumnWidthTwips(2, 800);
    m_grid->clearRows();
    // Each line becomes one tab-separated row whose three fields match the three columns of the
    // format string.
    for (const RemitStore::AuditLine &line : lines)
        m_grid->addItem(line.account + QLatin1Char('\t') + line.total.toGroupedString() + QLatin1Char('\t') +
                        QString::number(line.records));
}

} // namespace torvale
