/*
 * Builds and runs the guide's window: a QTextBrowser showing Markdown pages, a list of pages drawn
 * from a HelpIndex of the folder, and a search box that refilters the list as each character is
 * typed. Opening a page from a link, the list, the Contents button or showPage goes through
 * followLink. It resolves the address against the shown page, then loads it, reports a missing
 * file, or hands a non-file address to the desktop. The browser's sourceChanged signal keeps the
 * list's selection on the shown page.
 */
#include "ui/HelpWindow.h"

#include "core/platform/DesktopServices.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace torvale {

namespace {

// The file behind a page's address: a resource (qrc:) or a local file.
QString localPath(const QUrl &url)
{
    // A qrc URL's path lacks the resource colon, so qrc:/guide/index.md maps to :/guide/index.md.
    // Other schemes, such as http or mailto, give an empty path, which followLink takes as an
    // address outside the guide.
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    if (url.isLocalFile())
        return url.toLocalFile();
    return QString();
}

bool isPage(const QUrl &url)
{
    // Only .md files, in any letter case, load as Markdown; pictures and other files are left to
    // the browser's own guess.
    return url.path().endsWith(QLatin1String(".md"), Qt::CaseInsensitive);
}

} // namespace

HelpWindow::HelpWindow(DesktopServices &services, const QString &folder, QWidget *parent)
    : QWidget(parent, Qt::Window), m_services(services), m_folder(folder), m_index(folder)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(tr("%1 Help").arg(DesktopServices::programName()));

    auto addButton = [this](const char *name, const QString &caption, const QString &tip) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(tip);
        button->setAutoDefault(false);
        return button;
    };
    m_back = addButton("cmdBack", tr("&Back"), tr("The page shown before (Alt+Left)"));
    m_forward = addButton("cmdForward", tr("&Forward"), tr("The page shown after (Alt+Right)"));
    m_contents = addButton("cmdContents", tr("&Contents"), tr("The guide's contents page"));
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    auto *searchLabel = new QLabel(tr("&Search:"), this);
    searchLabel->setObjectName(QStringLiteral("lblSearch"));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("txtSearch"));
    m_search->setAccessibleName(tr("Search the guide"));
    m_search->setPlaceholderText(tr("Words to look for"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(m_search->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 28);
    searchLabel->setBuddy(m_search);

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addWidget(m_contents);
    bar->addStretch(1);
    bar->addWidget(searchLabel);
    bar->addWidget(m_search);

    auto *side = new QWidget(this);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    m_found = new QLabel(side);
    m_found->setObjectName(QStringLiteral("lblFound"));
    m_found->setWordWrap(true);
    m_list = new QListWidget(side);
    m_list->setObjectName(QStringLiteral("lstPages"));
    m_list->setAccessibleName(tr("Pages of the guide"));
    sideLayout->addWidget(m_found);
    sideLayout->addWidget(m_list, 1);

    m_page = new QTextBrowser(this);
    m_page->setObjectName(QStringLiteral("txtPage"));
    m_page->setAccessibleName(tr("Help page"));
    // The browser follows no link itself; anchorClicked hands each one to followLink.
    m_page->setOpenLinks(false);
    m_page->setSearchPaths({folder});

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->addWidget(side);
    splitter->addWidget(m_page);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 680});
    splitter->setChildrenCollapsible(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(splitter, 1);
    resize(920, 640);

    connect(m_back, &QPushButton::clicked, m_page, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_page, &QTextBrowser::forward);
    connect(m_contents, &QPushButton::clicked, this, [this] { showPage(HelpGuide::contentsPage()); });
    connect(m_page, &QTextBrowser::backwardAvailable, m_back, &QPushButton::setEnabled);
    connect(m_page, &QTextBrowser::forwardAvailable, m_forward, &QPushButton::setEnabled);
    connect(m_page, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
    // Told with the new address: source() may still give the old one then.
    connect(m_page, &QTextBrowser::sourceChanged, this,
            [this](const QUrl &url) { markShownPage(url.fileName()); });
    connect(m_search, &QLineEdit::textChanged, this, &HelpWindow::listPages);
    // Return opens the selected page, or the first listed when none is selected; with an empty
    // list it does nothing.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (m_list->count() > 0)
            openItem(m_list->currentItem() ? m_list->currentItem() : m_list->item(0));
    });
    connect(m_list, &QListWidget::itemActivated, this, &HelpWindow::openItem);
    // A single click opens a page too; openItem skips the page already shown, so a click that also
    // activates an item loads nothing twice.
    connect(m_list, &QListWidget::itemClicked, this, &HelpWindow::openItem);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    listPages();
}

