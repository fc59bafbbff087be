#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace torvale {

// frmSplash: the first window. "&Start" opens the account screen, "&Quit"
// ends the program, and the red line leads to the agency's trial page. The
// window closes itself and says which was chosen; ProgramShell acts on it.
class SplashWindow : public QDialog
{
    Q_OBJECT

public:
    explicit SplashWindow(QWidget *parent = nullptr);

    QPushButton *cmdStart() const { return m_start; }
    QPushButton *cmdBack() const { return m_back; }
    QLabel *lblFreeTry() const { return m_freeTry; }

signals:
    void startChosen();
    void quitChosen();
    void freeTrialChosen();

public slots:
    // Escape counts as "&Quit".
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void choose(void (SplashWindow::*signal)());

    QPushButton *m_start = nullptr;
    QPushButton *m_back = nullptr;
    QLabel *m_freeTry = nullptr;
    bool m_chosen = false;
};

} // namespace torvale
