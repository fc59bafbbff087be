#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QRadioButton;
class QToolButton;

namespace torvale {

class DialogResults;

// frmGetSearch, "Search By...": the chooser of the kind of search. "&Search"
// hands the chosen kind to the status slot and closes (accepted); "&Back"
// empties the status and closes; the close box writes nothing.
class GetSearchDialog : public QDialog
{
    Q_OBJECT

public:
    explicit GetSearchDialog(DialogResults &results, QWidget *parent = nullptr);

    // The caption of the chosen option ("Account Number" when the window opens).
    const QString &chosenKind() const { return m_chosen; }
    QRadioButton *option(int index) const { return m_options.value(index); }
    QToolButton *searchButton() const { return m_search; }
    QToolButton *backButton() const { return m_back; }

protected:
    void showEvent(QShowEvent *event) override;
    // Enter is "&Search", the window's default; Escape leaves as the close box does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void choose(int index);

    DialogResults &m_results;
    QList<QRadioButton *> m_options;
    QToolButton *m_search = nullptr;
    QToolButton *m_back = nullptr;
    QString m_chosen;
};

} // namespace torvale
