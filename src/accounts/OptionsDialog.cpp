/*
 * Builds the options window as three tabs, each holding one labelled line edit, over a row of OK,
 * Cancel and Apply buttons. The constructor reads the stored editor directory once into m_loaded
 * for the caller and leaves the Word Processor box at its initial text. ok() writes that box's
 * text to the data folder and closes; apply() only shows a message.
 */
#include "accounts/OptionsDialog.h"

#include "accounts/LocalFiles.h"
#include "core/platform/DesktopServices.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace torvale {

namespace {

// Adds one tab page whose form row pairs the label with a new line edit. The page and edit belong
// to the tab widget, and the edit is returned so the dialog can read it later.
QLineEdit *tab(QTabWidget *tabs, const QString &title, const QString &label, const char *name,
               const QString &text, const QString &accessibleName)
{
    auto *page = new QWidget(tabs);
    auto *form = new QFormLayout(page);
    auto *edit = new QLineEdit(text, page);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(accessibleName);
    edit->setMinimumWidth(280);
    form->addRow(label, edit);
    tabs->addTab(page, title);
    return edit;
}

} // namespace

OptionsDialog::OptionsDialog(DesktopServices &services, const QString &dataFolder, QWidget *parent)
    : QDialog(parent), m_services(services), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(tr("Options"));
    // No minimise or maximise box; with SetFixedSize below, the window keeps the size its layout
    // asks for.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    m_wordDir = tab(m_tabs, tr("Word Processor"), tr("Directory:"), "txtWordDir", tr("Microsoft Word"),
                    tr("Directory"));
    m_emailProgram =
        tab(m_tabs, tr("Email"), tr("Program:"), "Text1", tr("Microsoft Outlook"), tr("Program"));
    m_faxServer = tab(m_tabs, tr("Fax"), tr("Server:"), "Text2", tr("Efax"), tr("Server"));

    auto *cmdOK = new QPushButton(tr("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    auto *cmdCancel = new QPushButton(tr("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto *cmdApply = new QPushButton(tr("&Apply"), this);
    cmdApply->setObjectName(QStringLiteral("cmdApply"));
    for (QPushButton *b : {cmdOK, cmdCancel, cmdApply})
        b->setAccessibleName(b->text().remove(QLatin1Char('&')));
    connect(cmdOK, &QPushButton::clicked, this, &OptionsDialog::ok);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject); // Escape does the same
    connect(cmdApply, &QPushButton::clicked, this, &OptionsDialog::apply);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdApply);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The text box keeps its initial text; the file only tells the caller.
    m_loaded = LocalFiles::readEditorDir(m_dataFolder);
}

void OptionsDialog::ok()
{
    // The final backslash is added before the text is shown and stored, so the box shows exactly
    // what is written.
    const QString directory = LocalFiles::withFinalBackslash(m_wordDir->text());
    m_wordDir->setText(directory);
    QString error;
    // A failed write is only reported; the window still closes through accept().
    if (!LocalFiles::writeEditorDir(m_dataFolder, directory, &error))
        m_services.message(error);
    accept();
}

void OptionsDialog::apply()
{
    m_services.message(tr("Saved!"));
}

} // namespace torvale
