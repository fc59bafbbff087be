#pragma once

#include "payments/RemitStore.h"

#include <QWidget>

namespace torvale {

class FlexGrid;

// The batch audit: one row per account of the work table with the sum of its
// payments and the number of its rows, in the grid `Flex2`. The payment
// screen keeps no room for it, so it is a small window of its own, kept
// beside the screen and filled again by every Audit Invoices.
class AuditInvoicesWindow : public QWidget
{
    Q_OBJECT

public:
    explicit AuditInvoicesWindow(QWidget *parent = nullptr);

    // Empties the grid, sets its titles and widths again, and adds the lines.
    void fill(const QVector<RemitStore::AuditLine> &lines);
    FlexGrid *grid() const { return m_grid; }

private:
    FlexGrid *m_grid = nullptr;
};

} // namespace torvale
