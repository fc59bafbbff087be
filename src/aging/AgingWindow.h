#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QStatusBar;

namespace torvale {

class AppContext;
class Connection;
class FlexGrid;

// The aging window (frmShowAging): the five buckets of the last aging run,
// each a band with its title, the column titles and a grid listing the
// invoices of that age, then the container invoices ("ACTION"). Every time
// it becomes active it opens a connection of its own and fills the grids
// again, but only while the work tables hold its account; otherwise it
// says that another aging replaced them and shows no rows. "&Back" (button
// and menu), the close box and Escape (which no control in it takes for
// itself, so the dialog's own key handling gets it) all close it alike.
class AgingWindow : public QDialog
{
    Q_OBJECT

public:
    using ConnectionOpener = std::function<std::shared_ptr<Connection>()>;

    // `openConnection` opens the window's own connection (from the
    // account screen's connection string) at every activation.
    AgingWindow(AppContext &context, qlonglong account, ConnectionOpener openConnection,
                    QWidget *parent = nullptr);
    ~AgingWindow() override;

    qlonglong account() const { return m_account; }
    // Status bar panels 1 to 3: "Account:", the number, the company.
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);

    FlexGrid *msfDataGrid(int index) const { return m_grids.at(std::size_t(index)); }
    // Empty while the grids show the account; the reason otherwise.
    QString replacedText() const;
    // How many times the grids were filled (every activation).
    int loads() const { return m_loads; }

    // What an activation does: the widths, the rows, the focus.
    void FormatAgingGrids();
    void LoadAgingTables();
    void RefreshAgingTables();

    // The text shown when the tables hold another account.
    static QString replacedMessage();

    // Closes the window: its connection goes and the pointer is the arrow.
    void done(int result) override;

protected:
    bool event(QEvent *event) override;

private:
    void activate();
    void Delay(double seconds);

    AppContext &m_context;
    qlonglong m_account;
    ConnectionOpener m_open;
    std::shared_ptr<Connection> m_connection;
    std::array<FlexGrid *, 5> m_grids{};
    std::array<QLabel *, 3> m_panels{};
    QLabel *m_replaced = nullptr;
    std::array<QLabel *, 5> m_totals{};
    QLabel *m_unaged = nullptr;
    QPushButton *m_back = nullptr;
    bool m_loading = false; // an activation is going on
    bool m_filling = false; // the grids are being read
    int m_loads = 0;
};

} // namespace torvale
