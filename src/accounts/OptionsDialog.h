#pragma once

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace torvale {

class DesktopServices;

// frmOptions: the program options. Only the word-processor directory is
// stored (Options.Dat in the data folder); the e-mail program and the fax
// server are shown and not stored.
class OptionsDialog : public QDialog
{
    Q_OBJECT

public:
    OptionsDialog(DesktopServices &services, const QString &dataFolder, QWidget *parent = nullptr);

    // The directory line read from Options.Dat when the window loaded; none
    // when the file is missing or unreadable. The caller keeps it (EditorDir).
    std::optional<QString> loadedEditorDir() const { return m_loaded; }

    QLineEdit *txtWordDir() const { return m_wordDir; }

    // "OK": stores the directory (with a final backslash) and closes.
    void ok();
    // "&Apply": says "Saved!" and stores nothing.
    void apply();

private:
    DesktopServices &m_services;
    QString m_dataFolder;
    std::optional<QString> m_loaded;
    QTabWidget *m_tabs = nullptr;
    QLineEdit *m_wordDir = nullptr;
    QLineEdit *m_emailProgram = nullptr;
    QLineEdit *m_faxServer = nullptr;
};

} // namespace torvale
