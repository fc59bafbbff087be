#pragma once

#include <QList>

#include <array>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPlainTextEdit;
class QStatusBar;
class QToolButton;

namespace torvale {

class FlexGrid;
class RiskSummaryPanel;

// The controls of the account screen and their layout: the bound account
// fields, the notes-to-agency box, the picture buttons, the note list, the
// risk summary, the hidden dialog result slots and the status bar. The
// screen's behaviour lives in AccountScreen.
struct AccountScreenForm
{
    static constexpr int fieldCount = 17;
    // Status bar panels: 1 mode name, 2 list name, 3 position in the list,
    // 4 recall notice, 5 date, 6 time.
    static constexpr int panelCount = 6;

    void setupUi(QMainWindow *window);

    std::array<QLineEdit *, fieldCount> txtFields{};
    QPlainTextEdit *txtMessageNote = nullptr;
    QLabel *lblWatchStatus = nullptr;
    QLabel *lblWatchReason = nullptr;
    // The debtor's local time and zone, beside the phone number.
    QLabel *lblDebtorTime = nullptr;

    // The dialog result slots, hidden.
    QLabel *lblConnectStatus = nullptr;
    std::array<QLabel *, 2> lblConnectValue{};

    QToolButton *cmdSearch = nullptr;
    QToolButton *cmdRecall = nullptr;
    QToolButton *cmdEditRecalls = nullptr;
    QToolButton *cmdViewer = nullptr;
    QToolButton *cmdPayments = nullptr;
    QToolButton *cmdContact = nullptr;
    QToolButton *cmdGetAdvice = nullptr;
    QToolButton *cmdDravo = nullptr;
    QToolButton *cmdZoomNotes = nullptr;
    QToolButton *cmdAddNote = nullptr;
    QToolButton *cmdRestrict = nullptr;
    QToolButton *cmdFirst = nullptr;
    QToolButton *cmdPrevious = nullptr;
    QToolButton *cmdNext = nullptr;
    QToolButton *cmdLast = nullptr;

    FlexGrid *msfNotes = nullptr;
    RiskSummaryPanel *riskSummary = nullptr;

    QStatusBar *StatusBar1 = nullptr;
    std::array<QLabel *, panelCount> panels{};

    QList<QToolButton *> navigationButtons() const { return {cmdFirst, cmdPrevious, cmdNext, cmdLast}; }
};

} // namespace torvale
