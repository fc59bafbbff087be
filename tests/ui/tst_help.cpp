// The user guide and its window: which page each window's F1 opens, the
// search, links between pages, pictures, web links, F1 in a modal dialog,
// the installation's own help file, and the guide built into the program.
#include "support/DialogScript.h"
#include "support/FakeDesktopServices.h"
#include "support/StrayWindows.h"
#include "ui/HelpGuide.h"
#include "ui/HelpService.h"
#include "ui/HelpWindow.h"

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

using namespace torvale;

namespace {

using Kind = FakeDesktopServices::Kind;

// Tests the help guide against a small guide folder and against the guide built into the program's
// resources. HelpGuide maps a window's object name to a page. HelpIndex reads a folder, orders its
// pages by the contents page and answers word searches. HelpWindow shows pages with a search box,
// a page list and Back, Forward and Contents buttons. HelpService chooses between an
// installation's own help file, opened through the desktop services, and the window, and handles
// F1. The fake desktop services record every address opened and every message shown, and cleanup
// requires every window to be closed after each test.
QString smallGuide()
{
    // The folder comes from the TORVALE_TEST_DATA environment variable; if it is unset, the path
    // is just "/ui/guide".
    return qEnvironmentVariable("TORVALE_TEST_DATA") + QStringLiteral("/ui/guide");
}

QStringList files(const QVector<HelpPage> &pages)
{
    // Keeps the pages' order, so a comparison checks both which pages there are and their
    // sequence.
    QStringList names;
    for (const HelpPage &page : pages)
        names << page.file;
    return names;
}

QStringList listed(const QListWidget *list)
{
    // Reads each item's file name from UserRole, because the text shown for an item is the page's
    // title.
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->data(Qt::UserRole).toString();
    return names;
}

// The links (or pictures) of a document, in their order.
QStringList targets(const QTextDocument &document, bool pictures)
{
    // Walks every fragment of every block in document order, so the result lists targets in the
    // order they appear.
    QStringList result;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // With pictures set, only image fragments count; otherwise only fragments with a
            // non-empty link address count, including a picture that is itself a link.
            if (pictures && format.isImageFormat())
                result << format.toImageFormat().name();
            else if (!pictures && !format.anchorHref().isEmpty())
                result << format.anchorHref();
        }
    }
    return result;
}

// Clicks the first link to `href` on the page shown, as the user does.
bool clickLink(QTextBrowser *browser, const QString &href)
{
    const QTextDocument *document = browser->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() != href)
                continue;
            QTextCursor cursor(browser->document());
            // Aims at the middle of the fragment, so the click lands inside the link rather than
            // on its edge beside other text.
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            const QPoint at = browser->cursorRect(cursor).center();
            // Moves the pointer over the link before clicking, as a real pointer does.
            QTest::mouseMove(browser->viewport(), at);
            QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            // Stops at the first fragment with this address, so a link repeated on a page is
            // clicked only once.
            return true;
        }
    }
    // Returns false when the page has no such link, so the caller's QVERIFY fails.
    return false;
}

