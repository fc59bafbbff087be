/*
 * Implements the record browser dialog. The constructor builds either a grid (a QTableView over a
 * RecordSetModel, optionally through a GridSortProxy) or a form of bound fields, then the button
 * bar and the navigation bar. The record set holds the current row: its currentChanged signal
 * updates the status label and the grid selection, and a click on a grid row moves the record set
 * back, with m_syncing breaking the loop between the two. Every command runs inside guarded(),
 * which turns exceptions into message boxes. The mode (Browse, Add, Edit) decides which buttons
 * show, whether navigation is enabled and whether grid cells can be edited. An application-wide
 * event filter hands this window's key presses to handleKey before its controls see them.
 */
#include "ui/RecordBrowser.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/RecordSetModel.h"
#include "core/platform/AppContext.h"
#include "core/platform/DesktopServices.h"
#include "core/platform/FailureLog.h"
#include "ui/ButtonPictures.h"
#include "ui/FieldBinder.h"
#include "ui/GridSort.h"
#include "ui/Twips.h"
#include "ui/ValueLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace torvale {

namespace {

// Removes every '&', then one trailing colon, then surrounding spaces: "&Account Number:" becomes
// "Account Number".
QString withoutMnemonic(QString caption)
{
    caption.remove(QLatin1Char('&'));
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption.trimmed();
}

} // namespace

RecordBrowser::RecordBrowser(AppContext &context, const RecordBrowserOptions &options, QWidget *parent)
    : QDialog(parent), m_context(context), m_options(options)
{
    // Replaces all window flags with this set, so the dialog gets only a title, a system menu and
    // a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(4);

    m_headerLayout = new QVBoxLayout;
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_headerLayout);

    // Exactly one of the two content areas is built. The other's pointers stay null, and the null
    // checks on m_grid, m_model, m_binder and m_fieldForm elsewhere depend on that.
    if (m_options.layout == RecordBrowserOptions::Layout::Grid) {
        m_grid = new QTableView(this);
        m_grid->setObjectName(QStringLiteral("grdDataGrid"));
        m_grid->setAccessibleName(tr("Records"));
        m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
        // Row height is the font's line height plus 6 pixels.
        m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
        m_model = new RecordSetModel(this);
        if (m_options.sortable) {
            // When sortable, the view shows the proxy, so grid rows and record set rows can
            // differ; gridRowOf and recordRowOf translate between them.
            m_sort = new GridSortProxy(this);
            m_sort->setSourceModel(m_model);
            m_grid->setModel(m_sort);
            m_grid->setSortingEnabled(true);
            // The record set's own order until a title is clicked.
            m_grid->sortByColumn(-1, Qt::AscendingOrder);
            // Lets the header's sort indicator be cleared again after a column has been sorted.
            m_grid->horizontalHeader()->setSortIndicatorClearable(true);
        } else {
            m_grid->setModel(m_model);
        }
        // Connected after setModel, because setModel gives the view a new selection model.
        connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex &current, const QModelIndex &) { gridRowChanged(current.row()); });
        // A cell edit the model fails to write is reported the same way as a failed command.
        connect(m_model, &RecordSetModel::editFailed, this, &RecordBrowser::showFailure);
        outer->addWidget(m_grid, 1);
    } else {
        m_fieldArea = new QWidget(this);
        m_fieldArea->setObjectName(QStringLiteral("fraFields"));
        m_fieldForm = new QFormLayout(m_fieldArea);
        m_fieldForm->setContentsMargins(0, 0, 0, 0);
        m_binder = new FieldBinder(this);
        outer->addWidget(m_fieldArea, 1);
    }

    // Both bars sit at the bottom, the navigation bar lowest.
    buildButtonBar(outer);
    buildNavigationBar(outer);

    // Any move of the record set refreshes the label and the grid selection, whether it comes from
    // a command or from a window built on this one.
    connect(&m_recordSet, &RecordSet::currentChanged, this, [this] {
        showPosition();
        syncGridToRecordSet();
    });

    // Runs after both bars exist, so setButtonsForEditing finds the buttons it shows and hides.
    setMode(Mode::Browse);
    // Installed on the whole application so that eventFilter sees key presses before the focused
    // child does; it is removed in the destructor.
    qApp->installEventFilter(this);
}