QUrl HelpWindow::pageUrl(const QString &page) const
{
    const QString path = m_folder + QLatin1Char('/') + page;
    // A folder starting with ':' is a resource folder, reached through a qrc URL without that
    // colon: ":/guide" with "index.md" gives qrc:/guide/index.md. Any other folder becomes an
    // absolute file URL.
    if (m_folder.startsWith(QLatin1Char(':'))) {
        QUrl url;
        url.setScheme(QStringLiteral("qrc"));
        url.setPath(path.mid(1));
        return url;
    }
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

void HelpWindow::showPage(const QString &page)
{
    followLink(pageUrl(page));
}

QString HelpWindow::currentPage() const
{
    // Before any page is set the browser's source is an empty URL, so the name is empty too.
    return m_page->source().fileName();
}

void HelpWindow::focusSearch()
{
    m_search->setFocus(Qt::ShortcutFocusReason);
    m_search->selectAll();
}

void HelpWindow::followLink(const QUrl &link)
{
    // Relative links resolve against the shown page: "bookkeeper.md" from qrc:/guide/index.md
    // gives qrc:/guide/bookkeeper.md. The absolute URL from showPage stays as it is.
    const QUrl target = m_page->source().resolved(link);
    const QString file = localPath(target);
    if (file.isEmpty()) {
        openUrl(target);
        return;
    }
    // A missing file only gets a message; the shown page and the history stay as they were.
    if (!QFileInfo::exists(file)) {
        m_services.message(tr("The page %1 is not in the guide.").arg(target.fileName()), windowTitle(),
                           MessageIcon::Information);
        return;
    }
    m_page->setSource(target,
                      isPage(target) ? QTextDocument::MarkdownResource : QTextDocument::UnknownResource);
}

void HelpWindow::openUrl(const QUrl &url)
{
    if (!m_services.openUrl(url))
        m_services.message(tr("The web page %1 could not be opened.").arg(url.toString()));
}

void HelpWindow::listPages()
{
    const QString text = m_search->text();
    // Text with no word characters, such as " -- ", counts as no search, so every page is listed
    // rather than none.
    const bool searching = !HelpIndex::words(text).isEmpty();
    const QVector<HelpPage> pages = searching ? m_index.find(text) : m_index.pages();
    m_list->clear();
    for (const HelpPage &page : pages) {
        auto *item = new QListWidgetItem(page.title, m_list);
        item->setData(Qt::UserRole, page.file);
        item->setToolTip(page.file);
    }
    if (!searching)
        m_found->setText(tr("All pages"));
    else if (pages.isEmpty())
        m_found->setText(tr("No page holds all these words."));
    else
        m_found->setText(pages.size() == 1 ? tr("One page holds these words:")
                                           : tr("%1 pages hold these words:").arg(pages.size()));
    // clear() dropped the selection; the shown page is selected again if it is still listed.
    markShownPage(currentPage());
}

void HelpWindow::openItem(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString page = item->data(Qt::UserRole).toString();
    // The page already shown is not loaded again.
    if (page != currentPage())
        showPage(page);
}

void HelpWindow::markShownPage(const QString &shown)
{
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        if (item->data(Qt::UserRole).toString() == shown) {
            // The list's signals are held back while its selection follows the shown page.
            const QSignalBlocker blocker(m_list);
            m_list->setCurrentItem(item);
            return;
        }
    }
}

} // namespace torvale
