#pragma once

#include <QDialog>
#include <QString>

class QBoxLayout;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace torvale {

class DialogResults;

// What the maintenance dialogs share: a fixed border without minimise and
// maximise buttons, a form of labelled fields above a row of buttons, and,
// for the edit dialogs, "Cancel" written into lblConnectValue(0) when the
// dialog is left without "Update" (Cancel, Back, Escape or the close box).
class AccountMaintenanceDialog : public QDialog
{
    Q_OBJECT

public:
    // results may be null for a dialog that reports nothing through the slots.
    AccountMaintenanceDialog(DialogResults *results, QWidget *parent);

    void reject() override;

protected:
    QFormLayout *form() const { return m_form; }
    QBoxLayout *buttonRow() const { return m_buttons; }

    // A labelled text box named objectName; maxLength 0 means no limit.
    QLineEdit *addLineEdit(const QString &objectName, const QString &label, int maxLength = 0);
    QComboBox *addComboBox(const QString &objectName, const QString &label, bool editable, int maxLength = 0);
    QPushButton *addButton(const QString &objectName, const QString &caption);
    // Fixes the size once the controls are in place.
    void finishLayout();

private:
    DialogResults *m_results = nullptr;
    QFormLayout *m_form = nullptr;
    QBoxLayout *m_buttons = nullptr;
};

// The accessible name of a caption: without "&" and a trailing colon.
QString plainCaption(QString caption);

} // namespace torvale
