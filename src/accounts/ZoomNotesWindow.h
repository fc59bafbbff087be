#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace torvale {

class AppContext;
class FlexGrid;

// frmZoomNotes: the notes of the shown account on the whole screen. It loads
// them when it first shows; an account without notes gets a message and the
// window closes itself.
class ZoomNotesWindow : public QDialog
{
    Q_OBJECT

public:
    ZoomNotesWindow(AppContext &context, const QString &account, QWidget *parent = nullptr);

    // Reads the notes into the grid. Runs once; false when the account has
    // none (the window has then said so and closed).
    bool loadNotes();

    FlexGrid *grid() const { return m_grid; }

    // "&Back", Enter and Escape.
    void back();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    AppContext &m_context;
    QString m_account;
    QLineEdit *m_accountField = nullptr;
    FlexGrid *m_grid = nullptr;
    bool m_loaded = false;
};

} // namespace torvale
