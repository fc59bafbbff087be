#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class QComboBox;
class QPushButton;

namespace torvale {

class Connection;
class DesktopServices;
class DialogResults;

// frmChooseCollector, "Filter": picks a collector ID from "Select One" and
// the IDs of Collectors in capitals. "Use Filter" (or Enter in the list)
// hands the chosen entry to lblConnectValue(0) and closes accepted. The
// report commands use the same window with the caption "Show Report".
class ChooseCollectorDialog : public QDialog
{
    Q_OBJECT

public:
    // Reads the IDs on `connection`; a list that cannot be read stays at "Select One".
    // Given `services`, "Use Filter" on "Select One" asks for a collector
    // and the window stays open; without, it closes accepted with "Select One".
    ChooseCollectorDialog(DialogResults &results, const std::shared_ptr<Connection> &connection,
                          QWidget *parent = nullptr, DesktopServices *services = nullptr);

    void setButtonCaption(const QString &caption);
    QComboBox *collectorBox() const { return m_collectors; }
    QPushButton *doFilterButton() const { return m_doFilter; }

    // The distinct collector IDs in capitals, in order; throws DbError.
    static QStringList collectorIds(Connection &connection);

private:
    void useFilter();

    DialogResults &m_results;
    DesktopServices *m_services = nullptr;
    QComboBox *m_collectors = nullptr;
    QPushButton *m_doFilter = nullptr;
};

} // namespace torvale
