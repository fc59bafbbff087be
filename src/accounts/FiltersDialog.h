#pragma once

#include <QDialog>
#include <QMap>

class QComboBox;
class QPushButton;

namespace torvale {

class DialogResults;

// frmFilters, "Filters". In button mode a column of cmdFilter buttons picks
// all accounts, an order, or leads on to a collector or a time zone; in zone
// mode (the status slot holds "time zone" when the window is made) the
// combo box cboSelectOne picks the zone and "FILTER" hands it back. Every
// choice closes the window accepted; the close box closes it rejected.
class FiltersDialog : public QDialog
{
    Q_OBJECT

public:
    // The window the caller opens after this one closes.
    enum class Next { None, ZoneWindow, ChooseCollector };

    explicit FiltersDialog(DialogResults &results, QWidget *parent = nullptr);

    bool isZoneMode() const { return m_zoneMode; }
    Next next() const { return m_next; }
    // cmdFilter(index); indexes 0 and 3 to 8.
    QPushButton *filterButton(int index) const { return m_buttons.value(index); }
    QComboBox *zoneBox() const { return m_zones; }
    QPushButton *doFilterButton() const { return m_doFilter; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setZoneMode(bool zoneMode);
    void choose(int index);
    void useZone();

    DialogResults &m_results;
    QMap<int, QPushButton *> m_buttons;
    QComboBox *m_zones = nullptr;
    QPushButton *m_doFilter = nullptr;
    bool m_zoneMode = false;
    Next m_next = Next::None;
};

} // namespace torvale
