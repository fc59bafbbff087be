/*
 * Builds a fixed About dialog from one ProgramInfo. It shows a large bold program line, a purpose
 * line, a form with the database and schema version, a read-only table of libraries and an OK
 * button that accepts. Nothing is read after construction, and the accessors hand out the widgets
 * built here.
 */
#include "ui/AboutWindow.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace torvale {

AboutWindow::AboutWindow(const ProgramInfo &info, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(tr("About %1").arg(info.name));

    m_program = new QLabel(tr("%1 %2").arg(info.name, info.version), this);
    m_program->setObjectName(QStringLiteral("lblProgram"));
    QFont big = m_program->font();
    // The font is 1.6 times the label's default point size, so 10 points becomes 16, and bold.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    m_program->setFont(big);
    auto *purpose =
        new QLabel(tr("The collector's workbench for the overdue receivables of an air-cargo client."), this);
    purpose->setObjectName(QStringLiteral("lblPurpose"));
    purpose->setWordWrap(true);

    // Every value label gets an object name so it can be found by name, wraps long text and can be
    // selected with the mouse for copying.
    auto addValue = [this](const char *name, const QString &text) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    // With no location the label shows only the database kind; otherwise it reads "kind:
    // location".
    m_database = addValue("lblDatabase", info.databaseLocation.isEmpty()
                                             ? info.databaseKind
                                             : tr("%1: %2").arg(info.databaseKind, info.databaseLocation));
    m_schema = addValue("lblSchema", info.schemaVersion);
    auto *form = new QFormLayout;
    form->addRow(tr("Database:"), m_database);
    form->addRow(tr("Schema version:"), m_schema);

    auto *builtWith = new QLabel(tr("Built with:"), this);
    builtWith->setObjectName(QStringLiteral("lblBuiltWith"));
    // One row per library and three columns, with no editing, selection or focus, so the table
    // only displays.
    m_libraries = new QTableWidget(int(info.libraries.size()), 3, this);
    m_libraries->setObjectName(QStringLiteral("grdLibraries"));
    m_libraries->setAccessibleName(tr("Libraries"));
    m_libraries->setHorizontalHeaderLabels({tr("Library"), tr("Version"), tr("Licence")});
    m_libraries->verticalHeader()->hide();
    m_libraries->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_libraries->setSelectionMode(QAbstractItemView::NoSelection);
    m_libraries->setFocusPolicy(Qt::NoFocus);
    m_libraries->setWordWrap(false);
    for (int row = 0; row < info.libraries.size(); ++row) {
        const LibraryNotice &library = info.libraries.at(row);
        // An empty version is shown as "(not told)" rather than as a blank cell.
        const QString version = library.version.isEmpty() ? tr("(not told)") : library.version;
        const QString texts[] = {library.name, version, library.licence};
        for (int column = 0; column < 3; ++column)
            m_libraries->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
    // Columns are fitted to their contents before the last one is stretched, so the widths summed
    // below are the content widths.
    m_libraries->resizeColumnsToContents();
    m_libraries->horizontalHeader()->setStretchLastSection(true);
    m_libraries->resizeRowsToContents();
    // The fixed height is the header, two frame widths and every row, so no vertical scrolling is
    // needed. With a 24-pixel header, a 1-pixel frame and three 20-pixel rows, that is 24 + 2 + 60
    // = 86.
    int height = m_libraries->horizontalHeader()->sizeHint().height() + 2 * m_libraries->frameWidth();
    for (int row = 0; row < m_libraries->rowCount(); ++row)
        height += m_libraries->rowHeight(row);
    m_libraries->setFixedHeight(height);
    // The minimum width is every column plus both frames plus 24 pixels of slack, so the fitted
    // columns are not cut off.
    int width = 2 * m_libraries->frameWidth();
    for (int column = 0; column < 3; ++column)
        width += m_libraries->columnWidth(column);
    m_libraries->setMinimumWidth(width + 24);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_program);
    layout->addWidget(purpose);
    layout->addSpacing(8);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addWidget(builtWith);
    layout->addWidget(m_libraries);
    layout->addWidget(buttons);
    // The dialog is never narrower than 520 pixels, whatever the table asks for.
    setMinimumWidth(520);
}

} // namespace torvale
