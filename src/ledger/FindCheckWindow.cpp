/*
 * Shows a small non-modal chooser with one button per check search and a Back button. Each search
 * button hides the window, then emits chosen with that button's untranslated caption.
 * LedgerRules::checkSearchFromField turns that caption into a search kind.
 */
#include "ledger/FindCheckWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace torvale {

FindCheckWindow::FindCheckWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFindCheck"));
    setWindowTitle(tr("Find Check"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);

    auto *layout = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgFindCheck"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(32, 32));
    auto *title = new QLabel(tr("Search By..."), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title->setFont(bold);
    head->addWidget(picture);
    head->addWidget(title, 1);
    layout->addLayout(head);
    const struct
    {
        const char *name;
        const char *caption;
    } searches[] = {
        {"cmdAccount", "Account Number"}, {"cmdCheckNo", "Check Number"}, {"cmdCheckAmt", "Check Amount"}};
    // The caption passed on is the Latin-1 source text, not the tr() display text, so a translated
    // interface still sends the exact English captions that checkSearchFromField compares.
    for (const auto &s : searches) {
        auto *b = new QPushButton(tr(s.caption), this);
        b->setObjectName(QString::fromLatin1(s.name));
        b->setAutoDefault(false);
        b->setMinimumWidth(180);
        const QString caption = QString::fromLatin1(s.caption);
        connect(b, &QPushButton::clicked, this, [this, caption] { choose(caption); });
        layout->addWidget(b);
    }
    auto *back = new QPushButton(tr("&Back"), this);
    back->setObjectName(QStringLiteral("cmdBack"));
    back->setAutoDefault(false);
    // Without delete-on-close, close() only hides the dialog, so the same chooser can be shown
    // again later.
    connect(back, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(back);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void FindCheckWindow::choose(const QString &caption)
{
    // Hidden before the signal, because the listener runs the modal result page from inside this
    // emit and the chooser should not stay above it.
    hide();
    emit chosen(caption);
}

} // namespace torvale
