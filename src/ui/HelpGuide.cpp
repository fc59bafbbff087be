#include "ui/HelpGuide.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <climits>

namespace torvale {

namespace {

// The windows each page of the guide is about, by objectName. A window known
// by two names (PaymentScreen, frmMakePayment) is listed under both.
struct PageWindows
{
    const char *page;
    std::initializer_list<const char *> windows;
};

const PageWindows pageWindows[] = {
    // The account screen and the windows the collector works in beside it.
    {"collector.md",
     {"TORVALE",          "frmZoomNotes",       "frmEditNote",     "frmCodeList",   "frmSetRecall",
      "frmHandleTask",    "frmMyRecalls",       "frmRecallNotice", "frmViewRecall", "frmGetSearch",
      "frmSearchAccount", "frmSearchCompanies", "frmSearchOthers", "frmFilters",    "frmContacts",
      "frmAddContacts",   "frmCalculator",      "frmShowAging",    "frmSendEmail",  "frmAccountHistory"}},
    // Account maintenance, collectors and their assignment, the account
    // reports and the placed accounts.
    {"supervisor.md",
     {"frmAddAccount", "frmEditAccount", "frmEditColFields", "frmEditPhoneFax", "frmEditStatus",
      "frmEditCollector", "frmAddCollector", "frmChooseCollector", "frmChangeCollector", "frmAssignCollector",
      "frmBalanceReport", "frmDebtorReport", "frmLastWorked", "AfrmPlacedAccounts", "frmPortfolioAging",
      "frmCollections",
      // The Tracking menu's logs of the audit trail (the bookkeeper's page points here).
      "frmDownloadLog", "frmInvoiceLog", "frmPaidLog", "frmAdjustmentLog", "frmCheckDepositLog",
      "frmShortPayLog"}},
    // Payments, the invoice viewer, the batch audit, the ledger book and its
    // searches, the cash receipts, the payment and adjustment browsers.
    {"bookkeeper.md",
     {"FrmMakePayment", "FrmShowViewer", "AuditInvoicesWindow", "frmLedger", "frmSearchCheck", "frmFindCheck",
      "frmShowCheck", "frmUpdateCheck", "frmDates", "frmShowPaid", "frmShowAdjustments"}},
    // The file exchange and the program's options.
    {"administrator.md", {"frmDownload", "frmOptions", "frmBackup"}},
    // Signing on to a shared server.
    {"setup.md", {"frmSignOn"}},
};

QString readPage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The targets of the document's links, in their order.
QStringList linkTargets(const QTextDocument &document)
{
    QStringList targets;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString href = it.fragment().charFormat().anchorHref();
            if (!href.isEmpty())
                targets << href;
        }
    }
    return targets;
}

} // namespace

namespace HelpGuide {

QString builtInFolder()
{
    return QStringLiteral(":/guide");
}

QString contentsPage()
{
    return QStringLiteral("index.md");
}

QString pageForWindow(const QString &windowName)
{
    for (const PageWindows &entry : pageWindows) {
        for (const char *window : entry.windows) {
            if (windowName == QLatin1String(window))
                return QString::fromLatin1(entry.page);
        }
    }
    return contentsPage();
}

} // namespace HelpGuide

QStringList HelpIndex::words(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[^\\w]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QStringList result;
    for (const QString &word : text.split(separators, Qt::SkipEmptyParts))
        result << word.toCaseFolded();
    return result;
}

HelpIndex::HelpIndex(const QString &folder)
{
    const QDir dir(folder);
    struct Read
    {
        HelpPage page;
        QStringList words;
        QStringList links;
    };
    QVector<Read> read;
    for (const QString &file : dir.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name)) {
        const QString markdown = readPage(dir.filePath(file));
        QTextDocument document;
        document.setMarkdown(markdown);
        Read r;
        r.page.file = file;
        for (const QString &line : markdown.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1Char('#'))) {
                r.page.title = line.mid(line.indexOf(QLatin1Char(' ')) + 1).trimmed();
                break;
            }
        }
        if (r.page.title.isEmpty())
            r.page.title = file;
        r.words = words(document.toPlainText());
        std::sort(r.words.begin(), r.words.end());
        r.words.erase(std::unique(r.words.begin(), r.words.end()), r.words.end());
        r.links = linkTargets(document);
        read.append(r);
    }

    // The guide's order: the contents, what it links to, the rest by title.
    QHash<QString, int> rank;
    int next = 0;
    rank.insert(HelpGuide::contentsPage(), next++);
    for (const Read &r : read) {
        if (r.page.file != HelpGuide::contentsPage())
            continue;
        for (const QString &link : r.links) {
            const QString file = QUrl(link).path();
            if (!file.contains(QLatin1Char('/')) && !rank.contains(file))
                rank.insert(file, next++);
        }
    }
    std::stable_sort(read.begin(), read.end(), [&rank](const Read &a, const Read &b) {
        const int ra = rank.value(a.page.file, INT_MAX);
        const int rb = rank.value(b.page.file, INT_MAX);
        if (ra != rb)
            return ra < rb;
        return a.page.title.localeAwareCompare(b.page.title) < 0;
    });
    for (const Read &r : read) {
        m_pages.append(r.page);
        m_words.append(r.words);
    }
}

QVector<HelpPage> HelpIndex::find(const QString &text) const
{
    const QStringList wanted = words(text);
    QVector<HelpPage> found;
    if (wanted.isEmpty())
        return found;
    for (int i = 0; i < m_pages.size(); ++i) {
        const QStringList &pageWords = m_words.at(i);
        const bool all = std::all_of(wanted.begin(), wanted.end(), [&pageWords](const QString &word) {
            // The first page word not before `word`: it starts with `word` if any does.
            const auto it = std::lower_bound(pageWords.begin(), pageWords.end(), word);
            return it != pageWords.end() && it->startsWith(word);
        });
        if (all)
            found.append(m_pages.at(i));
    }
    return found;
}

} // namespace torvale
