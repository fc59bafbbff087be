/*
 * Builds the Search By window, with one radio option per search kind, and writes the chosen kind's
 * caption into the status slot. Turning an option on copies its caption into m_chosen. Search, or
 * Enter, writes m_chosen as the status and accepts; Back writes an empty status and rejects. Each
 * show made by the program resets the choice to the first kind.
 */
#include "accounts/GetSearchDialog.h"

#include "accounts/DialogResults.h"
#include "accounts/SearchKinds.h"
#include "accounts/SearchWindow.h"
#include "ui/ButtonPictures.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace torvale {

namespace {

QToolButton *pictureButton(QWidget *parent, const char *name, const QString &caption, Picture picture)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setIcon(buttonPicture(picture));
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The accessible name drops the '&' mnemonic marker: "&Search" becomes "Search".
    b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    b->setMinimumWidth(80);
    return b;
}

} // namespace

GetSearchDialog::GetSearchDialog(DialogResults &results, QWidget *parent)
    : QDialog(parent), m_results(results)
{
    setObjectName(QStringLiteral("frmGetSearch"));
    setWindowTitle(tr("Search By..."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto *frame = new QGroupBox(tr("Search by..."), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto *column = new QVBoxLayout(frame);
    const QVector<SearchKind> &kinds = SearchKinds::all();
    for (int i = 0; i < kinds.size(); ++i) {
        auto *option = new QRadioButton(kinds.at(i).option, frame);
        option->setObjectName(QStringLiteral("optSearch_%1").arg(i));
        option->setAccessibleName(kinds.at(i).option);
        // Chosen however it is set: a click, the keyboard or a screen reader.
        connect(option, &QRadioButton::toggled, this, [this, i](bool on) {
            // The option that is turned off also emits toggled, with false; only the option turned
            // on records itself.
            if (on)
                choose(i);
        });
        column->addWidget(option);
        m_options.append(option);
    }

    m_search = pictureButton(this, "cmdSearch", tr("&Search"), Picture::Search);
    m_back = pictureButton(this, "Command1", tr("&Back"), Picture::Quit);
    connect(m_search, &QToolButton::clicked, this, [this] {
        m_results.setStatus(m_chosen);
        accept();
    });
    connect(m_back, &QToolButton::clicked, this, [this] {
        m_results.setStatus(QString());
        reject();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_search);
    buttons->addWidget(m_back);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The options share the frame as parent, so as auto-exclusive radio buttons, checking one
    // unchecks the others.
    m_options.first()->setChecked(true);
    m_chosen = kinds.first().option;
}

void GetSearchDialog::keyPressEvent(QKeyEvent *event)
{
    // The keypad's Enter carries KeypadModifier, so that is allowed alongside no modifier;
    // Ctrl+Enter and the like fall through to QDialog.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            m_search->click();
            return;
        }
    }
    // QDialog turns Escape into reject() here, which leaves the status as it was.
    QDialog::keyPressEvent(event);
}

void GetSearchDialog::choose(int index)
{
    m_chosen = m_options.at(index)->text();
}

void GetSearchDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        centreOnScreen(this);
        m_options.first()->setChecked(true);
        // Set directly because setChecked on an option that is already checked emits no toggled,
        // so choose() would not run.
        m_chosen = m_options.first()->text();
        m_options.first()->setFocus();
    }
}

} // namespace torvale
