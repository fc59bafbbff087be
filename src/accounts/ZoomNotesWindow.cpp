/*
 * Shows one account's notes in a maximised dialog: a disabled, bold account box above a
 * three-column grid with no header. The first show schedules loadNotes on a zero-delay timer.
 * loadNotes queries the shared connection once and fills one grid row per note. A database error
 * or an empty result shows a message and closes the dialog. The Back menu item, the Back button,
 * and the Return, Enter and Escape keys all end in close().
 */
#include "accounts/ZoomNotesWindow.h"
#include "core/values/ValueText.h"

#include "accounts/Notes.h"
#include "core/platform/AppContext.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/platform/DesktopServices.h"
#include "ui/FlexGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace torvale {

ZoomNotesWindow::ZoomNotesWindow(AppContext &context, const QString &account, QWidget *parent)
    : QDialog(parent), m_context(context), m_account(account)
{
    setObjectName(QStringLiteral("frmZoomNotes"));
    setWindowTitle(tr("NOTES"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowState(Qt::WindowMaximized);

    auto *menuBar = new QMenuBar(this);
    QAction *backItem = menuBar->addAction(tr("&Back"));
    backItem->setObjectName(QStringLiteral("mnuBack"));
    // The menu item closes the dialog directly; the button and keys go through back(), which does
    // the same.
    connect(backItem, &QAction::triggered, this, &QDialog::close);

    auto *caption = new QLabel(tr("Account:"), this);
    caption->setObjectName(QStringLiteral("Label1"));
    m_accountField = new QLineEdit(account, this);
    m_accountField->setObjectName(QStringLiteral("txtFields_0"));
    m_accountField->setAccessibleName(tr("Account"));
    QFont bold = m_accountField->font();
    bold.setBold(true);
    m_accountField->setFont(bold);
    // Disabled, so the number can be read but neither edited nor focused.
    m_accountField->setEnabled(false);
    // Grey, yet the number reads in black: a disabled box greys its text too.
    QPalette grey = m_accountField->palette();
    grey.setColor(QPalette::Disabled, QPalette::Base, QColor(192, 192, 192));
    grey.setColor(QPalette::Disabled, QPalette::Text, QColor(Qt::black));
    m_accountField->setPalette(grey);
    // Wide enough for about sixteen average characters of the bold font.
    m_accountField->setMaximumWidth(m_accountField->fontMetrics().averageCharWidth() * 16);
    caption->setBuddy(m_accountField);

    m_grid = new FlexGrid(this);
    m_grid->setObjectName(QStringLiteral("msfNotes"));
    m_grid->setAccessibleName(tr("Notes"));
    m_grid->setFormatString(QStringLiteral("<|<|<"));
    m_grid->horizontalHeader()->setVisible(false);

    auto *backButton = new QPushButton(tr("&Back"), this);
    backButton->setObjectName(QStringLiteral("cmdBack"));
    backButton->setAccessibleName(tr("Back"));
    // With auto-default off, the button does not become the dialog's default when it takes focus.
    // Enter therefore reaches keyPressEvent and is handled there like Escape.
    backButton->setAutoDefault(false);
    connect(backButton, &QPushButton::clicked, this, &ZoomNotesWindow::back);

    auto *top = new QHBoxLayout;
    top->addWidget(caption);
    top->addWidget(m_accountField);
    top->addStretch(1);
    top->addWidget(backButton);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
}

void ZoomNotesWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The notes are read once the window is up, so the message of an empty
    // list appears over it and the window can close itself.
    if (!m_loaded)
        QTimer::singleShot(0, this, [this] { loadNotes(); });
}

bool ZoomNotesWindow::loadNotes()
{
    // A second call does not query again. It reports whether the first call put any rows in the
    // grid.
    if (m_loaded)
        return m_grid->rowCount() > 0;
    // The flag is set before the query, so a failure or an empty result is not retried on a later
    // show.
    m_loaded = true;
    DesktopServices &services = m_context.services();
    QueryResult result;
    try {
        const auto connection = m_context.sharedConnection();
        // The statement text depends on the connection's dialect; the account goes in as a bound
        // value.
        result = connection->query(Notes::notesSql(connection->dialect()), {Notes::accountValue(m_account)});
    } catch (const DbError &e) {
        services.message(e.description());
        // On failure the dialog closes after the message and the grid stays empty, so loadNotes
        // reports false.
        back();
        return false;
    }
    if (result.rows.empty()) {
        services.message(QStringLiteral("No notes found for Account # ") + m_account, QString(),
                         MessageIcon::Information);
        back();
        return false;
    }
    // The widths are only set when there are rows to show; the third column, 8750 twips, holds the
    // note text.
    m_grid->setColumnWidthTwips(0, 1750);
    m_grid->setColumnWidthTwips(1, 1450);
    m_grid->setColumnWidthTwips(2, 8750);
    for (const QVariantList &row : result.rows) {
        // An empty item appends a row, which is then taken as the last row and filled cell by
        // cell.
        m_grid->addItem(QString());
        const int r = m_grid->rows() - 1;
        // At most three values are used. A shorter row leaves its remaining cells empty, and extra
        // values are ignored.
        for (int c = 0; c < 3 && c < row.size(); ++c)
            m_grid->setTextMatrix(r, c, fieldText(row.at(c)));
    }
    return true;
}

void ZoomNotesWindow::back()
{
    close();
}

void ZoomNotesWindow::keyPressEvent(QKeyEvent *event)
{
    // These keys close the window instead of reaching QDialog, whose own Escape handling would
    // reject the dialog.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        back();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace torvale
