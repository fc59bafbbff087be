/*
 * Builds the Filters window and turns its choices into the shared dialog results. choose() maps
 * each button's index to a status word; the collector and time zone buttons also record which
 * window the caller opens next. A window built while the status holds "time zone" shows only the
 * zone combo box and FILTER, which puts the chosen zone in value slot 0. done() puts the window
 * back into button mode once it closes.
 */
#include "accounts/FiltersDialog.h"

#include "accounts/DialogResults.h"
#include "accounts/SearchWindow.h"
#include "accounts/TimeZones.h"

#include <QComboBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace torvale {

namespace {

// The index becomes part of the object name (cmdFilter_5) and is the case that choose() acts on;
// the two strings are the shown caption and the accessible name.
struct FilterButton
{
    int index;
    const char *caption;
    const char *accessibleName;
};

// Top to bottom; indexes 1 and 2 are not used.
const FilterButton filterButtons[] = {
    {0, "ALL", "All accounts"},
    {5, "ALPHA SORT", "Alpha sort"},
    {6, "NUMERIC SORT", "Numeric sort"},
    {4, "COLLECTOR", "Collector"},
    {3, "TIME ZONE", "Time zone"},
    {7, "HIGH TO LOW BALANCE", "High to low balance"},
    {8, "OLDEST DATE FIRST", "Oldest date first"},
};

} // namespace

FiltersDialog::FiltersDialog(DialogResults &results, QWidget *parent) : QDialog(parent), m_results(results)
{
    setObjectName(QStringLiteral("frmFilters"));
    setWindowTitle(tr("Filters"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto *layout = new QVBoxLayout(this);
    for (const FilterButton &fb : filterButtons) {
        auto *b = new QPushButton(QString::fromLatin1(fb.caption), this);
        b->setObjectName(QStringLiteral("cmdFilter_%1").arg(fb.index));
        b->setAccessibleName(QString::fromLatin1(fb.accessibleName));
        // Keeps a focused filter button from becoming the default, so Enter does not press it; a
        // click or Space still does.
        b->setAutoDefault(false);
        b->setMinimumWidth(200);
        const int index = fb.index;
        connect(b, &QPushButton::clicked, this, [this, index] { choose(index); });
        layout->addWidget(b);
        m_buttons.insert(fb.index, b);
    }

    m_zones = new QComboBox(this);
    m_zones->setObjectName(QStringLiteral("cboSelectOne"));
    m_zones->setAccessibleName(tr("Time zone"));
    m_zones->addItems(TimeZones::names());
    m_zones->setCurrentIndex(0);
    layout->addWidget(m_zones);
    m_doFilter = new QPushButton(tr("FILTER"), this);
    m_doFilter->setObjectName(QStringLiteral("cmdDoFilter"));
    m_doFilter->setAccessibleName(tr("Filter"));
    connect(m_doFilter, &QPushButton::clicked, this, &FiltersDialog::useZone);
    layout->addWidget(m_doFilter);
    // The window takes its layout's size, so hiding the buttons or the zone controls shrinks the
    // window to what is shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The mode is decided when the window is made.
    setZoneMode(m_results.status() == QLatin1String("time zone"));
}

void FiltersDialog::setZoneMode(bool zoneMode)
{
    m_zoneMode = zoneMode;
    for (QPushButton *b : std::as_const(m_buttons))
        b->setVisible(!zoneMode);
    m_zones->setVisible(zoneMode);
    m_doFilter->setVisible(zoneMode);
    // Enter in the combo box presses "FILTER".
    m_doFilter->setDefault(zoneMode);
    m_doFilter->setAutoDefault(zoneMode);
}

void FiltersDialog::choose(int index)
{
    switch (index) {
    case 0:
        m_results.setStatus(QStringLiteral("filter"));
        // Only ALL writes a value; the order choices leave value slot 0 as it was and pass the
        // choice through the status alone.
        m_results.setValue(0, QStringLiteral("ALL"));
        break;
    case 3:
        m_results.setStatus(QStringLiteral("time zone"));
        m_next = Next::ZoneWindow;
        break;
    case 4:
        m_results.setStatus(QStringLiteral("collector"));
        m_next = Next::ChooseCollector;
        break;
    case 5:
        m_results.setStatus(QStringLiteral("company"));
        break;
    case 6:
        m_results.setStatus(QStringLiteral("account"));
        break;
    case 7:
        m_results.setStatus(QStringLiteral("balance"));
        break;
    case 8:
        m_results.setStatus(QStringLiteral("oldest note"));
        break;
    // An index with no case returns before accept(), which leaves the window open and the results
    // untouched.
    default:
        return;
    }
    accept();
}

void FiltersDialog::useZone()
{
    // The status is left as "time zone", so the caller reads the zone name from slot 0.
    m_results.setValue(0, m_zones->currentText());
    accept();
}

void FiltersDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show made by the program, and not one the window system makes when it restores the
    // window, centres the window and moves the focus.
    if (!event->spontaneous()) {
        centreOnScreen(this);
        if (m_zoneMode)
            m_zones->setFocus();
    }
}

void FiltersDialog::done(int result)
{
    QDialog::done(result);
    // Closing puts the window back into button mode.
    setZoneMode(false);
}

} // namespace torvale
