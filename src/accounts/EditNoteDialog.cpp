/*
 * A one-line note editor. save() copies the box text to m_text and sets the saved flag before
 * accepting, so saved() and text() can still be read after the window closes. Each show centres
 * the window on the screen and puts the focus in the box.
 */
#include "accounts/EditNoteDialog.h"
#include "ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace torvale {

EditNoteDialog::EditNoteDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEditNote"));
    setWindowTitle(tr("Note"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setAccessibleName(tr("Note"));
    // Wide enough for about 80 average characters of the box's font.
    m_text1->setMinimumWidth(m_text1->fontMetrics().averageCharWidth() * 80);

    auto *saveButton = new QPushButton(tr("&Save"), this);
    saveButton->setObjectName(QStringLiteral("cmdSaveNote"));
    saveButton->setAccessibleName(tr("Save"));
    saveButton->setDefault(true);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    auto *cancelButton = new QPushButton(tr("&Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("Command2"));
    cancelButton->setAccessibleName(tr("Cancel"));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(saveButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text1);
    layout->addLayout(buttons);
    // A fixed-size constraint: the dialog takes the size of its contents and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void EditNoteDialog::save()
{
    m_text = m_text1->text();
    m_saved = true;
    accept();
}

void EditNoteDialog::showEvent(QShowEvent *event)
{
    // The base class handles the show first; centring and focus follow.
    QDialog::showEvent(event);
    // Centred on the screen, not on the account screen.
    centreOnScreen(this);
    m_text1->setFocus();
}

} // namespace torvale
