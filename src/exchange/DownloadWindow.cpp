/*
 * Builds the dialog for exchanging files with an FTP server through an FtpSession it owns. Buttons
 * and drops call the session (open, send, list, fetch, cancel), and the session's signals drive
 * the rest: labels and status panels show progress, and allDone, transferFailed or
 * transferCancelled end the run. m_working and m_signedOn gate the buttons through setWorking.
 * m_signedOn is set only by a listing and cleared by a failure. m_queue holds dropped files until
 * a sent signal removes them, so connectToServer, queueFiles and allDone all re-send whatever is
 * still queued.
 */
#include "DownloadWindow.h"

#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/DesktopServices.h"
#include "core/values/DateEntry.h"
#include "exchange/ExchangeRules.h"
#include "ui/ButtonPictures.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace torvale {

namespace {

// Gives every action button the same 24 px icon, caption under the icon and 84 px minimum width.
QToolButton *pictureButton(QWidget *parent, const char *name, const QString &caption, Picture picture)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setIcon(buttonPicture(picture));
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setMinimumWidth(84);
    return button;
}

// Returns the local file paths among the dropped URLs. The result is empty when there are no URLs
// or none is a local file, and callers treat empty as "not a file drop".
QStringList localFiles(const QMimeData &data)
{
    QStringList paths;
    if (!data.hasUrls())
        return paths;
    for (const QUrl &url : data.urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

// The session is created with this window as its Qt parent, so it lives exactly as long as the
// dialog.
DownloadWindow::DownloadWindow(AppContext &context, const ExchangeSettings &settings, QWidget *parent)
    : QDialog(parent), m_context(context), m_settings(settings), m_session(new FtpSession(this))
{
    setObjectName(QStringLiteral("frmDownload"));
    setWindowTitle(tr("Download New Accounts"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));

    // QT_TR_NOOP only marks the captions for translation; tr(captions[i]) below does the
    // translating at run time.
    static const char *const captions[] = {QT_TR_NOOP("FTP Site:"), QT_TR_NOOP("Login Name:"),
                                           QT_TR_NOOP("Password:"), QT_TR_NOOP("Data Information")};
    for (int i = 0; i < 4; ++i) {
        Label1[i] = new QLabel(tr(captions[i]), this);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
    }
    // The third default is empty, so the password box never starts filled, whatever the settings
    // hold.
    const QString defaults[] = {settings.address, settings.loginName, QString()};
    auto *form = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        txt[i] = new QLineEdit(defaults[i], this);
        txt[i]->setObjectName(QStringLiteral("txt_%1").arg(i));
        // Each box is filtered so that gaining focus selects its whole text (see eventFilter).
        txt[i]->installEventFilter(this);
        Label1[i]->setBuddy(txt[i]);
        form->addWidget(Label1[i], i, 0);
        form->addWidget(txt[i], i, 1);
    }
    txt[2]->setEchoMode(QLineEdit::Password);
    // The asterisks only show where the password goes; the box holds none.
    txt[2]->setPlaceholderText(QStringLiteral("********"));
    txt[2]->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    // The security notice is redone on every edit of the address, before any connect.
    connect(txt[0], &QLineEdit::textChanged, this, &DownloadWindow::showLinkSecurity);

    lblLink = new QLabel(this);
    lblLink->setObjectName(QStringLiteral("lblLink"));
    lblLink->setWordWrap(true);
    form->addWidget(lblLink, 3, 0, 1, 2);

    Label1[3]->setAlignment(Qt::AlignCenter);
    lblGET = new QLabel(this);
    lblGET->setObjectName(QStringLiteral("lblGET"));
    lblGET->setAlignment(Qt::AlignCenter);
    lblGET->setWordWrap(true);
    // Two lines of text plus 4 px, so that the two-line "Receiving:" / "Sending:" text fits
    // without the layout jumping.
    lblGET->setMinimumHeight(lblGET->fontMetrics().lineSpacing() * 2 + 4);
    lblGET->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblStat = new QLabel(tr("Bytes Received:"), this);
    lblStat->setObjectName(QStringLiteral("lblStat"));
    lblStat->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblBR = new QLabel(this);
    lblBR->setObjectName(QStringLiteral("lblBR"));
    lblBR->setAlignment(Qt::AlignCenter);
    lblBR->setFrameShape(QFrame::Box);
    // Sized for a 15-character byte count with group separators, plus 8 px for the box frame.
    lblBR->setMinimumWidth(lblBR->fontMetrics().horizontalAdvance(QStringLiteral("000,000,000,000")) + 8);
    auto *statRow = new QHBoxLayout;
    statRow->addStretch(1);
    statRow->addWidget(lblStat);
    statRow->addWidget(lblBR);

    lstData = new QListWidget(this);
    lstData->setObjectName(QStringLiteral("lstData"));
    lstData->setAccessibleName(tr("Files"));
    lstData->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstData->setAcceptDrops(true);
    // Drops are taken by eventFilter on the viewport, not by the list itself; DropOnly keeps the
    // list from starting drags of its own.
    lstData->viewport()->setAcceptDrops(true);
    lstData->setDragDropMode(QAbstractItemView::DropOnly);
    lstData->installEventFilter(this);
    lstData->viewport()->installEventFilter(this);
    lstData->setMinimumSize(360, 200);
    Label1[3]->setBuddy(lstData);
    connect(lstData, &QListWidget::itemSelectionChanged, this, &DownloadWindow::showListCounts);
    // cmdGet is enabled only when signed on and idle, so a double-click during a transfer does
    // nothing.
    connect(lstData, &QListWidget::itemDoubleClicked, this, [this] {
        if (cmdGet->isEnabled())
            fetchSelected();
    });

    cmdConnect = pictureButton(this, "cmdConnect", tr("&Connect"), Picture::Start);
    cmdGet = pictureButton(this, "cmdGet", tr("&Get Files"), Picture::Invoices);
    cmdCancel = pictureButton(this, "cmdCancel", tr("C&ancel"), Picture::Restrict);
    cmdBack = pictureButton(this, "cmdBack", tr("&Back"), Picture::Quit);
    connect(cmdConnect, &QToolButton::clicked, this, &DownloadWindow::connectToServer);
    connect(cmdGet, &QToolButton::clicked, this, &DownloadWindow::fetchSelected);
    connect(cmdCancel, &QToolButton::clicked, this, &DownloadWindow::cancelTransfer);
    // Back goes through the overridden done(), which also cancels the session.
    connect(cmdBack, &QToolButton::clicked, this, [this] { done(QDialog::Rejected); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdConnect);
    buttons->addWidget(cmdGet);
    buttons->addWidget(cmdCancel);
    buttons->addStretch(1);
    buttons->addWidget(cmdBack);

    sbrMain = new QStatusBar(this);
    sbrMain->setObjectName(QStringLiteral("sbrMain"));
    sbrMain->setSizeGripEnabled(false);
    for (int i = 0; i < 4; ++i) {
        sbrPanel[i] = new QLabel(sbrMain);
        sbrPanel[i]->setObjectName(QStringLiteral("sbrPanel_%1").arg(i + 1));
        // Only the fourth panel stretches, so it takes the width left over by the three fixed
        // panels.
        sbrMain->addWidget(sbrPanel[i], i == 3 ? 1 : 0);
    }

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addWidget(Label1[3]);
    outer->addWidget(lblGET);
    outer->addLayout(statRow);
    outer->addWidget(lstData, 1);
    outer->addLayout(buttons);
    outer->addWidget(sbrMain);

    connect(m_session, &FtpSession::started, this, &DownloadWindow::transferStarted);
    connect(m_session, &FtpSession::progress, this, &DownloadWindow::transferProgress);
    connect(m_session, &FtpSession::listed, this, &DownloadWindow::listed);
    connect(m_session, &FtpSession::fetched, this, &DownloadWindow::fetched);
    connect(m_session, &FtpSession::sent, this, &DownloadWindow::sent);
    connect(m_session, &FtpSession::finished, this, &DownloadWindow::allDone);
    connect(m_session, &FtpSession::failed, this, &DownloadWindow::transferFailed);
    connect(m_session, &FtpSession::cancelled, this, &DownloadWindow::transferCancelled);

    // Window load.
    m_programFolder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    // Fills the panels and the link notice and puts the buttons into the idle, not-signed-on
    // state.
    showStatusDisplay();
    showLinkSecurity();
    setWorking(false);
}

DownloadWindow::~DownloadWindow() = default;

DesktopServices &DownloadWindow::services() const
{
    return m_context.services();
}

// Panels are numbered from 1: panelText(4) reads sbrPanel[3]. Any number outside 1..4 gives an
// empty string.
QString DownloadWindow::panelText(int panel) const
{
    return panel >= 1 && panel <= 4 ? sbrPanel[panel - 1]->text() : QString();
}

void DownloadWindow::showStatusDisplay()
{
    showListCounts();
    // The date comes from the context's clock and is set only when the window is built.
    sbrPanel[2]->setText(tr("Running: ") + DateEntry::formatDate(m_context.clock().today()));
}

void DownloadWindow::showListCounts()
{
    sbrPanel[0]->setText(tr("Waiting: ") + QString::number(lstData->count()));
    sbrPanel[1]->setText(tr("Processed: ") + QString::number(m_processedCount));
}

void DownloadWindow::setStatColour(bool pending)
{
    lblStat->setStyleSheet(pending ? QStringLiteral("color: red;") : QString());
}

// queueFiles passes false so that the count of files to send it has just written into lblBR stays
// visible.
void DownloadWindow::enterListingState(bool clearCount)
{
    services().setBusyPointer(true);
    m_command = QStringLiteral("DIR");
    if (clearCount)
        lblBR->clear();
    setStatColour(true);
}

// The red warning shows only when the address parses and plainAllowed accepts its host. An address
// that does not parse shows the encrypted notice, and connectToServer refuses it anyway.
void DownloadWindow::showLinkSecurity()
{
    const auto address = ExchangeRules::parseAddress(txt[0]->text());
    if (address && ExchangeRules::plainAllowed(address->host, m_settings.plainHosts)) {
        lblLink->setText(tr("This link is not encrypted: the password and the files travel in the clear."));
        lblLink->setStyleSheet(QStringLiteral("color: red;"));
    } else {
        lblLink->setText(tr("Encrypted link (FTP over TLS); the server's certificate is checked."));
        lblLink->setStyleSheet(QString());
    }
}

// cmdGet also needs a listing to have succeeded. The boxes turn read-only rather than disabled, so
// their text can still be selected during a transfer.
void DownloadWindow::setWorking(bool working)
{
    m_working = working;
    cmdConnect->setEnabled(!working);
    cmdGet->setEnabled(!working && m_signedOn);
    cmdCancel->setEnabled(working);
    for (QLineEdit *box : txt)
        box->setReadOnly(working);
}

void DownloadWindow::connectToServer()
{
    services().setBusyPointer(false);
    enterListingState(true);
    const auto address = ExchangeRules::parseAddress(txt[0]->text());
    // The early return must undo the hourglass and the red label that enterListingState has just
    // set.
    if (!address) {
        services().setBusyPointer(false);
        setStatColour(false);
        services().message(tr("The FTP site \"%1\" is not a host name or IP address, optionally followed by "
                              ":port.")
                               .arg(txt[0]->text()));
        txt[0]->setFocus();
        return;
    }
    FtpLogin login;
    login.address = *address;
    login.user = txt[1]->text();
    login.password = txt[2]->text();
    login.folder = m_settings.folder;
    // This uses the same rule as showLinkSecurity, so the notice matches how the session is
    // actually opened.
    login.plain = ExchangeRules::plainAllowed(address->host, m_settings.plainHosts);
    login.caFile = m_settings.caFile;
    login.connectTimeoutSeconds = m_settings.connectTimeoutSeconds;
    login.stallSeconds = m_settings.stallSeconds;
    // The counters restart, so the summary in allDone and the Processed panel cover only this
    // connection.
    m_signedOn = false;
    m_fetchedCount = m_sentCount = 0;
    m_processedCount = 0;
    showListCounts();
    // Files dropped before connecting are handed to the session right after opening it, and the
    // listing is requested last.
    m_session->open(login);
    setWorking(true);
    sbrPanel[3]->setText(tr("Connecting to %1").arg(address->host));
    sendQueue();
    m_session->list();
}

// Hands every queued file to the session without emptying m_queue. Entries leave only in sent(),
// so a file still queued after a failure is offered again on the next connect.
void DownloadWindow::sendQueue()
{
    for (const QueuedFile &file : std::as_const(m_queue))
        m_session->send(file.path, file.sendName);
}

void DownloadWindow::fetchSelected()
{
    // This guard repeats the cmdGet gating for callers such as the double-click handler.
    if (!m_signedOn || m_working)
        return;
    // Each entry holds the server's bytes of its name; an entry without them
    // is its text in UTF-8.
    QList<QByteArray> names;
    // Rows are taken in list order. Each selected entry carries the raw server bytes stored by
    // listed(); only entries without them fall back to their text.
    for (int row = 0; row < lstData->count(); ++row) {
        const QListWidgetItem *item = lstData->item(row);
        if (!item->isSelected())
            continue;
        const QVariant raw = item->data(Qt::UserRole);
        names << (raw.isValid() ? raw.toByteArray() : item->text().toUtf8());
    }
    if (names.isEmpty()) {
        services().message(tr("Select the files to fetch in the list first."));
        return;
    }
    const QDir inbox(m_settings.inbox);
    // mkpath also succeeds when the folder already exists; it fails only if the folder cannot be
    // made.
    if (!QDir().mkpath(inbox.path())) {
        services().message(
            tr("The inbox folder %1 could not be created.").arg(QDir::toNativeSeparators(inbox.path())));
        return;
    }
    int queued = 0;
    // The duplicate check covers only names queued in this call, not files fetched earlier.
    QHash<QString, QString> queuedAs; // a name in the inbox -> the server's name fetched to it
    for (const QByteArray &name : std::as_const(names)) {
        const ExchangeRules::InboxName local = ExchangeRules::inboxFileName(name);
        const QString shown = ExchangeRules::shownName(name);
        QString refusal;
        switch (local.refusal) {
        case ExchangeRules::NameRefusal::None:
            break;
        case ExchangeRules::NameRefusal::NotPlain:
            refusal =
                tr("The server's file name \"%1\" is not a plain file name; it was not fetched.").arg(shown);
            break;
        case ExchangeRules::NameRefusal::Invisible:
            refusal =
                tr("The server's file name \"%1\" holds invisible or control characters (shown as <U+...>), "
                   "which can break it or make it look like another name; it was not fetched.")
                    .arg(shown);
            break;
        case ExchangeRules::NameRefusal::TooLong:
            refusal =
                tr("The server's file name \"%1\" is too long for a file in the inbox (%2 bytes, at most "
                   "%3); it was not fetched.")
                    .arg(shown)
                    .arg(local.name.toUtf8().size())
                    .arg(ExchangeRules::maxInboxNameBytes);
            break;
        }
        // A duplicate is refused only after the name itself passed the refusal checks. The first
        // server name wins, and the later one is reported.
        if (refusal.isEmpty() && queuedAs.contains(local.name)) {
            // A name that is not UTF-8 can read as one that is.
            refusal = tr("The server's file names \"%1\" and \"%2\" would both be stored in the inbox as %3; "
                         "\"%2\" was not fetched.")
                          .arg(queuedAs.value(local.name), shown, local.name);
        }
        if (!refusal.isEmpty()) {
            services().message(refusal, QString(), MessageIcon::Warning);
            continue;
        }
        const QString path = inbox.filePath(local.name);
        // Answering No skips only this file. The rest of the selection is still fetched.
        if (QFileInfo::exists(path)) {
            const MessageAnswer answer =
                services().message(tr("The file %1 is already in the inbox. Replace it?").arg(local.name),
                                   QString(), MessageIcon::Question, MessageButtons::YesNo);
            if (answer != MessageAnswer::Yes)
                continue;
        }
        queuedAs.insert(local.name, shown);
        m_session->fetch(name, path);
        ++queued;
    }
    // When every name was refused or skipped, the window stays idle with no hourglass.
    if (queued == 0)
        return;
    // Resets the count of fetched files only after at least one fetch was queued, so the summary
    // in allDone reflects this batch.
    m_fetchedCount = 0;
    services().setBusyPointer(true);
    setStatColour(true);
    setWorking(true);
}

void DownloadWindow::cancelTransfer()
{
    m_session->cancel();
}

void DownloadWindow::dropData(const QMimeData &data)
{
    const QStringList paths = localFiles(data);
    if (!paths.isEmpty())
        queueFiles(paths);
}

// For each path, lblGET shows the path and lblBR counts down n - i + 1. With three paths, lblBR
// reads 3, 2 and then 1, and lblGET ends on the last path.
void DownloadWindow::queueFiles(const QStringList &paths)
{
    m_command = QStringLiteral("PUT");
    const int n = int(paths.size());
    for (int i = 1; i <= n; ++i) {
        const QString &path = paths.at(i - 1);
        // This system has no short path names: the path is shown as it is.
        lblGET->setText(tr("Sending:") + QLatin1Char('\n') + QDir::toNativeSeparators(path));
        m_queue.append({path, ExchangeRules::sendName(path)});
        lblBR->setText(QString::number(n - i + 1));
        lblStat->setText(tr("Sending File(s)"));
        setStatColour(true);
        services().setBusyPointer(true);
    }
    // After a drop the count of files still to send stays in view.
    enterListingState(false);
    // Sending starts at once only when signed on and idle. Otherwise the files wait for
    // connectToServer or for the end of the running transfer in allDone.
    if (m_signedOn && !m_working) {
        setWorking(true);
        m_sentCount = 0;
        sendQueue();
        m_session->list();
    }
}

// The session reports only the send name, so the local path for a Send job is the first queued
// entry with that name. If none matches, only the label text is shown.
void DownloadWindow::transferStarted(FtpSession::Job job, const QString &name)
{
    switch (job) {
    case FtpSession::Job::List:
        sbrPanel[3]->setText(tr("Listing the files of %1").arg(txt[0]->text().trimmed()));
        break;
    case FtpSession::Job::Fetch:
        lblGET->setText(tr("Receiving:") + QLatin1Char('\n') + name);
        lblStat->setText(tr("Bytes Received:"));
        lblBR->setText(QStringLiteral("0"));
        sbrPanel[3]->setText(tr("Fetching %1").arg(name));
        break;
    case FtpSession::Job::Send: {
        QString path;
        for (const QueuedFile &file : std::as_const(m_queue)) {
            if (file.sendName == name) {
                path = file.path;
                break;
            }
        }
        lblGET->setText(tr("Sending:") + QLatin1Char('\n') + QDir::toNativeSeparators(path));
        lblStat->setText(tr("Bytes Sent:"));
        lblBR->setText(QStringLiteral("0"));
        sbrPanel[3]->setText(tr("Sending %1").arg(name));
        break;
    }
    }
}

void DownloadWindow::transferProgress(FtpSession::Job, qint64 bytes)
{
    // Bytes are shown with the locale's grouping: in an English locale, 1234567 reads "1,234,567".
    lblBR->setText(QLocale().toString(bytes));
}

// A successful listing is what marks the window as signed on. The list is rebuilt from scratch,
// with each item keeping the server's bytes in Qt::UserRole.
void DownloadWindow::listed(const QList<QByteArray> &names)
{
    m_signedOn = true;
    lstData->clear();
    // Each entry shows its name readably (its marks made visible) and keeps
    // the server's bytes, which alone fetch the file.
    for (const QByteArray &name : names) {
        auto *item = new QListWidgetItem(ExchangeRules::shownName(name), lstData);
        item->setData(Qt::UserRole, name);
    }
    showListCounts();
}

// Each fetch counts both in this run's summary and in the Processed panel.
void DownloadWindow::fetched(const QString &, qint64 bytes)
{
    ++m_fetchedCount;
    ++m_processedCount;
    showListCounts();
    lblBR->setText(QLocale().toString(bytes));
}

// Removes only the first queue entry with this server name, so two queued files sharing a send
// name need two sent signals.
void DownloadWindow::sent(const QString &serverName, qint64 bytes)
{
    ++m_sentCount;
    ++m_processedCount;
    showListCounts();
    for (qsizetype i = 0; i < m_queue.size(); ++i) {
        if (m_queue.at(i).sendName == serverName) {
            m_queue.removeAt(i);
            break;
        }
    }
    lblBR->setText(QLocale().toString(bytes));
}

// Builds the summary from this run's counts. For example, 2 sent, none fetched and 5 listed gives
// "Sent 2 file(s); 5 file(s) on the server".
void DownloadWindow::allDone()
{
    setWorking(false);
    setStatColour(false);
    services().setBusyPointer(false);
    QStringList done;
    if (m_sentCount > 0)
        done << tr("sent %n file(s)", nullptr, m_sentCount);
    if (m_fetchedCount > 0)
        done << tr("fetched %n file(s) into %1", nullptr, m_fetchedCount)
                    .arg(QDir::toNativeSeparators(m_settings.inbox));
    if (m_signedOn && m_fetchedCount == 0)
        done << tr("%n file(s) on the server", nullptr, lstData->count());
    QString text = done.join(QStringLiteral("; "));
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    sbrPanel[3]->setText(text);
    m_fetchedCount = m_sentCount = 0;
    // Files dropped while the window was working are still in m_queue, so they start a new run
    // here, followed by a fresh listing.
    if (m_signedOn && !m_queue.isEmpty()) {
        // Files dropped while the last transfer ran.
        setWorking(true);
        sendQueue();
        m_session->list();
    }
}

// Clearing m_signedOn keeps cmdGet disabled until a new connect produces a listing. Queued files
// stay for the next attempt.
void DownloadWindow::transferFailed(const QString &message)
{
    m_signedOn = false;
    setWorking(false);
    setStatColour(false);
    services().setBusyPointer(false);
    sbrPanel[3]->setText(message);
    services().message(message, QString(), MessageIcon::Critical);
}

// Unlike a failure, a cancel keeps m_signedOn, so Get Files is usable again right away.
void DownloadWindow::transferCancelled()
{
    setWorking(false);
    setStatColour(false);
    services().setBusyPointer(false);
    sbrPanel[3]->setText(tr("Transfer cancelled."));
}

bool DownloadWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the list is consumed, so it neither opens nor fetches items and does not reach the
    // dialog.
    if (watched == lstData && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true; // Enter is swallowed in the list
    }
    if (watched == lstData->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDropEvent *>(event);
            // Every drag and drop event on the viewport is consumed (true), so only local-file
            // drops are accepted and the list's own drop handling never runs.
            if (!localFiles(*drag->mimeData()).isEmpty())
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (localFiles(*drop->mimeData()).isEmpty()) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            dropData(*drop->mimeData());
            return true;
        }
        default:
            break;
        }
    }
    for (QLineEdit *box : txt) {
        if (watched == box && event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(watched, event);
}

// Back, Escape and closing the window all end here. The running transfer is cancelled and the
// hourglass cleared before the dialog closes.
void DownloadWindow::done(int result)
{
    m_command = QStringLiteral("QUIT");
    m_session->cancel();
    services().setBusyPointer(false);
    QDialog::done(result);
}

} // namespace torvale
