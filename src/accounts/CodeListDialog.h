#pragma once

#include <QDialog>
#include <QString>

class QListWidget;
class QPushButton;

namespace torvale {

// frmCodeList: the note codes to choose from when a note is added.
class CodeListDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Outcome {
        Closed,    // the close box or Escape: nothing chosen, the note is not written
        Chosen,    // "&OK", a double click or Enter in the list
        Cancelled, // "&Cancel"
    };

    explicit CodeListDialog(QWidget *parent = nullptr);

    Outcome outcome() const { return m_outcome; }
    // The code chosen; empty when no entry was selected.
    QString code() const { return m_code; }

    QListWidget *list() const { return m_list; }

    // "&OK", a double click on the list, Enter in the list.
    void choose();
    // "&Cancel".
    void cancel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QListWidget *m_list = nullptr;
    Outcome m_outcome = Outcome::Closed;
    QString m_code;
};

} // namespace torvale
