/*
 * Two masked line edits, one for the phone and one for the fax. Values go in through setValues().
 * phone() and fax() read the displayed text and turn an untouched mask into an empty string.
 */
#include "accounts/EditPhoneFaxDialog.h"

#include "accounts/AccountMaintenanceRules.h"

#include <QLineEdit>
#include <QPushButton>

namespace torvale {

namespace {

// A digit or nothing in each place, shown with "_" where nothing is typed.
const char phoneMask[] = "(999) 999-9999;_";

// displayText() includes the mask's literals and blank markers; when it equals the rules' empty
// mask, nothing was typed.
QString maskedText(const QLineEdit *edit)
{
    const QString text = edit->displayText();
    return text == AccountMaintenanceRules::emptyPhoneMask() ? QString() : text;
}

} // namespace

EditPhoneFaxDialog::EditPhoneFaxDialog(DialogResults &results, QWidget *parent)
    : AccountMaintenanceDialog(&results, parent)
{
    setObjectName(QStringLiteral("frmEditPhoneFax"));
    setWindowTitle(tr("Edit Phone/Fax"));
    m_phone = addLineEdit(QStringLiteral("mskPhone"), tr("Phone:"));
    m_fax = addLineEdit(QStringLiteral("mskFax"), tr("Fax:"));
    // Both boxes get the same mask.
    for (QLineEdit *edit : {m_phone, m_fax})
        edit->setInputMask(QString::fromLatin1(phoneMask));
    QPushButton *update = addButton(QStringLiteral("cmdUpdate"), tr("&Update"));
    update->setDefault(true);
    connect(update, &QPushButton::clicked, this, &QDialog::accept);
    connect(addButton(QStringLiteral("cmdCancel"), tr("&Cancel")), &QPushButton::clicked, this,
            &QDialog::reject);
    finishLayout();
}

void EditPhoneFaxDialog::setValues(const QString &phone, const QString &fax)
{
    m_phone->setText(phone);
    m_fax->setText(fax);
}

QString EditPhoneFaxDialog::phone() const
{
    return maskedText(m_phone);
}

QString EditPhoneFaxDialog::fax() const
{
    return maskedText(m_fax);
}

} // namespace torvale
