#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace torvale {

// frmEditNote: the one line of text of a new note.
class EditNoteDialog : public QDialog
{
    Q_OBJECT

public:
    explicit EditNoteDialog(QWidget *parent = nullptr);

    // True after "&Save"; the close box and "&Cancel" leave it false.
    bool saved() const { return m_saved; }
    // The text as typed when it was saved.
    QString text() const { return m_text; }

    QLineEdit *textBox() const { return m_text1; }

    // "&Save".
    void save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_text1 = nullptr;
    bool m_saved = false;
    QString m_text;
};

} // namespace torvale
