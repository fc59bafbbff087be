#pragma once

#include <QString>

namespace torvale {

class AppContext;

// The [Exchange] keys of torvale.ini that the download window reads.
struct ExchangeSettings
{
    // Address: what "FTP Site:" shows when the window opens.
    QString address = QStringLiteral("000.000.000.000");
    // LoginName: what "Login Name:" shows, the host name of the agency's FTP server.
    QString loginName = defaultLoginName();
    // Folder: the server's folder that is listed, fetched from and sent to;
    // empty means the login folder.
    QString folder;
    // Inbox: the local folder fetched files go to (default "inbox" in the data folder).
    QString inbox;
    // PlainFtpHosts: hosts (comma-separated) reached over plain, unencrypted FTP.
    QString plainHosts;
    // CaFile: a file of certificate authorities that the server's certificate
    // is checked against instead of the system's.
    QString caFile;
    // ConnectTimeout: seconds to wait for the server to answer.
    int connectTimeoutSeconds = 20;
    // StallTimeout: seconds a transfer may go without a byte moving before it is given up.
    int stallSeconds = 60;

    static QString defaultLoginName() { return QStringLiteral("ftp.dravo.example"); }

    // The settings of the program's settings file; missing keys keep their defaults.
    static ExchangeSettings read(const AppContext &context);
};

} // namespace torvale
