/*
 * Builds the search dialog that other search windows derive from. It has a label with its buddy
 * text box, a default Search button and a Cancel button, all in a fixed-size layout. Subclasses
 * call setTexts to set the caption, label and status word, and may have showEvent centre the
 * window on the screen. search() trims the typed text, writes the status and value slot 0 into the
 * shared DialogResults, and accepts. Cancel only rejects and leaves the results untouched.
 */
#include "accounts/SearchWindow.h"
#include "ui/WindowPlacement.h"

#include "accounts/DialogResults.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace torvale {

SearchWindow::SearchWindow(DialogResults &results, const QString &objectName, QWidget *parent)
    : QDialog(parent), m_results(results)
{
    setObjectName(objectName);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setMinimumWidth(260);
    m_label->setBuddy(m_text);

    m_search = new QPushButton(tr("&Search"), this);
    m_search->setObjectName(QStringLiteral("cmdSearch"));
    m_search->setAccessibleName(tr("Search"));
    // As the default button, Search is pressed by Enter in Text1. Cancel is kept from taking that
    // role when it has focus.
    m_search->setDefault(true);
    m_cancel = new QPushButton(tr("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setAccessibleName(tr("Cancel"));
    m_cancel->setAutoDefault(false);
    connect(m_search, &QPushButton::clicked, this, &SearchWindow::search);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_search);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
    // SetFixedSize holds the dialog at its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void SearchWindow::setTexts(const QString &caption, const QString &label, const QString &statusWord)
{
    setWindowTitle(caption);
    m_label->setText(label);
    // The text box is named after the label's first line, without its dots.
    QString name = label.section(QLatin1Char('\n'), 0, 0);
    // A label "Phone...\n(digits)" gives the accessible name "Phone": section keeps the first
    // line, and the loop chops every trailing dot.
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    m_text->setAccessibleName(name);
    m_statusWord = statusWord;
}

void SearchWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring from minimised. Only
    // a show the program asks for recentres the window.
    if (m_centreOnScreen && !event->spontaneous())
        centreOnScreen(this);
    m_text->setFocus();
}

void SearchWindow::search()
{
    const QString value = m_text->text().trimmed();
    // The status word is written only when something was typed. Pressing Search on blanks still
    // accepts, but with an empty status.
    m_results.setStatus(value.isEmpty() ? QString() : m_statusWord);
    m_results.setValue(0, value);
    accept();
}

} // namespace torvale
