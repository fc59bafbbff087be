#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace torvale {

// The user guide's pages: Markdown files in one folder (":/guide", built into
// the program from docs/guide), pictures below it in images/.
namespace HelpGuide {

// The folder of the guide built into the program.
QString builtInFolder();
// The contents page, "index.md".
QString contentsPage();
// The page about the window with this objectName ("collector.md" for the
// account screen and the collector's windows, ...); the contents page for a
// window the guide has no page for.
QString pageForWindow(const QString &windowName);

} // namespace HelpGuide

// One page of the guide: its file name in the guide's folder and its title
// (its first heading, or the file name when it has none).
struct HelpPage
{
    QString file;
    QString title;
    bool operator==(const HelpPage &other) const { return file == other.file && title == other.title; }
};

// The guide's pages and the words in them, read once from the folder. The
// pages come in the guide's order: the contents page, then the pages in the
// order the contents page first links to them, then the rest by title.
class HelpIndex
{
public:
    explicit HelpIndex(const QString &folder);

    const QVector<HelpPage> &pages() const { return m_pages; }
    // The pages that hold every word of `text` (a word of the page starting
    // with it, in any letter case), in the guide's order; none for a text
    // without words.
    QVector<HelpPage> find(const QString &text) const;

    // The words of a text, case-folded, in their order.
    static QStringList words(const QString &text);

private:
    QVector<HelpPage> m_pages;
    QVector<QStringList> m_words; // each page's distinct words, sorted
};

} // namespace torvale
