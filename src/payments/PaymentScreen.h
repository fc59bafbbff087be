#pragma once

#include "core/values/Money.h"
#include "payments/PaymentStore.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTableView;
class QTimer;

namespace torvale {

class AppContext;
class DbError;
class Connection;
class FlexGrid;
class ItemNumberEdit;
class PanelBar;
class RecordSet;
class RecordSetModel;

// The bookkeeper's payment screen: finds the client's invoice lines by
// account, invoice number or air waybill serial number, flags lines paid
// before, tags lines and posts them into the batch (the work table), with
// the sub total, the grand total, the ticker tape and the batch's pages.
// Modeless; works on a freshly opened shared connection.
class PaymentScreen : public QDialog
{
    Q_OBJECT

public:
    // The "&Tools" menu's commands; they are wired from outside and start disabled.
    enum class ToolsItem { PrintReport, AuditInvoices, CheckRecord, NewBatch };

    explicit PaymentScreen(AppContext &context, QWidget *parent = nullptr);
    ~PaymentScreen() override;

    // The load sequence. False (after a message) when the connection could
    // not be opened; the window should then be discarded.
    bool load();

    QAction *toolsAction(ToolsItem item) const;
    QMenu *toolsMenu() const { return m_tools; }
    QMenu *pageMenu() const { return m_pager; }

    // What ends the program after an unrecoverable failure (the error's text
    // has been shown); by default the window only unloads.
    void setProgramEnd(std::function<void()> end) { m_programEnd = std::move(end); }

    // The connection the screen works on (the shared one it opened).
    const std::shared_ptr<Connection> &connection() const { return m_connection; }
    int pageNumber() const { return m_page; }
    Money tickerTotal() const { return m_tickerTotal; }
    QString panelText(int panel) const;
    int linesFound() const { return m_linesFound; }

public slots:
    // Unloads the window (cmdBack, mnuBack; and after a batch is closed).
    void unload();
    // Status panels 1 and 2 after a command of the "&Tools" menu.
    void showToolsStatus(const QString &panel1, const QString &panel2);
    // The activation sequence: page number, grid widths, focus, grand total.
    void activated();
    // Reads the work table again into the paid-items grid and the grand
    // total (after a batch command changed a row).
    void showWorkTable();

    void findAccount();
    void findInvoice();
    void findAirBill();
    void payItems();
    void newPage();
    void viewPage();
    void deletePage();

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildForm();
    void setGridTitles();
    void setPaidGridWidths();
    void setFindEnabled(bool on);
    void enableButtons();
    // The search of the current mode; the number of lines listed, or -1
    // when it stopped before listing (a message was shown).
    int search(PaymentStore::SearchBy by);
    void paidCheck();
    void gridClicked(int row, int column);
    void subTotal();
    void itemKey(int key, const QString &keyText, int lengthBefore);
    bool postRow(int row);
    void clearGridCells();
    void grandTotal();
    void determinePage();
    void refreshWorkTable();
    // Shows a refusal by the server and says true; false for any other error.
    bool refused(const DbError &error);
    void endProgram(const QString &text);
    // An OK message of a search or a posting; held while a scan's Enter may
    // still be on its way.
    void tell(const QString &text);
    void showHeldMessages();

    AppContext &m_context;
    std::shared_ptr<Connection> m_connection;
    std::function<void()> m_programEnd;

    PanelBar *m_status = nullptr;
    QLineEdit *m_txtTotal = nullptr;
    QLineEdit *m_txtSubTotal = nullptr;
    FlexGrid *m_grid = nullptr;
    QTableView *m_dbGrid = nullptr;
    RecordSetModel *m_workModel = nullptr;
    RecordSet *m_work = nullptr;
    QLabel *m_lblRecord = nullptr;
    QLineEdit *m_lblTickerTotal = nullptr;
    QLabel *m_lblPage = nullptr;
    QLineEdit *m_txtAccount = nullptr;
    QLineEdit *m_txtInvoice = nullptr;
    ItemNumberEdit *m_txtAirBill = nullptr;
    QPushButton *m_findAccount = nullptr;
    QPushButton *m_findInvoice = nullptr;
    QPushButton *m_findAirBill = nullptr;
    QPushButton *m_payAll = nullptr;
    QPushButton *m_back = nullptr;
    FlexGrid *m_flex2 = nullptr;
    QMenuBar *m_menuBar = nullptr;
    QMenu *m_tools = nullptr;
    QMenu *m_pager = nullptr;
    QAction *m_toolsItems[4] = {nullptr, nullptr, nullptr, nullptr};

    QString m_dataPath;
    QString m_modeWord;
    QString m_storedItem;
    int m_linesFound = 0;
    bool m_byItemNumber = false;
    bool m_swallowEnter = false;
    bool m_holdMessages = false;
    QStringList m_heldMessages;
    QTimer *m_scanPause = nullptr;
    // Where the focus was before the screen was last activated.
    enum class CameFrom { OtherWindow, ModalBox, OtherProgram };
    CameFrom m_cameFrom = CameFrom::OtherWindow;
    bool m_ending = false;
    int m_page = 0;
    QStringList m_ticker;
    Money m_tickerTotal;
};

} // namespace torvale
