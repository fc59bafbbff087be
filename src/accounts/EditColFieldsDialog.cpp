#include "accounts/EditColFieldsDialog.h"

#include <QLineEdit>
#include <QPushButton>

namespace torvale {

QStringList EditColFieldsDialog::columns(Layout layout)
{
    if (layout == Layout::ContactEmail)
        return {QStringLiteral("Contact"), QStringLiteral("Email")};
    return {QStringLiteral("ADDRESS1"), QStringLiteral("ADDRESS2"), QStringLiteral("CITY"), QStringLiteral("STATE"),
            QStringLiteral("ZIP")};
}

EditColFieldsDialog::EditColFieldsDialog(Layout layout, DialogResults &results, QWidget *parent)
    : AccountMaintenanceDialog(&results, parent), m_layout(layout)
{
    setObjectName(QStringLiteral("frmEditColFields"));
    setWindowTitle(tr("Edit Collector Fields"));
    struct Row
    {
        QString label;
        int maxLength;
    };
    // The lengths are those of the account's columns.
    const QList<Row> rows = layout == Layout::ContactEmail
                                ? QList<Row>{{tr("Contact"), 30}, {tr("Email"), 35}}
                                : QList<Row>{{tr("Address1"), 0}, {tr("Address2"), 0}, {tr("City"), 0},
                                             {tr("State"), 2}, {tr("Zip"), 10}};
    for (const Row &row : rows)
        m_fields << addLineEdit(QStringLiteral("txtFields_%1").arg(m_fields.size()), row.label, row.maxLength);

    QPushButton *update = addButton(QStringLiteral("cmdUpdate"), tr("&Update"));
    update->setDefault(true);
    connect(update, &QPushButton::clicked, this, &QDialog::accept);
    connect(addButton(QStringLiteral("cmdCancel"), tr("&Cancel")), &QPushButton::clicked, this, &QDialog::reject);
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
    for (int i = 0; i < m_fields.size(); ++i)
        m_fields.at(i)->setText(values.value(i));
}

} // namespace torvale