QString readResource(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty string, which parses as an empty document with
    // no links.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestHelp : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Names every window still shown, so a test that leaves one open fails here instead of
        // disturbing the next test.
        const QStringList open = visibleTopLevelWindows();
        QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
    }

    void pageForWindow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("page");
        // Windows share one page per role: the collector's, supervisor's, bookkeeper's and
        // administrator's screens each lead to their own page.
        QTest::newRow("account screen") << "TORVALE"
                                        << "collector.md";
        QTest::newRow("aging") << "frmShowAging"
                               << "collector.md";
        QTest::newRow("calculator") << "frmCalculator"
                                    << "collector.md";
        QTest::newRow("account maintenance") << "frmEditAccount"
                                             << "supervisor.md";
        QTest::newRow("collector assignment") << "frmAssignCollector"
                                              << "supervisor.md";
        QTest::newRow("placed accounts") << "AfrmPlacedAccounts"
                                         << "supervisor.md";
        QTest::newRow("payment screen") << "FrmMakePayment"
                                        << "bookkeeper.md";
        QTest::newRow("invoice viewer") << "FrmShowViewer"
                                        << "bookkeeper.md";
        QTest::newRow("ledger") << "frmLedger"
                                << "bookkeeper.md";
        QTest::newRow("adjustments") << "frmShowAdjustments"
                                     << "bookkeeper.md";
        QTest::newRow("download") << "frmDownload"
                                  << "administrator.md";
        QTest::newRow("options") << "frmOptions"
                                 << "administrator.md";
        QTest::newRow("backup") << "frmBackup"
                                << "administrator.md";
        QTest::newRow("sign on") << "frmSignOn"
                                 << "setup.md";
        QTest::newRow("splash") << "frmSplash"
                                << "index.md";
        // An empty name and a name the map lacks both fall back to the contents page.
        QTest::newRow("no name") << ""
                                 << "index.md";
        // The lookup is case-sensitive: "frmledger" does not match "frmLedger".
        QTest::newRow("letter case counts") << "frmledger"
                                            << "index.md";
    }
    void pageForWindow()
    {
        QFETCH(QString, window);
        QFETCH(QString, page);
        QCOMPARE(HelpGuide::pageForWindow(window), page);
    }

    // The contents first, then the pages in the order the contents link to
    // them; titles from the first heading.
    void guideOrderAndTitles()
    {
        // Builds the index straight from the folder, with no window, so order and titles are
        // checked apart from the display.
        const HelpIndex index(smallGuide());
        QCOMPARE(files(index.pages()),
                 (QStringList{QStringLiteral("index.md"), QStringLiteral("collector.md"),
                              QStringLiteral("bookkeeper.md")}));
        QCOMPARE(index.pages().at(1).title, QStringLiteral("The collector's day"));
        QCOMPARE(index.pages().at(2).title, QStringLiteral("Bookkeeping"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pages");
        // A search matches from the start of a word and ignores case: "zeb" finds "zebra", but
        // "ebra" finds nothing.
        QTest::newRow("a word on one page only") << "zebra" << QStringList{"collector.md"};
        QTest::newRow("any letter case") << "ZeBrA" << QStringList{"collector.md"};
        QTest::newRow("the start of a word") << "zeb" << QStringList{"collector.md"};
        QTest::newRow("not the middle of a word") << "ebra" << QStringList{};
        QTest::newRow("a word on two pages") << "notes" << QStringList{"collector.md", "bookkeeper.md"};
        // With several words, all of them must be on one page; punctuation only separates words.
        QTest::newRow("every word must be there") << "notes ledger" << QStringList{"bookkeeper.md"};
        QTest::newRow("punctuation between words") << "ledger, notes!" << QStringList{"bookkeeper.md"};
        QTest::newRow("words on different pages") << "zebra payments" << QStringList{};
        // A link's visible text is searched, but its address and the Markdown markup are not.
        QTest::newRow("link text is text") << "contents" << QStringList{"collector.md"};
        QTest::newRow("a link's address is not") << "https" << QStringList{};
        QTest::newRow("markup is not") << "##" << QStringList{};
        // Text of spaces only holds no words and lists no pages.
        QTest::newRow("nothing typed") << "   " << QStringList{};
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pages);
        const HelpIndex index(smallGuide());
        QCOMPARE(files(index.find(text)), pages);
    }

    // The search box lists the pages holding the words; Return opens the
    // first, a click another.
    void searchBoxListsAndOpens()
    {
        FakeDesktopServices services;
        HelpWindow window(services, smallGuide());
        window.show();
        window.showPage(QStringLiteral("index.md"));
        // With the box empty, the list holds every page in guide order.
        QCOMPARE(listed(window.lstPages()),
                 (QStringList{QStringLiteral("index.md"), QStringLiteral("collector.md"),
                              QStringLiteral("bookkeeper.md")}));
        // keyClicks types letter by letter, and the list is checked right after, so it follows the
        // text without Return being pressed.
        QTest::keyClicks(window.txtSearch(), QStringLiteral("zebra"));
        QCOMPARE(listed(window.lstPages()), QStringList{QStringLiteral("collector.md")});
        // Return opens the first page listed.
        QTest::keyClick(window.txtSearch(), Qt::Key_Return);
        QCOMPARE(window.currentPage(), QStringLiteral("collector.md"));

        window.txtSearch()->clear();
        QTest::keyClicks(window.txtSearch(), QStringLiteral("notes"));
        QCOMPARE(listed(window.lstPages()),
                 (QStringList{QStringLiteral("collector.md"), QStringLiteral("bookkeeper.md")}));
        QListWidget *list = window.lstPages();
        // Clicks the centre of the second item, bookkeeper.md, which opens it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(1)).center());
        QCOMPARE(window.currentPage(), QStringLiteral("bookkeeper.md"));

        // Appends to "notes", giving three words that no page holds together; the list empties,
        // the label says so, and the page shown stays.
        QTest::keyClicks(window.txtSearch(), QStringLiteral(" ledger zebra"));
        QVERIFY(listed(window.lstPages()).isEmpty());
        QCOMPARE(window.lblFound()->text(), QStringLiteral("No page holds all these words."));
        QCOMPARE(window.currentPage(), QStringLiteral("bookkeeper.md"));
        // Nothing in the guide has gone to the desktop.
        QVERIFY(services.calls().isEmpty());
        window.close();
    }

    // A click on a link opens the page it names, as Markdown; Back, Forward
    // and Contents move through what was shown.
    void linksBetweenPages()
    {
        FakeDesktopServices services;
        HelpWindow window(services, smallGuide());
        window.show();
        // Waits until the window is on screen, so cursorRect gives real coordinates for the clicks
        // that follow.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showPage(QStringLiteral("index.md"));
        QTextBrowser *page = window.txtPage();
        // Accepts either the document's title or its first line of text.
        QCOMPARE(page->documentTitle().isEmpty() ? page->toPlainText().section(QLatin1Char('\n'), 0, 0)
                                                 : page->documentTitle(),
                 QStringLiteral("A small guide"));
        // The first page shown has no history, so Back starts disabled.
        QVERIFY(!window.cmdBack()->isEnabled());

        QVERIFY(clickLink(page, QStringLiteral("collector.md")));
        QCOMPARE(window.currentPage(), QStringLiteral("collector.md"));
        // Rendered as Markdown: the heading is a heading, not "# ...".
        QVERIFY2(page->toPlainText().startsWith(QStringLiteral("The collector's day")),
                 qPrintable(page->toPlainText()));
        QCOMPARE(page->document()->firstBlock().blockFormat().headingLevel(), 1);
        QVERIFY(window.cmdBack()->isEnabled());
        // The list shows which page this is.
        QCOMPARE(window.lstPages()->selectedItems().size(), 1);
        QCOMPARE(window.lstPages()->selectedItems().first()->text(), QStringLiteral("The collector's day"));

        // A link into a section of another page.
        QVERIFY(clickLink(page, QStringLiteral("bookkeeper.md#ledger")));
        // The part after # names a section, and the current page is still the file name alone.
        QCOMPARE(window.currentPage(), QStringLiteral("bookkeeper.md"));
        QVERIFY(page->toPlainText().contains(QStringLiteral("Every check received")));

        // History runs index, collector, bookkeeper: two Backs reach index, and Forward returns to
        // collector.
        QTest::mouseClick(window.cmdBack(), Qt::LeftButton);
        QCOMPARE(window.currentPage(), QStringLiteral("collector.md"));
        QVERIFY(page->toPlainText().startsWith(QStringLiteral("The collector's day")));
        QTest::mouseClick(window.cmdBack(), Qt::LeftButton);
        QCOMPARE(window.currentPage(), QStringLiteral("index.md"));
        QVERIFY(window.cmdForward()->isEnabled());
        QTest::mouseClick(window.cmdForward(), Qt::LeftButton);
        QCOMPARE(window.currentPage(), QStringLiteral("collector.md"));
        // Contents goes to index.md from any page.
        QTest::mouseClick(window.cmdContents(), Qt::LeftButton);
        QCOMPARE(window.currentPage(), QStringLiteral("index.md"));
        QVERIFY(services.calls().isEmpty());
        window.close();
    }

    // A page's pictures are found beside it.
    void picturesAreFound()
    {
        FakeDesktopServices services;
        HelpWindow window(services, smallGuide());
        window.showPage(QStringLiteral("collector.md"));
        QCOMPARE(targets(*window.txtPage()->document(), true), QStringList{QStringLiteral("images/dot.png")});
        // The relative name is loaded for the page the browser shows; a 4 by 4 image proves that
        // the file beside collector.md was read.
        const QVariant picture = window.txtPage()->loadResource(QTextDocument::ImageResource,
                                                                QUrl(QStringLiteral("images/dot.png")));
        QVERIFY(picture.isValid());
        QImage image;
        QVERIFY(image.loadFromData(picture.toByteArray()));
        QCOMPARE(image.size(), QSize(4, 4));
    }

    // Web addresses go to the desktop; a page the guide lacks is reported,
    // and the page shown stays.
    void linksLeavingTheGuide()
    {
        FakeDesktopServices services;
        HelpWindow window(services, smallGuide());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showPage(QStringLiteral("index.md"));
        // A web link is handed to the desktop as an address, and the page shown does not change.
        QVERIFY(clickLink(window.txtPage(), QStringLiteral("https://agency.test/pages/")));
        QCOMPARE(services.count(Kind::Url), 1);
        QCOMPARE(services.calls().last().text, QStringLiteral("https://agency.test/pages/"));
        QCOMPARE(window.currentPage(), QStringLiteral("index.md"));

        services.clear();
        // Makes the next open fail, which must give exactly one message naming the address.
        services.setOpenResult(false);
        QVERIFY(clickLink(window.txtPage(), QStringLiteral("https://agency.test/pages/")));
        QCOMPARE(services.messages(),
                 QStringList{QStringLiteral("The web page https://agency.test/pages/ could not be opened.")});

        services.clear();
        // A link to a page the index lacks gives a message, and Back stays disabled, so no history
        // entry was added.
        QVERIFY(clickLink(window.txtPage(), QStringLiteral("missing.md")));
        QCOMPARE(services.messages(),
                 QStringList{QStringLiteral("The page missing.md is not in the guide.")});
        QCOMPARE(window.currentPage(), QStringLiteral("index.md"));
        QVERIFY(!window.cmdBack()->isEnabled());
        window.close();
    }

    // F1 in a modal dialog opens the page about it, and the help window can
    // be used (it is the modal window now) until it is closed.
    void f1InAModalDialog()
    {
        FakeDesktopServices services;
        HelpService help(services);
        help.setGuideFolder(smallGuide());
        // Lets the service see F1 pressed in the application's widgets, here in a field of a
        // dialog it was never told about.
        help.watchApplication();
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("frmLedger"));
        auto *field = new QLineEdit(&dialog);
        bool helped = false;
        // whenModal runs the lambda once the dialog is modal. exec blocks until reject, so every
        // check inside runs while the dialog is open.
        whenModal([&](QWidget *modal) {
            QCOMPARE(modal, &dialog);
            field->setFocus();
            QTest::keyClick(field, Qt::Key_F1);
            HelpWindow *window = help.window();
            QVERIFY(window);
            QVERIFY(window->isVisible());
            QCOMPARE(window->currentPage(), QStringLiteral("bookkeeper.md"));
            // The help window becomes the active modal widget, so it can be used over the dialog;
            // closing it hands modality back to the dialog.
            QCOMPARE(QApplication::activeModalWidget(), window);
            helped = true;
            window->close();
            QCOMPARE(QApplication::activeModalWidget(), &dialog);
            // Ends exec; without it the test would hang.
            dialog.reject();
        });
        dialog.exec();
        // Proves the lambda ran, since a check never reached would not fail on its own.
        QVERIFY(helped);
        // Later, without a modal dialog, the help window is a window beside the others.
        QWidget plain;
        // The object name picks the page: frmCalculator leads to collector.md.
        plain.setObjectName(QStringLiteral("frmCalculator"));
        plain.show();
        QTest::keyClick(&plain, Qt::Key_F1);
        QVERIFY(help.window()->isVisible());
        // With no modal dialog open, the window is made non-modal again.
        QCOMPARE(help.window()->windowModality(), Qt::NonModal);
        QCOMPARE(help.window()->currentPage(), QStringLiteral("collector.md"));
        // F1 in the help window leads to the contents.
        QTest::keyClick(help.window()->txtSearch(), Qt::Key_F1);
        QCOMPARE(help.window()->currentPage(), QStringLiteral("index.md"));
        // Other keys and F1 with a modifier are left alone.
        QTest::keyClick(&plain, Qt::Key_F1, Qt::ShiftModifier);
        // Shift+F1 leaves the page on index.md.
        QCOMPARE(help.window()->currentPage(), QStringLiteral("index.md"));
        help.window()->close();
        plain.close();
        QVERIFY(services.calls().isEmpty());
    }

    // The search opens on the contents with the cursor in the search box.
    void searchIsReadyForTyping()
    {
        FakeDesktopServices services;
        HelpService help(services);
        help.setGuideFolder(smallGuide());
        help.showHelpSearch();
        // Waits for activation, so the focus widget is meaningful.
        QVERIFY(QTest::qWaitForWindowActive(help.window()));
        QCOMPARE(help.window()->currentPage(), QStringLiteral("index.md"));
        QCOMPARE(QApplication::focusWidget(), help.window()->txtSearch());
        // Once a page is shown, asking for the search again keeps that page instead of going back
        // to the contents.
        help.showPage(QStringLiteral("bookkeeper.md"));
        help.showHelpSearch();
        QCOMPARE(help.window()->currentPage(), QStringLiteral("bookkeeper.md"));
        help.window()->close();
    }

    // The installation's own help file replaces the guide, for the page of
    // a window and for the search; one that cannot be opened is reported.
    void installationsHelpFile()
    {
        FakeDesktopServices services;
        HelpService help(services);
        QString file = QStringLiteral("/opt/agency/help/index.html");
        // The override is a function called on each request, so clearing the captured path later
        // takes effect without telling the service again.
        help.setOverrideFile([&file] { return file; });
        help.showHelpFor(QStringLiteral("frmLedger"));
        help.showHelpSearch();
        // Both the page request and the search open the same file as a file URL, and no help
        // window is created.
        QCOMPARE(services.count(Kind::Url), 2);
        QCOMPARE(services.calls().first().text, QStringLiteral("file:///opt/agency/help/index.html"));
        QVERIFY(!help.window());
        services.clear();
        // Makes the open fail: the message names the file's path, and still no window appears.
        services.setOpenResult(false);
        help.showHelpFor(QStringLiteral("TORVALE"));
        QCOMPARE(services.messages(), QStringList{QStringLiteral(
                                          "The help file /opt/agency/help/index.html could not be opened.")});
        QVERIFY(!help.window());
        // Without it, the guide.
        file.clear();
        services.clear();
        // With the path empty, the service uses the guide folder set on it; none was set here, and
        // TORVALE still maps to collector.md.
        help.showHelpFor(QStringLiteral("TORVALE"));
        QVERIFY(services.calls().isEmpty());
        QCOMPARE(help.window()->currentPage(), QStringLiteral("collector.md"));
        help.window()->close();
    }

    // Every page and picture of docs/guide is built into the program, and
    // the pages' links and pictures lead to what is built in.
    void builtInGuide()
    {
        // TORVALE_SOURCE_DIR is fixed when the test is built, so this reads the guide's source
        // folder, not an installed copy.
        const QDir source(QStringLiteral(TORVALE_SOURCE_DIR "/docs/guide"));
        QStringList expected;
        // Gathers pages and pictures from subfolders too, relative to the guide folder, so
        // "images/x.png" compares the same on both sides.
        QDirIterator it(source.path(), {QStringLiteral("*.md"), QStringLiteral("*.png")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            expected << source.relativeFilePath(it.next());
        // Sorting on both sides makes the comparison independent of the order in which folders are
        // listed.
        expected.sort();
        QStringList built;
        QDirIterator resources(HelpGuide::builtInFolder(), {QStringLiteral("*.md"), QStringLiteral("*.png")},
                               QDir::Files, QDirIterator::Subdirectories);
        while (resources.hasNext())
            built << QDir(HelpGuide::builtInFolder()).relativeFilePath(resources.next());
        built.sort();
        // Equality means nothing is left out of the build and nothing extra is built in.
        QCOMPARE(built, expected);
        // The contents page and the four role pages must exist, because pageForWindow leads to
        // them.
        for (const QString &page :
             {QStringLiteral("index.md"), QStringLiteral("collector.md"), QStringLiteral("supervisor.md"),
              QStringLiteral("bookkeeper.md"), QStringLiteral("administrator.md")})
            QVERIFY2(built.contains(page), qPrintable(page));

        // Resolving each page's name against this base gives the page's own address, so relative
        // targets resolve from the page's folder.
        const QUrl base(QStringLiteral("qrc:/guide/"));
        for (const QString &name : built) {
            if (!name.endsWith(QLatin1String(".md")))
                continue;
            QTextDocument document;
            document.setMarkdown(readResource(HelpGuide::builtInFolder() + QLatin1Char('/') + name));
            const QUrl pageUrl = base.resolved(QUrl(name));
            QStringList local = targets(document, false) + targets(document, true);
            for (const QString &target : local) {
                // For example, "images/x.png" on "collector.md" becomes qrc:/guide/images/x.png,
                // which is checked as the resource ":/guide/images/x.png".
                const QUrl url = pageUrl.resolved(QUrl(target));
                if (url.scheme() != QLatin1String("qrc"))
                    continue; // a web or mail address
                // Names the page and the target, so one failure points to the link to correct.
                QVERIFY2(
                    QFile::exists(QLatin1Char(':') + url.path()),
                    qPrintable(QStringLiteral("%1 leads to %2, which the guide lacks").arg(name, target)));
            }
        }
    }

    // The built-in guide opens in the window as a page of its own.
    void builtInGuideInTheWindow()
    {
        FakeDesktopServices services;
        HelpService help(services);
        // No guide folder or help file is set, so the built-in guide is used, and frmDownload
        // leads to its administrator page.
        help.showHelpFor(QStringLiteral("frmDownload"));
        QCOMPARE(help.window()->txtPage()->source(), QUrl(QStringLiteral("qrc:/guide/administrator.md")));
        QVERIFY(!help.window()->txtPage()->toPlainText().trimmed().isEmpty());
        // The window's title and object name are fixed, whatever page it shows.
        QCOMPARE(help.window()->windowTitle(), QStringLiteral("Torvale Help"));
        QCOMPARE(help.window()->objectName(), QStringLiteral("frmHelp"));
        QVERIFY(services.calls().isEmpty());
        help.window()->close();
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
