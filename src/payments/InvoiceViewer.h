#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace torvale {

class AppContext;
class Connection;
class FlexGrid;
class PanelBar;

// The invoice viewer: the client's invoice lines of one account with the
// billed party's name, address and telephone numbers. Modeless, on a
// connection of its own; it lists again at every activation and closes
// itself when the account has no lines. It changes nothing.
class InvoiceViewer : public QDialog
{
    Q_OBJECT

public:
    InvoiceViewer(AppContext &context, const QString &account, QWidget *parent = nullptr);
    ~InvoiceViewer() override;

    // The load sequence; false (after a message) when the connection could
    // not be opened.
    bool load();

    void setProgramEnd(std::function<void()> end) { m_programEnd = std::move(end); }
    QString panelText(int panel) const;
    QString account() const;

public slots:
    // The activation sequence: focus into the account box, then the search.
    void activated();
    void search();
    void unload() { close(); }

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setGridTitles();

    AppContext &m_context;
    std::shared_ptr<Connection> m_connection;
    std::function<void()> m_programEnd;
    FlexGrid *m_grid = nullptr;
    QLineEdit *m_txtAccount = nullptr;
    QPushButton *m_find = nullptr;
    PanelBar *m_status = nullptr;
    bool m_closing = false;
};

} // namespace torvale
