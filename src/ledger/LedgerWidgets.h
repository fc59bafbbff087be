#pragma once

#include "ledger/LedgerStore.h"

#include <QLineEdit>
#include <QStringList>
#include <QTreeWidget>

#include <vector>

namespace torvale {

// A masked date box (mskSearchDt, mskRDate, mskPDate): two digits each of
// month, day and year; "__/__/__" when empty.
class MaskedDateBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit MaskedDateBox(QWidget *parent = nullptr);
    // What the box shows, blanks as '_': "__/__/__", "12/01/26".
    QString maskedText() const { return displayText(); }
    bool isEmptyDate() const;
};

// The result list lvwResults: ten columns with their headers and widths, one
// row per ledger entry, in the order given.
class CheckResultList : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CheckResultList(QWidget *parent = nullptr);
    void showEntries(const std::vector<LedgerStore::Entry> &entries);
    // The texts of every row, for tests and the gallery.
    QList<QStringList> rowTexts() const;

    static const QStringList &headers();
    static const QList<int> &widthsInTwips();
};

} // namespace torvale
