#pragma once

#include "ui/HelpGuide.h"

#include <QUrl>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTextBrowser;

namespace torvale {

class DesktopServices;

// frmHelp, "Torvale Help": the user guide. A page of the guide (Markdown,
// with its pictures) beside the list of pages; Back, Forward and Contents;
// a search box that narrows the list to the pages holding every word typed.
// Links between pages are followed in the window, web and mail addresses are
// handed to the desktop, and a page that is not in the guide is reported.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    // `folder` holds the pages (HelpGuide::builtInFolder() for the guide
    // built into the program).
    HelpWindow(DesktopServices &services, const QString &folder, QWidget *parent = nullptr);

    // Shows a page by its file name in the folder ("collector.md").
    void showPage(const QString &page);
    // The file name of the page shown; empty before the first.
    QString currentPage() const;
    // Puts the cursor in the search box, its text selected.
    void focusSearch();

    // The address of a page of the folder.
    QUrl pageUrl(const QString &page) const;
    const HelpIndex &index() const { return m_index; }

    QTextBrowser *txtPage() const { return m_page; }
    QLineEdit *txtSearch() const { return m_search; }
    QListWidget *lstPages() const { return m_list; }
    QLabel *lblFound() const { return m_found; }
    QPushButton *cmdBack() const { return m_back; }
    QPushButton *cmdForward() const { return m_forward; }
    QPushButton *cmdContents() const { return m_contents; }

private:
    void followLink(const QUrl &link);
    void openUrl(const QUrl &url);
    void listPages();
    void openItem(QListWidgetItem *item);
    // Selects the page in the list, when it is listed.
    void markShownPage(const QString &page);

    DesktopServices &m_services;
    QString m_folder;
    HelpIndex m_index;
    QTextBrowser *m_page = nullptr;
    QLineEdit *m_search = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_found = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_forward = nullptr;
    QPushButton *m_contents = nullptr;
};

} // namespace torvale
