#pragma once

#include "core/db/RecordSet.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QCheckBox;
class QFormLayout;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace torvale {

class AppContext;
class Connection;
class DbError;
class DesktopServices;
class FieldBinder;
class GridSortProxy;
class RecordSetModel;

// What a record browser window has of the common pattern. Each window states
// only where it differs from the defaults.
struct RecordBrowserOptions
{
    enum class Layout {
        Grid,   // grdDataGrid shows every row, the current one marked
        Fields, // bound txtFields(i) / chkFields(i) show the current row
    };
    enum class AddStyle {
        Mode,   // a new row typed in add mode, written by Update, dropped by Cancel
        Append, // a new row appended at the end of the grid, written when left or on Update
    };
    enum Button {
        NoButtons = 0,
        Add = 0x01,
        Edit = 0x02,
        UpdateCancel = 0x04, // comes with Add (mode add) and Edit unless a window names it alone
        Delete = 0x08,
        Refresh = 0x10,
        Close = 0x20,
        AllButtons = 0x3f,
    };
    Q_DECLARE_FLAGS(Buttons, Button)

    Layout layout = Layout::Grid;
    AddStyle addStyle = AddStyle::Mode;
    Buttons buttons = AllButtons;
    bool navigationBar = true;
    // The navigation keys and Escape.
    bool keys = true;
    // Escape works in add and edit mode as well (a window that opens straight into an add).
    bool escapeWhileEditing = false;
    // The close command: "&Back" (cmdBack) in the windows that go back to the account screen.
    QString closeCaption = QStringLiteral("&Close");
    QString closeName = QStringLiteral("cmdClose");
    // The update command's caption ("&Add" in a window that only adds).
    QString updateCaption = QStringLiteral("&Update");
    // Grid column widths in twips, in column order; columns not named keep their width.
    QList<double> columnWidthsTwips;
    // A click on a grid's column title sorts the grid by that column's
    // values (GridSort.h); the record set keeps its order, and the
    // navigation keys and buttons follow the grid's. For lists that are not
    // edited in place.
    bool sortable = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(RecordBrowserOptions::Buttons)

// The record browser window: the rows of one query, stepped through with the
// navigation bar and keys, and, where a window has them, added, edited and
// deleted in place with the button bar. Windows built on it pass their
// options, open their record set and add their own controls; the behaviour of
// moves, modes, buttons, keys and failures is the same in all of them.
//
// Every command that fails shows the failure's description in a message box
// (OK) through the desktop services and leaves the mode and current row as
// they were; Cancel ignores its failures.
class RecordBrowser : public QDialog
{
    Q_OBJECT

public:
    enum class Mode { Browse, Add, Edit };

    RecordBrowser(AppContext &context, const RecordBrowserOptions &options, QWidget *parent = nullptr);
    ~RecordBrowser() override;

    // Opens the window's record set (adoPrimaryRS): static, optimistic,
    // writing to `baseTable`. On failure shows its description and returns
    // false; the set stays closed.
    bool openRecords(std::shared_ptr<Connection> connection, const QString &sql, const QVariantList &params,
                     const QString &baseTable);
    // Whether openRecords opens the set windowed (RecordSet::openWindowed):
    // for windows over a table that grows without bound. Off by default.
    void setReadInPages(bool inPages) { m_inPages = inPages; }
    // A connection of the window's own, made with the account screen's connection string.
    std::shared_ptr<Connection> openOwnConnection();
    // Closes the record set (dropping a pending change) and forgets the connection.
    void closeRecords();

    RecordSet &recordSet() { return m_recordSet; }
    const RecordSet &recordSet() const { return m_recordSet; }
    Mode mode() const { return m_mode; }
    const RecordBrowserOptions &options() const { return m_options; }
    QString statusText() const;

    // The commands of the navigation bar.
    void moveFirst();
    void movePrevious();
    void moveNext();
    void moveLast();

    // The commands of the button bar. Windows may extend them; an extension
    // calls the pattern's version for the common part.
    virtual void add();
    virtual void edit();
    // True when the changes were written.
    virtual bool update();
    virtual void cancel();
    virtual void deleteRow();
    virtual void refresh();
    // Close, or the window's back command; also Escape.
    virtual void back();

    // Applies a navigation key as the window's key preview does. Returns true
    // when the key was taken (it then goes no further).
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

protected:
    AppContext &context() const { return m_context; }
    DesktopServices &services() const;

    // Shows a failure's description (message box, OK).
    void showFailure(const QString &description);
    // How a command's database failure is shown: by default its description.
    virtual void showCommandFailure(const DbError &error);

    // Controls the window adds: above the grid or fields (headings such as
    // "Account Number:"), and extra buttons at the end of the button bar.
    QVBoxLayout *headerLayout() const { return m_headerLayout; }
    QPushButton *addBarButton(const QString &objectName, const QString &caption);

    // Grid layout.
    QTableView *grid() const { return m_grid; }
    RecordSetModel *model() const { return m_model; }
    // The rows of the record set (from 0) in the order the grid shows them.
    QList<int> rowsInGridOrder() const;
    // Field layout: a labelled text box txtFields(index) or check box chkFields(index)
    // bound to a field of the record set.
    QLineEdit *addTextField(int index, const QString &label, const QString &field);
    QCheckBox *addCheckField(int index, const QString &label, const QString &field);
    FieldBinder *binder() const { return m_binder; }
    QWidget *fieldArea() const { return m_fieldArea; }

    // The pattern's buttons, when the window has them (nullptr otherwise).
    QPushButton *button(const QString &objectName) const;

    // Shows and hides the button bar's buttons and enables the navigation
    // buttons for browsing (false) or editing (true).
    virtual void setButtonsForEditing(bool editing);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void buildNavigationBar(QVBoxLayout *outer);
    void buildButtonBar(QVBoxLayout *outer);
    QPushButton *makeButton(const QString &objectName, const QString &caption);
    void attachGrid();
    void detachGrid();
    void showPosition();
    void syncGridToRecordSet();
    void gridRowChanged(int row);
    // The grid's row of a record set row and back (the same unless sorted).
    int gridRowOf(int recordRow) const;
    int recordRowOf(int gridRow) const;
    bool gridSorted() const;
    // Moves to a row of the sorted grid (from 0), within its bounds.
    void moveToGridRow(int gridRow);
    void discardPendingChange();
    void setMode(Mode mode);
    bool guarded(const std::function<void()> &command);

    AppContext &m_context;
    RecordBrowserOptions m_options;
    RecordSet m_recordSet;
    bool m_inPages = false;
    std::shared_ptr<Connection> m_ownConnection;
    Mode m_mode = Mode::Browse;
    RecordSet::Bookmark m_remembered = -1;
    bool m_syncing = false;
    bool m_closing = false;

    QVBoxLayout *m_headerLayout = nullptr;
    QTableView *m_grid = nullptr;
    RecordSetModel *m_model = nullptr;
    GridSortProxy *m_sort = nullptr;
    QWidget *m_fieldArea = nullptr;
    QFormLayout *m_fieldForm = nullptr;
    FieldBinder *m_binder = nullptr;
    QWidget *m_buttonBar = nullptr;
    QHBoxLayout *m_buttonLayout = nullptr;
    QWidget *m_navigationBar = nullptr;
    QLabel *m_status = nullptr;
    QList<QToolButton *> m_navigationButtons;
    QList<QPointer<QPushButton>> m_buttons;
};

} // namespace torvale