RecordBrowser::~RecordBrowser()
{
    // The body runs before m_recordSet is destroyed, but the child model and binder are deleted
    // later by QObject. They are detached here so that neither keeps a pointer to the destroyed
    // record set.
    qApp->removeEventFilter(this);
    if (m_model)
        m_model->setRecordSet(nullptr);
    if (m_binder)
        m_binder->setRecordSet(nullptr);
}

DesktopServices &RecordBrowser::services() const
{
    return m_context.services();
}

void RecordBrowser::buildButtonBar(QVBoxLayout *outer)
{
    m_buttonBar = new QWidget(this);
    m_buttonBar->setObjectName(QStringLiteral("picButtons"));
    m_buttonLayout = new QHBoxLayout(m_buttonBar);
    m_buttonLayout->setContentsMargins(0, 0, 0, 0);
    using B = RecordBrowserOptions;
    // The order of these checks sets the bar's left-to-right order. Update sits next to Add and
    // Cancel next to Edit, and each pair is shown only in opposite modes, so Update and Cancel
    // appear in the places of Add and Edit.
    const B::Buttons b = m_options.buttons;
    // Update and Cancel take the places of Add and Edit while a row is edited.
    if (b & B::Add)
        connect(makeButton(QStringLiteral("cmdAdd"), tr("&Add")), &QPushButton::clicked, this,
                [this] { add(); });
    if (b & B::UpdateCancel)
        connect(makeButton(QStringLiteral("cmdUpdate"), m_options.updateCaption), &QPushButton::clicked, this,
                [this] { update(); });
    if (b & B::Edit)
        connect(makeButton(QStringLiteral("cmdEdit"), tr("&Edit")), &QPushButton::clicked, this,
                [this] { edit(); });
    if (b & B::UpdateCancel)
        connect(makeButton(QStringLiteral("cmdCancel"), tr("&Cancel")), &QPushButton::clicked, this,
                [this] { cancel(); });
    if (b & B::Delete)
        connect(makeButton(QStringLiteral("cmdDelete"), tr("&Delete")), &QPushButton::clicked, this,
                [this] { deleteRow(); });
    if (b & B::Refresh)
        connect(makeButton(QStringLiteral("cmdRefresh"), tr("&Refresh")), &QPushButton::clicked, this,
                [this] { refresh(); });
    if (b & B::Close)
        connect(makeButton(m_options.closeName, m_options.closeCaption), &QPushButton::clicked, this,
                [this] { back(); });
    m_buttonLayout->addStretch(1);
    // With no buttons the bar is hidden; addBarButton shows it again.
    m_buttonBar->setVisible(!m_buttons.isEmpty());
    outer->addWidget(m_buttonBar);
}

QPushButton *RecordBrowser::makeButton(const QString &objectName, const QString &caption)
{
    auto *button = new QPushButton(caption, m_buttonBar);
    button->setObjectName(objectName);
    button->setAccessibleName(withoutMnemonic(caption));
    // Enter in a field must not press a button of the bar.
    button->setAutoDefault(false);
    m_buttonLayout->addWidget(button);
    m_buttons.append(button);
    return button;
}

QPushButton *RecordBrowser::addBarButton(const QString &objectName, const QString &caption)
{
    QPushButton *button = makeButton(objectName, caption);
    // Keep the stretch at the end of the bar.
    m_buttonLayout->removeWidget(button);
    m_buttonLayout->insertWidget(m_buttonLayout->count() - 1, button);
    m_buttonBar->setVisible(true);
    return button;
}

QPushButton *RecordBrowser::button(const QString &objectName) const
{
    // The QPointer entries skip buttons that have been deleted. The first button with a matching
    // object name is returned.
    for (const QPointer<QPushButton> &b : m_buttons) {
        if (b && b->objectName() == objectName)
            return b;
    }
    return nullptr;
}

