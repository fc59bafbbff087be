/*
 * Shows the note codes from Notes::codes() in a single-selection list that is tall enough to show
 * every code without scrolling, with OK and Cancel below it. OK, a double click and Enter or
 * Return in the list all go through choose(), which records the selected code and accepts. Cancel
 * goes through cancel(), which rejects. The close box and Escape call neither, so outcome() stays
 * Closed and the caller can tell that apart from Cancelled.
 */
#include "accounts/CodeListDialog.h"

#include "accounts/Notes.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvale {

CodeListDialog::CodeListDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCodeList"));
    setWindowTitle(tr("Codes"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setAccessibleName(tr("Codes"));
    m_list->addItems(Notes::codes());
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // No row is current or selected at the start, so OK without a click yields an empty code
    // rather than the first entry.
    m_list->setCurrentRow(-1);
    m_list->clearSelection();
    // The height is one row's hint times the number of codes, plus the frame on both sides: 5
    // codes of 16 pixels with a 1-pixel frame give 82.
    m_list->setMinimumHeight(m_list->sizeHintForRow(0) * int(Notes::codes().size()) +
                             2 * m_list->frameWidth());
    // The filter catches Enter in the list before the list handles it, so Enter chooses the same
    // way as OK.
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { choose(); });

    auto *ok = new QPushButton(tr("&OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setAccessibleName(tr("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { choose(); });
    auto *cancelButton = new QPushButton(tr("&Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cmdCancel"));
    cancelButton->setAccessibleName(tr("Cancel"));
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CodeListDialog::choose()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    // Only the first selected item counts; single selection allows at most one.
    m_code = selected.isEmpty() ? QString() : selected.first()->text();
    // The outcome is set before accept() so that it is already in place when the dialog's exec
    // returns.
    m_outcome = Outcome::Chosen;
    accept();
}

void CodeListDialog::cancel()
{
    m_outcome = Outcome::Cancelled;
    reject();
}

bool CodeListDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            // Returning true consumes the key so the list does not handle it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace torvale
