/*
 * Builds the two ledger widgets used by the search page. MaskedDateBox is a line edit held to a
 * two-digit month/day/year mask, and its emptiness test goes through LedgerRules. CheckResultList
 * turns ledger entries into rows of text, one column per header, with column widths given in twips
 * and converted to pixels for this widget.
 */
#include "ledger/LedgerWidgets.h"

#include "ledger/LedgerRules.h"
#include "ui/Twips.h"

#include <QHeaderView>

namespace torvale {

MaskedDateBox::MaskedDateBox(QWidget *parent) : QLineEdit(parent)
{
    // Each '9' admits one digit and '_' shows an unfilled place, so an untouched box reads
    // "__/__/__", which is the text isEmptyMaskedDate is asked about.
    setInputMask(QStringLiteral("99/99/99;_"));
    setMaxLength(8);
    // The box is sized to eight digit-width characters plus 16 pixels of room for the frame.
    setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00/00/00")) + 16);
}

bool MaskedDateBox::isEmptyDate() const
{
    return LedgerRules::isEmptyMaskedDate(maskedText());
}

CheckResultList::CheckResultList(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("lvwResults"));
    setAccessibleName(tr("Checks found"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHeaderLabels(headers());
    header()->setStretchLastSection(false);
    // The width table and the header list both have ten entries, so each header column gets one
    // width.
    for (int c = 0; c < widthsInTwips().size(); ++c)
        setColumnWidth(c, twipsToPixels(widthsInTwips().at(c), this));
}

const QStringList &CheckResultList::headers()
{
    static const QStringList names{QStringLiteral("Dt Received"),  QStringLiteral("Acc Number"),
                                   QStringLiteral("Account Name"), QStringLiteral("Chk #"),
                                   QStringLiteral("Chk Amt"),      QStringLiteral("Ldgr Ini"),
                                   QStringLiteral("Process Dt"),   QStringLiteral("Pdate Ini"),
                                   QStringLiteral("Batch No"),     QStringLiteral("Split")};
    return names;
}

const QList<int> &CheckResultList::widthsInTwips()
{
    static const QList<int> widths{1200, 1200, 1800, 1000, 900, 700, 1000, 900, 1000, 500};
    return widths;
}

void CheckResultList::showEntries(const std::vector<LedgerStore::Entry> &entries)
{
    clear();
    QList<QTreeWidgetItem *> items;
    for (const LedgerStore::Entry &e : entries) {
        QStringList texts;
        for (int c = 0; c < headers().size(); ++c)
            texts << LedgerRules::cellText(e.value(c));
        auto *item = new QTreeWidgetItem(texts);
        // Column 4 is the check amount (EntryColumn::Amount), aligned right so the figures line
        // up.
        item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
        items << item;
    }
    // The items are added in one call, so the rows keep the order of the entries vector.
    addTopLevelItems(items);
}

QList<QStringList> CheckResultList::rowTexts() const
{
    QList<QStringList> rows;
    for (int r = 0; r < topLevelItemCount(); ++r) {
        QStringList texts;
        for (int c = 0; c < columnCount(); ++c)
            texts << topLevelItem(r)->text(c);
        rows << texts;
    }
    return rows;
}

} // namespace torvale
