/*
 * A form of two or five boxes, chosen by the layout, each limited to the length of its matching
 * Account column. values() and setValues() move the texts in and out in field order. "&Update"
 * accepts and "&Cancel" rejects, neither with any check, so the caller reads values() after an
 * accepted run.
 */
#include "accounts/EditColFieldsDialog.h"

#include "core/db/Schema.h"

#include <QLineEdit>
#include <QPushButton>

namespace torvale {

QStringList EditColFieldsDialog::columns(Layout layout)
{
    if (layout == Layout::ContactEmail)
        return {QStringLiteral("Contact"), QStringLiteral("Email")};
    return {QStringLiteral("ADDRESS1"), QStringLiteral("ADDRESS2"), QStringLiteral("CITY"),
            QStringLiteral("STATE"), QStringLiteral("ZIP")};
}

EditColFieldsDialog::EditColFieldsDialog(Layout layout, DialogResults &results, QWidget *parent)
    : AccountMaintenanceDialog(&results, parent), m_layout(layout)
{
    setObjectName(QStringLiteral("frmEditColFields"));
    setWindowTitle(tr("Edit Collector Fields"));
    // For both layouts the labels and columns(layout) have the same count and order, so index i
    // pairs a label with its column.
    const QStringList labels =
        layout == Layout::ContactEmail
            ? QStringList{tr("Contact"), tr("Email")}
            : QStringList{tr("Address1"), tr("Address2"), tr("City"), tr("State"), tr("Zip")};
    // Each box holds no more than its column of the account.
    const QStringList edited = columns(layout);
    for (int i = 0; i < labels.size(); ++i)
        m_fields << addLineEdit(QStringLiteral("txtFields_%1").arg(m_fields.size()), labels.at(i),
                                Schema::columnLength(QStringLiteral("Account"), edited.at(i)));

    QPushButton *update = addButton(QStringLiteral("cmdUpdate"), tr("&Update"));
    update->setDefault(true);
    connect(update, &QPushButton::clicked, this, &QDialog::accept);
    connect(addButton(QStringLiteral("cmdCancel"), tr("&Cancel")), &QPushButton::clicked, this,
            &QDialog::reject);
    finishLayout();
}

QStringList EditColFieldsDialog::values() const
{
    QStringList texts;
    for (const QLineEdit *edit : m_fields)
        texts << edit->text();
    return texts;
}

void EditColFieldsDialog::setValues(const QStringList &values)
{
    // A box with no matching entry in values is emptied.
    for (int i = 0; i < m_fields.size(); ++i)
        m_fields.at(i)->setText(values.value(i));
}

} // namespace torvale
