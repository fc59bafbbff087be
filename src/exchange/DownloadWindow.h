#pragma once

#include "exchange/ExchangeSettings.h"
#include "exchange/FtpSession.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QMimeData;
class QStatusBar;
class QToolButton;

namespace torvale {

class AppContext;
class DesktopServices;

// The download window (frmDownload): the administrator signs on to the
// agency's FTP server, lists its folder, fetches the selected files into
// the inbox folder and sends the files dropped on the list. Transfers run
// while the window stays responsive and can be cancelled.
class DownloadWindow : public QDialog
{
    Q_OBJECT

public:
    // A file dropped on the list, waiting to be sent: its path and the name
    // it is sent under.
    struct QueuedFile
    {
        QString path;
        QString sendName;
    };

    DownloadWindow(AppContext &context, const ExchangeSettings &settings, QWidget *parent = nullptr);
    ~DownloadWindow() override;

    // The session's command word: "DIR", "PUT" or "QUIT" (empty before the first).
    const QString &commandWord() const { return m_command; }
    // The program folder with a trailing separator, set when the window loads.
    const QString &programFolder() const { return m_programFolder; }
    const QList<QueuedFile> &queuedFiles() const { return m_queue; }
    const ExchangeSettings &settings() const { return m_settings; }
    FtpSession &session() const { return *m_session; }
    // True after a listing succeeded and until a failure.
    bool isSignedOn() const { return m_signedOn; }
    QString panelText(int panel) const;

    // cmdConnect: signs on with the three text boxes, sends the queued files
    // and lists the server's folder.
    void connectToServer();
    // cmdGet: fetches the selected entries of the list into the inbox.
    void fetchSelected();
    // cmdCancel: stops the running transfer.
    void cancelTransfer();
    // Files dropped on lstData: queued for sending (and sent at once when
    // signed on). Data other than local files is ignored.
    void dropData(const QMimeData &data);
    void queueFiles(const QStringList &paths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void showStatusDisplay();
    void showListCounts();
    // Hourglass, command word "DIR", lblStat red; lblBR emptied unless a
    // drop has just set it.
    void enterListingState(bool clearCount);
    void setStatColour(bool pending);
    void showLinkSecurity();
    void sendQueue();
    void setWorking(bool working);
    void transferStarted(FtpSession::Job job, const QString &name);
    void transferProgress(FtpSession::Job job, qint64 bytes);
    void listed(const QList<QByteArray> &names);
    void fetched(const QString &localPath, qint64 bytes);
    void sent(const QString &serverName, qint64 bytes);
    void allDone();
    void transferFailed(const QString &message);
    void transferCancelled();
    DesktopServices &services() const;

    AppContext &m_context;
    ExchangeSettings m_settings;
    FtpSession *m_session = nullptr;
    QString m_command;
    QString m_programFolder;
    QList<QueuedFile> m_queue;
    bool m_signedOn = false;
    bool m_working = false;
    int m_fetchedCount = 0;
    int m_sentCount = 0;
    int m_processedCount = 0; // files fetched and sent since connecting

public:
    // The controls, named as the window names them.
    QLabel *Label1[4] = {};
    QLineEdit *txt[3] = {};
    QLabel *lblGET = nullptr;
    QLabel *lblStat = nullptr;
    QLabel *lblBR = nullptr;
    QLabel *lblLink = nullptr;
    QListWidget *lstData = nullptr;
    QToolButton *cmdConnect = nullptr;
    QToolButton *cmdGet = nullptr;
    QToolButton *cmdCancel = nullptr;
    QToolButton *cmdBack = nullptr;
    QStatusBar *sbrMain = nullptr;
    QLabel *sbrPanel[4] = {}; // three panels and what is going on
};

} // namespace torvale
