#pragma once

#include "ui/WindowPlacement.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace torvale {

class DialogResults;

// What the account, company and other search windows share: a label, the
// text box Text1, "&Search" (the default button, so Enter in Text1 presses
// it) and "&Cancel". "&Search" hands the window's status word and the typed
// text, without surrounding blanks, to the dialog result slots (an empty
// status when nothing was typed) and closes; "&Cancel" and the close box
// close without a word.
class SearchWindow : public QDialog
{
    Q_OBJECT

public:
    QLineEdit *text() const { return m_text; }
    QLabel *label() const { return m_label; }
    QPushButton *searchButton() const { return m_search; }
    QPushButton *cancelButton() const { return m_cancel; }
    const QString &statusWord() const { return m_statusWord; }

protected:
    SearchWindow(DialogResults &results, const QString &objectName, QWidget *parent);

    void setTexts(const QString &caption, const QString &label, const QString &statusWord);
    // Centred on the screen rather than on the owner.
    void setCentredOnScreen(bool onScreen) { m_centreOnScreen = onScreen; }
    void showEvent(QShowEvent *event) override;

private:
    void search();

    DialogResults &m_results;
    QLabel *m_label = nullptr;
    QLineEdit *m_text = nullptr;
    QPushButton *m_search = nullptr;
    QPushButton *m_cancel = nullptr;
    QString m_statusWord;
    bool m_centreOnScreen = false;
};

} // namespace torvale