void RecordBrowser::buildNavigationBar(QVBoxLayout *outer)
{
    m_navigationBar = new QWidget(this);
    m_navigationBar->setObjectName(QStringLiteral("picStatBox"));
    auto *row = new QHBoxLayout(m_navigationBar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // 340 twips gives the side of the square buttons and the height of the status label.
    const int side = twipsToPixels(340, this);
    // Each button is given a member-function pointer, which is called on the window when the
    // button is clicked.
    auto navButton = [this, side](const char *name, const QString &tip, Picture picture,
                                  void (RecordBrowser::*command)()) {
        auto *b = new QToolButton(m_navigationBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setIcon(buttonPicture(picture));
        b->setFixedSize(side, side);
        // Clicking a navigation button leaves focus where it was, in the grid or a field.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, command] { (this->*command)(); });
        m_navigationButtons.append(b);
        return b;
    };
    row->addWidget(navButton("cmdFirst", tr("First record"), Picture::First, &RecordBrowser::moveFirst));
    row->addWidget(
        navButton("cmdPrevious", tr("Previous record"), Picture::Previous, &RecordBrowser::movePrevious));
    m_status = new QLabel(m_navigationBar);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    nameFollowsText(m_status); // "Record: 3"
    m_status->setFrameShape(QFrame::Panel);
    m_status->setFrameShadow(QFrame::Sunken);
    m_status->setAutoFillBackground(true);
    QPalette pal = m_status->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    m_status->setPalette(pal);
    m_status->setFixedHeight(side);
    m_status->setIndent(4);
    // The record label takes whatever width the buttons leave.
    row->addWidget(m_status, 1);
    row->addWidget(navButton("cmdNext", tr("Next record"), Picture::Next, &RecordBrowser::moveNext));
    row->addWidget(navButton("cmdLast", tr("Last record"), Picture::Last, &RecordBrowser::moveLast));
    m_navigationBar->setVisible(m_options.navigationBar);
    outer->addWidget(m_navigationBar);
}

std::shared_ptr<Connection> RecordBrowser::openOwnConnection()
{
    // A new connection replaces any earlier one. On a DbError it is reset and the failure shown,
    // so the caller gets null. Other exceptions are not caught here.
    try {
        m_ownConnection = m_context.openConnection();
    } catch (const DbError &e) {
        m_ownConnection.reset();
        showFailure(e.description());
    }
    return m_ownConnection;
}

bool RecordBrowser::openRecords(std::shared_ptr<Connection> connection, const QString &sql,
                                const QVariantList &params, const QString &baseTable)
{
    // The model is detached while the set reopens and attached again afterwards, even when opening
    // failed.
    detachGrid();
    const bool ok = guarded([&] {
        if (!connection)
            throw DbError(tr("The database is not open."), DbError::InvalidOperation);
        // Pages are used only after setReadInPages(true).
        if (m_inPages)
            m_recordSet.openWindowed(std::move(connection), sql, params, LockType::Optimistic, baseTable);
        else
            m_recordSet.open(std::move(connection), sql, params, LockType::Optimistic, baseTable);
    });
    if (m_binder)
        m_binder->setRecordSet(&m_recordSet);
    attachGrid();
    // A bookmark from the previous set would mean nothing in the new one.
    m_remembered = -1;
    setMode(Mode::Browse);
    showPosition();
    syncGridToRecordSet();
    return ok;
}

void RecordBrowser::closeRecords()
{
    detachGrid();
    if (m_binder)
        m_binder->setRecordSet(nullptr);
    m_recordSet.close();
    m_ownConnection.reset();
    showPosition();
}

void RecordBrowser::attachGrid()
{
    if (!m_model)
        return;
    m_model->setRecordSet(&m_recordSet);
    // Widths are applied only to columns that are both listed and present; extra list entries are
    // ignored.
    for (int c = 0; c < m_options.columnWidthsTwips.size() && c < m_model->columnCount(); ++c)
        m_grid->setColumnWidth(c, twipsToPixels(m_options.columnWidthsTwips.at(c), this));
}

void RecordBrowser::detachGrid()
{
    if (m_model)
        m_model->setRecordSet(nullptr);
}

QString RecordBrowser::statusText() const
{
    return m_status->text();
}

void RecordBrowser::showPosition()
{
    const int position = m_recordSet.absolutePosition();
    // absolutePosition counts from 1, since the moves set it to a 0-based row plus 1. Zero or
    // less, as with no current row, shows the caption without a number.
    m_status->setText(position > 0 ? tr("Record: %1").arg(position) : tr("Record: "));
}

void RecordBrowser::syncGridToRecordSet()
{
    // setCurrentIndex below emits currentRowChanged, and gridRowChanged returns early while
    // m_syncing is set, so the selection does not feed back into the record set.
    if (!m_grid || m_syncing)
        return;
    m_syncing = true;
    const int row = m_recordSet.currentIndex();
    if (row >= 0 && row < m_model->rowCount()) {
        // Keeps the grid's current column; with no current index the column is -1 and becomes 0.
        const int column = std::max(0, m_grid->currentIndex().column());
        // Indexes whichever model the view shows (the proxy or the model itself), using the mapped
        // row.
        const QModelIndex index = m_grid->model()->index(gridRowOf(row), column);
        m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
        m_grid->scrollTo(index);
    } else {
        // When there is no current row (before the first, after the last, or an empty set), only
        // the selection is cleared.
        m_grid->selectionModel()->clearSelection();
    }
    m_syncing = false;
}

int RecordBrowser::gridRowOf(int recordRow) const
{
    if (!m_sort)
        return recordRow;
    // The proxy sorts whole rows, so mapping column 0 gives the row.
    return m_sort->mapFromSource(m_model->index(recordRow, 0)).row();
}

int RecordBrowser::recordRowOf(int gridRow) const
{
    if (!m_sort)
        return gridRow;
    return m_sort->mapToSource(m_sort->index(gridRow, 0)).row();
}

bool RecordBrowser::gridSorted() const
{
    return m_sort && m_sort->isSorted();
}

QList<int> RecordBrowser::rowsInGridOrder() const
{
    QList<int> rows;
    const int count = m_recordSet.recordCount();
    rows.reserve(count);
    for (int r = 0; r < count; ++r)
        rows << (m_sort && r < m_sort->rowCount() ? recordRowOf(r) : r);
    return rows;
}

void RecordBrowser::moveToGridRow(int gridRow)
{
    // Called only while gridSorted(), so m_sort is not null.
    const int count = m_sort->rowCount();
    if (count == 0)
        return;
    // The clamp keeps the move inside the grid: row -1 becomes 0 and row count becomes count - 1.
    // Adding 1 turns the 0-based row into an absolute position.
    guarded([&] { m_recordSet.setAbsolutePosition(recordRowOf(std::clamp(gridRow, 0, count - 1)) + 1); });
}

void RecordBrowser::gridRowChanged(int gridRow)
{
    // A negative row (no current index) is kept as it is and then ignored.
    const int row = gridRow < 0 ? gridRow : recordRowOf(gridRow);
    if (m_syncing || row < 0 || row == m_recordSet.currentIndex())
        return;
    // A click on another row is a move; while a row is added or edited the
    // grid stays on it.
    if (m_mode == Mode::Browse)
        guarded([&] { m_recordSet.setAbsolutePosition(row + 1); });
    syncGridToRecordSet();
}

void RecordBrowser::setMode(Mode mode)
{
    m_mode = mode;
    setButtonsForEditing(mode != Mode::Browse);
    if (m_grid) {
        // Append-style adding with an Add button keeps cells editable even while browsing, so the
        // appended row can be typed into.
        const bool editable =
            mode != Mode::Browse || (m_options.addStyle == RecordBrowserOptions::AddStyle::Append &&
                                     (m_options.buttons & RecordBrowserOptions::Add));
        m_model->setReadOnly(!editable);
        m_grid->setEditTriggers(editable
                                    ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
    }
}

void RecordBrowser::setButtonsForEditing(bool editing)
{
    // These buttons are hidden, not disabled, while a row is edited.
    static const char *const browsing[] = {"cmdAdd", "cmdEdit", "cmdDelete", "cmdRefresh"};
    for (const char *name : browsing) {
        if (QPushButton *b = button(QString::fromLatin1(name)))
            b->setVisible(!editing);
    }
    if (QPushButton *b = button(m_options.closeName))
        b->setVisible(!editing);
    if (QPushButton *b = button(QStringLiteral("cmdUpdate")))
        b->setVisible(editing);
    if (QPushButton *b = button(QStringLiteral("cmdCancel")))
        b->setVisible(editing);
    // Navigation is disabled while editing, so no move can leave a pending row behind.
    for (QToolButton *b : std::as_const(m_navigationButtons))
        b->setEnabled(!editing);
}

void RecordBrowser::showFailure(const QString &description)
{
    services().message(description);
}

void RecordBrowser::showCommandFailure(const DbError &error)
{
    showFailure(error.description());
}

// Only a DbError goes through the virtual showCommandFailure. Other std::exceptions show their
// what() text, and anything else is not caught. Returns true only when the command completes.
bool RecordBrowser::guarded(const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (const DbError &e) {
        showCommandFailure(e);
    } catch (const std::exception &e) {
        showFailure(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void RecordBrowser::moveFirst()
{
    // While the grid is sorted, every move follows the grid's order, not the record set's.
    if (gridSorted())
        return moveToGridRow(0);
    guarded([this] { m_recordSet.moveFirst(); });
}

void RecordBrowser::moveLast()
{
    if (gridSorted())
        return moveToGridRow(m_sort->rowCount() - 1);
    guarded([this] { m_recordSet.moveLast(); });
}

void RecordBrowser::movePrevious()
{
    if (gridSorted()) {
        // Up the sorted grid, with the beep at its top as in the record set's order.
        const int row = gridRowOf(m_recordSet.currentIndex());
        if (row == 0)
            services().beep();
        return moveToGridRow(row - 1);
    }
    guarded([this] {
        // Already at BOF, nothing happens. Stepping back from the first record lands on BOF, so it
        // beeps and returns to the first record: on record 1, Previous beeps and stays on record
        // 1.
        if (m_recordSet.bof())
            return;
        m_recordSet.movePrevious();
        if (m_recordSet.bof() && m_recordSet.recordCount() > 0) {
            services().beep();
            m_recordSet.moveFirst();
        }
    });
}

void RecordBrowser::moveNext()
{
    if (gridSorted()) {
        const int row = gridRowOf(m_recordSet.currentIndex());
        if (row == m_sort->rowCount() - 1)
            services().beep();
        return moveToGridRow(row + 1);
    }
    guarded([this] {
        // Mirrors movePrevious: at EOF nothing happens, and stepping past the last record beeps
        // and returns to the last one.
        if (m_recordSet.eof())
            return;
        m_recordSet.moveNext();
        if (m_recordSet.eof() && m_recordSet.recordCount() > 0) {
            services().beep();
            m_recordSet.moveLast();
        }
    });
}

void RecordBrowser::add()
{
    // Append style moves to the last row (when there is one) and adds after it, without changing
    // the mode.
    if (m_options.addStyle == RecordBrowserOptions::AddStyle::Append) {
        guarded([this] {
            if (m_recordSet.recordCount() > 0)
                m_recordSet.moveLast();
            m_recordSet.addNew();
            if (m_grid)
                m_grid->setFocus();
        });
        return;
    }
    guarded([this] {
        // Remembers the current row so that Cancel can return to it; -1 when there is no current
        // row.
        m_remembered = m_recordSet.absolutePosition() > 0 ? m_recordSet.bookmark() : -1;
        m_recordSet.addNew();
        // Set after addNew, so this caption wins over any showPosition that addNew triggers
        // through currentChanged.
        m_status->setText(tr("Add record"));
        setMode(Mode::Add);
    });
}

void RecordBrowser::edit()
{
    guarded([this] {
        // Edit only changes the caption and the mode; nothing is called on the record set here.
        m_status->setText(tr("Edit record"));
        setMode(Mode::Edit);
    });
}

bool RecordBrowser::update()
{
    return guarded([this] {
        // If update throws, guarded catches it before the lines below run, so the mode and
        // m_remembered stay as they were and Cancel can still go back.
        m_recordSet.update();
        const bool wasAdd = m_mode == Mode::Add;
        m_remembered = -1;
        setMode(Mode::Browse);
        // After an add the browser goes to the last row; after an edit it stays on its row and
        // only refreshes the label.
        if (wasAdd && m_recordSet.recordCount() > 0)
            m_recordSet.moveLast();
        else
            showPosition();
    });
}

void RecordBrowser::cancel()
{
    // Cancel ignores its failures: each step is tried on its own.
    setMode(Mode::Browse);
    discardPendingChange();
    // The bookmark is copied and cleared first, so a failing move cannot leave it set for later.
    const RecordSet::Bookmark remembered = m_remembered;
    m_remembered = -1;
    try {
        // Falls back to the first row when there is no bookmark or it is no longer valid.
        if (remembered >= 0 && m_recordSet.isValidBookmark(remembered))
            m_recordSet.setBookmark(remembered);
        else
            m_recordSet.moveFirst();
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Going back to the remembered row after a cancel"), e);
    }
    showPosition();
    syncGridToRecordSet();
}

void RecordBrowser::discardPendingChange()
{
    if (m_grid)
        m_grid->reset(); // closes an open cell editor without writing it
    if (m_binder)
        m_binder->refresh(); // what was typed into the fields goes
    try {
        // cancelUpdate is called only on an open set that has an edit pending.
        if (m_recordSet.isOpen() && m_recordSet.editMode() != RecordSet::EditMode::None)
            m_recordSet.cancelUpdate();
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Dropping the pending change of the record browser"), e);
    }
}

void RecordBrowser::deleteRow()
{
    guarded([this] {
        m_recordSet.deleteRecord();
        // Goes to the row after the deleted one. If that reaches EOF while rows remain, it goes to
        // the last row. With no rows left it stays at EOF, and the label shows no number.
        m_recordSet.moveNext();
        if (m_recordSet.eof() && m_recordSet.recordCount() > 0)
            m_recordSet.moveLast();
        showPosition();
    });
}

void RecordBrowser::refresh()
{
    // The same detach and reattach as openRecords; the grid is reattached even when the requery
    // fails.
    detachGrid();
    guarded([this] { m_recordSet.requery(); });
    attachGrid();
    showPosition();
    syncGridToRecordSet();
}

void RecordBrowser::back()
{
    // Closing the visible dialog ends in done() below, which drops any pending row.
    close();
}

bool RecordBrowser::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    // With keys off, nothing is taken, not even Escape.
    if (!m_options.keys)
        return false;
    if (key == Qt::Key_Escape) {
        // Swallowing the key also keeps QDialog's own Escape handling from rejecting the dialog.
        if (m_mode != Mode::Browse && !m_options.escapeWhileEditing)
            return true; // ignored, and the dialog must not close on it either
        back();
        return true;
    }
    // In Add or Edit, only Escape is handled; every other key goes on to the controls.
    if (m_mode != Mode::Browse)
        return false;
    // A cell being typed into keeps its keys.
    if (m_grid) {
        const QWidget *focus = QApplication::focusWidget();
        // Focus inside the grid but not on the grid itself means a cell editor is open.
        if (focus && focus != m_grid && m_grid->isAncestorOf(focus))
            return false;
    }
    // The Ctrl column applies only when Ctrl is the one modifier held.
    const bool ctrlAlone = (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_Up:
        ctrlAlone ? moveFirst() : movePrevious();
        return true;
    // Home and End ignore the modifiers.
    case Qt::Key_Home:
        moveFirst();
        return true;
    case Qt::Key_PageDown:
    case Qt::Key_Down:
        ctrlAlone ? moveLast() : moveNext();
        return true;
    case Qt::Key_End:
        moveLast();
        return true;
    default:
        return false;
    }
}

bool RecordBrowser::eventFilter(QObject *watched, QEvent *event)
{
    // The window sees the keys before its controls.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (handleKey(key->key(), key->modifiers()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void RecordBrowser::done(int result)
{
    // A row being added or edited is dropped when the window goes.
    if (!m_closing) {
        m_closing = true;
        setMode(Mode::Browse);
        discardPendingChange();
        // The busy pointer is turned off in case a command left it on.
        services().setBusyPointer(false);
        m_closing = false;
    }
    QDialog::done(result);
}

QLineEdit *RecordBrowser::addTextField(int index, const QString &label, const QString &field)
{
    // Fields exist only in the Fields layout; in the grid layout this returns null.
    if (!m_fieldForm)
        return nullptr;
    auto *edit = new QLineEdit(m_fieldArea);
    // The index names the pair, for example txtFields_2 with lblLabels_2.
    edit->setObjectName(QStringLiteral("txtFields_%1").arg(index));
    edit->setAccessibleName(withoutMnemonic(label));
    auto *caption = new QLabel(label, m_fieldArea);
    caption->setObjectName(QStringLiteral("lblLabels_%1").arg(index));
    // The buddy makes the label's mnemonic move focus to the box.
    caption->setBuddy(edit);
    m_fieldForm->addRow(caption, edit);
    m_binder->bind(edit, field);
    return edit;
}

QCheckBox *RecordBrowser::addCheckField(int index, const QString &label, const QString &field)
{
    // Like addTextField: null in the grid layout, otherwise a labelled check box bound to the
    // field.
    if (!m_fieldForm)
        return nullptr;
    auto *box = new QCheckBox(m_fieldArea);
    box->setObjectName(QStringLiteral("chkFields_%1").arg(index));
    box->setAccessibleName(withoutMnemonic(label));
    auto *caption = new QLabel(label, m_fieldArea);
    caption->setObjectName(QStringLiteral("lblLabels_%1").arg(index));
    caption->setBuddy(box);
    m_fieldForm->addRow(caption, box);
    m_binder->bind(box, field);
    return box;
}

} // namespace torvale
