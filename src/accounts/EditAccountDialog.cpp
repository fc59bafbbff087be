/*
 * The account edit form. It keeps one line edit per field number in m_fields and checks "Start"
 * when editing of that box finishes. update() runs the rule checks and reports the first problem;
 * otherwise it hands the fields to the submit callback before closing. fields() and setFields()
 * translate between the boxes and a list indexed by field number, so a number with no box reads as
 * an empty string.
 */
#include "accounts/EditAccountDialog.h"

#include "accounts/AccountMaintenanceRules.h"
#include "core/platform/DesktopServices.h"
#include "core/db/Schema.h"
#include "core/values/TextHelpers.h"

#include <QLineEdit>
#include <QPushButton>

namespace torvale {

namespace Rules = AccountMaintenanceRules;

EditAccountDialog::EditAccountDialog(DesktopServices &services, DialogResults &results, QWidget *parent)
    : AccountMaintenanceDialog(&results, parent), m_services(services)
{
    setObjectName(QStringLiteral("frmEditAccount"));
    setWindowTitle(tr("Edit Account"));
    // Registers each box under its field number, so fields() places it by number, not by creation
    // order.
    auto field = [this](int index, const QString &label, int maxLength = 0) {
        QLineEdit *edit = addLineEdit(QStringLiteral("txtFields_%1").arg(index), label, maxLength);
        m_fields.insert(index, edit);
        return edit;
    };
    field(0, tr("Account:"));
    field(1, tr("Company:"));
    field(2, tr("Address:"));
    field(3, QString())->setAccessibleName(tr("Address line 2"));
    field(4, tr("City"));
    field(5, tr("State"), Schema::columnLength(QStringLiteral("Account"), QStringLiteral("STATE")));
    field(6, tr("Zip"), Schema::columnLength(QStringLiteral("Account"), QStringLiteral("ZIP")));
    field(7, tr("Portfolio"));
    // Field 9 is made before field 8; because fields() reads by number, this order does not change
    // the list.
    field(9, tr("Contact"), Schema::columnLength(QStringLiteral("Account"), QStringLiteral("Contact")));
    field(8, tr("Email"), Schema::columnLength(QStringLiteral("Account"), QStringLiteral("Email")));
    field(10, tr("Collector"), Schema::columnLength(QStringLiteral("Account"), QStringLiteral("Collector")));
    QLineEdit *start = field(11, tr("Start"));
    field(15, tr("Balance"));
    // editingFinished fires on Return or when the focus leaves the box, so the date check runs
    // then.
    connect(start, &QLineEdit::editingFinished, this, [this] { checkStart(); });

    QPushButton *update = addButton(QStringLiteral("cmdUpdate"), tr("&Update"));
    update->setDefault(true);
    connect(update, &QPushButton::clicked, this, [this] { this->update(); });
    connect(addButton(QStringLiteral("cmdCancel"), tr("&Cancel")), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(addButton(QStringLiteral("cmdBack"), tr("&Back")), &QPushButton::clicked, this, &QDialog::reject);
    finishLayout();
}

QStringList EditAccountDialog::fields() const
{
    QStringList values;
    // Runs from 0 through BalanceField, so numbers without a box add empty strings and each index
    // matches its field number.
    for (int i = 0; i <= Rules::BalanceField; ++i)
        values << (m_fields.contains(i) ? m_fields.value(i)->text() : QString());
    return values;
}

void EditAccountDialog::setFields(const QStringList &values)
{
    // values.value() gives an empty string past the list's end, so a short list empties the
    // remaining boxes.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        it.value()->setText(values.value(it.key()));
}

bool EditAccountDialog::checkStart()
{
    QLineEdit *start = m_fields.value(Rules::StartField);
    // An empty or blank Start is accepted; only non-empty text that is not a date is refused.
    if (start->text().trimmed().isEmpty() || Rules::isDate(start->text()))
        return true;
    m_services.message(Rules::startDateMessage());
    start->clear();
    start->setFocus();
    return false;
}

bool EditAccountDialog::update()
{
    // checkEditedAccount receives this list and may change the balance entry; that entry is
    // written back to the box just below.
    QStringList values = fields();
    const auto problem = Rules::checkEditedAccount(values);
    // The balance is written without its commas, whether or not a check failed.
    m_fields.value(Rules::BalanceField)->setText(values.at(Rules::BalanceField));
    if (problem) {
        // A problem in Start is shown with no icon, any other problem with the information icon.
        const bool plain = problem->field == Rules::StartField;
        m_services.message(problem->message, problem->title,
                           plain ? MessageIcon::None : MessageIcon::Information);
        QLineEdit *edit = m_fields.value(problem->field);
        if (problem->clearField)
            edit->clear();
        edit->setFocus();
        return false;
    }
    QLineEdit *company = m_fields.value(Rules::CompanyField);
    // The company box takes CheckStringOnApostroph's result, and fields() is read again so the
    // submit gets that text.
    company->setText(CheckStringOnApostroph(company->text()));
    // With no submit callback the dialog just closes; a failed submit keeps it open and returns
    // false.
    if (m_submit && !m_submit(fields()))
        return false;
    accept();
    return true;
}

} // namespace torvale
