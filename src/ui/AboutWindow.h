#pragma once

#include "core/platform/ProgramInfo.h"

#include <QDialog>

class QLabel;
class QTableWidget;

namespace torvale {

// frmAbout, "About Torvale": the program and its version, the database in
// use and its schema version, and the libraries the program is built with,
// their versions and licences. It only shows a ProgramInfo.
class AboutWindow : public QDialog
{
    Q_OBJECT

public:
    explicit AboutWindow(const ProgramInfo &info, QWidget *parent = nullptr);

    QLabel *lblProgram() const { return m_program; }
    QLabel *lblDatabase() const { return m_database; }
    QLabel *lblSchema() const { return m_schema; }
    QTableWidget *grdLibraries() const { return m_libraries; }

private:
    QLabel *m_program = nullptr;
    QLabel *m_database = nullptr;
    QLabel *m_schema = nullptr;
    QTableWidget *m_libraries = nullptr;
};

} // namespace torvale
