/*
 * Builds the common frame of the maintenance dialogs: a fixed-size window with a right-aligned
 * form above a button row pushed to the right. Helpers add labelled line edits, combo boxes and
 * buttons, taking each control's accessible name from plainCaption. Subclasses add their controls
 * and then call finishLayout. reject records "Cancel" as the results' first value before the
 * dialog closes.
 */
#include "accounts/AccountMaintenanceDialog.h"

#include "accounts/DialogResults.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvale {

// For example, "&Account: " loses the ampersand, is trimmed to "Account:", and loses the colon to
// give "Account". The last trim handles "Zip :".
QString plainCaption(QString caption)
{
    caption.remove(QLatin1Char('&'));
    caption = caption.trimmed();
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption.trimmed();
}

AccountMaintenanceDialog::AccountMaintenanceDialog(DialogResults *results, QWidget *parent)
    : QDialog(parent), m_results(results)
{
    // Leaving out the minimise and maximise hints keeps only the title, the system menu and the
    // close box.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto *outer = new QVBoxLayout(this);
    m_form = new QFormLayout;
    m_form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    outer->addLayout(m_form);
    m_buttons = new QHBoxLayout;
    // The stretch comes before any button, so later buttons line up on the right.
    m_buttons->addStretch(1);
    outer->addLayout(m_buttons);
}

void AccountMaintenanceDialog::reject()
{
    // A dialog without results just closes.
    if (m_results)
        m_results->setValue(0, QStringLiteral("Cancel"));
    QDialog::reject();
}

QLineEdit *AccountMaintenanceDialog::addLineEdit(const QString &objectName, const QString &label,
                                                 int maxLength)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(objectName);
    edit->setAccessibleName(plainCaption(label));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    // About 18 widths of "M" in the dialog's font.
    edit->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 18);
    auto *caption = new QLabel(label, this);
    // The label's "&" mnemonic moves the focus to this control.
    caption->setBuddy(edit);
    m_form->addRow(caption, edit);
    return edit;
}

QComboBox *AccountMaintenanceDialog::addComboBox(const QString &objectName, const QString &label,
                                                 bool editable, int maxLength)
{
    auto *box = new QComboBox(this);
    box->setObjectName(objectName);
    box->setAccessibleName(plainCaption(label));
    box->setEditable(editable);
    if (editable) {
        // A typed value stays as typed; it is not added to the list.
        box->setInsertPolicy(QComboBox::NoInsert);
        if (maxLength > 0)
            box->lineEdit()->setMaxLength(maxLength);
    }
    auto *caption = new QLabel(label, this);
    caption->setBuddy(box);
    m_form->addRow(caption, box);
    return box;
}

QPushButton *AccountMaintenanceDialog::addButton(const QString &objectName, const QString &caption)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(objectName);
    button->setAccessibleName(plainCaption(caption));
    // A focused button does not become the default, so Enter alone does not press it.
    button->setAutoDefault(false);
    m_buttons->addWidget(button);
    return button;
}

void AccountMaintenanceDialog::finishLayout()
{
    // Fixes the window at its layout's size hint, so it must run after every control is added.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace torvale
