// The download window's rules without a window: the typed server address,
// the name a dropped file is sent under, which names from the server may
// land in the inbox, the listing, and the server addresses built for libcurl.
#include "exchange/ExchangeRules.h"

#include <QTest>

using namespace torvale;

class TestExchangeRules : public QObject
{
    Q_OBJECT

private slots:
    void parseAddress_data();
    void parseAddress();
    void sendName_data();
    void sendName();
    void inboxName_data();
    void inboxName();
    void listingNames_data();
    void listingNames();
    void plainAllowed_data();
    void plainAllowed();
    void urls_data();
    void urls();
};

void TestExchangeRules::parseAddress_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("IP address, default port") << "192.168.10.4" << true << "192.168.10.4" << 21;
    QTest::newRow("host name with port") << "ftp.agency.example:2121" << true << "ftp.agency.example" << 2121;
    QTest::newRow("surrounding blanks") << "  127.0.0.1:990 " << true << "127.0.0.1" << 990;
    QTest::newRow("single label") << "fileserver" << true << "fileserver" << 21;
    QTest::newRow("the window's default") << "000.000.000.000" << true << "000.000.000.000" << 21;
    QTest::newRow("port zero") << "host:0" << false << "" << 0;
    QTest::newRow("port too large") << "host:65536" << false << "" << 0;
    QTest::newRow("highest port") << "host:65535" << true << "host" << 65535;
    QTest::newRow("empty port") << "host:" << false << "" << 0;
    QTest::newRow("empty") << "" << false << "" << 0;
    QTest::newRow("a URL is not an address") << "ftp://host/" << false << "" << 0;
    QTest::newRow("credentials are not part of it") << "user@host" << false << "" << 0;
    QTest::newRow("blank inside") << "my host" << false << "" << 0;
    QTest::newRow("hyphen at a label's end") << "host-.example" << false << "" << 0;
    QTest::newRow("hyphen inside") << "ftp-1.example" << true << "ftp-1.example" << 21;
    QTest::newRow("empty label") << "host..example" << false << "" << 0;
}

void TestExchangeRules::parseAddress()
{
    QFETCH(QString, typed);
    QFETCH(bool, valid);
    QFETCH(QString, host);
    QFETCH(int, port);
    const auto address = ExchangeRules::parseAddress(typed);
    QCOMPARE(address.has_value(), valid);
    if (valid) {
        QCOMPARE(address->host, host);
        QCOMPARE(address->port, port);
    }
}

void TestExchangeRules::sendName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("blank replaced") << "/home/admin/My File.txt"
                                    << "My_File.txt";
    QTest::newRow("every blank") << "/tmp/a b  c.dat"
                                 << "a_b__c.dat";
    QTest::newRow("backslash is a separator") << "C:\\Data\\New Accts.csv"
                                              << "New_Accts.csv";
    QTest::newRow("colon is a separator") << "disk:report.txt"
                                          << "report.txt";
    QTest::newRow("the last separator counts") << "/a\\b:c/d e"
                                               << "d_e";
    QTest::newRow("bare name") << "plain.txt"
                               << "plain.txt";
    QTest::newRow("trailing separator leaves nothing") << "/tmp/"
                                                       << "";
}

void TestExchangeRules::sendName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(ExchangeRules::sendName(path), name);
}

void TestExchangeRules::inboxName_data()
{
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain name") << "NEWACCTS.DAT" << true;
    QTest::newRow("name with blanks") << "Invoices 2026.csv" << true;
    QTest::newRow("dots inside") << "a..b.txt" << true;
    QTest::newRow("hidden file") << ".profile" << true;
    QTest::newRow("parent folder") << "../evil.txt" << false;
    QTest::newRow("deeper climb") << "../../etc/cron.d/x" << false;
    QTest::newRow("absolute path") << "/etc/passwd" << false;
    QTest::newRow("folder part") << "sub/file.txt" << false;
    QTest::newRow("backslash climb") << "..\\evil.txt" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("control character") << QStringLiteral("a\x01.txt") << false;
    QTest::newRow("line feed") << QStringLiteral("a\nb") << false;
}

void TestExchangeRules::inboxName()
{
    QFETCH(QString, serverName);
    QFETCH(bool, accepted);
    const auto name = ExchangeRules::inboxName(serverName);
    QCOMPARE(name.has_value(), accepted);
    if (accepted)
        QCOMPARE(*name, serverName);
}

void TestExchangeRules::listingNames_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("CR LF") << QByteArray("a.txt\r\nb c.txt\r\n") << QStringList{"a.txt", "b c.txt"};
    QTest::newRow("LF, no final line end") << QByteArray("one\ntwo") << QStringList{"one", "two"};
    QTest::newRow("blank lines left out") << QByteArray("\r\nx\r\n\r\n") << QStringList{"x"};
    QTest::newRow("empty folder") << QByteArray() << QStringList{};
    QTest::newRow("UTF-8 names") << QByteArray("K\xc3\xb6ln.txt\r\n")
                                 << QStringList{QStringLiteral("K\u00f6ln.txt")};
}

void TestExchangeRules::listingNames()
{
    QFETCH(QByteArray, listing);
    QFETCH(QStringList, names);
    QCOMPARE(ExchangeRules::listingNames(listing), names);
}

void TestExchangeRules::plainAllowed_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("plain");
    QTest::newRow("no list") << "ftp.example"
                             << "" << false;
    QTest::newRow("listed") << "ftp.example"
                            << "old.example, ftp.example" << true;
    QTest::newRow("any letter case") << "FTP.Example"
                                     << "ftp.example" << true;
    QTest::newRow("blank separated") << "10.0.0.5"
                                     << "10.0.0.4 10.0.0.5" << true;
    QTest::newRow("a part of a name is not the name") << "ftp.example"
                                                      << "example" << false;
    QTest::newRow("another host") << "ftp.example"
                                  << "ftp.example.net" << false;
}

void TestExchangeRules::plainAllowed()
{
    QFETCH(QString, host);
    QFETCH(QString, list);
    QFETCH(bool, plain);
    QCOMPARE(ExchangeRules::plainAllowed(host, list), plain);
}

void TestExchangeRules::urls_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("folderUrl");
    QTest::addColumn<QByteArray>("fileUrl");
    QTest::newRow("login folder") << ""
                                  << "a.txt" << QByteArray("ftp://10.1.2.3:2121/")
                                  << QByteArray("ftp://10.1.2.3:2121/a.txt");
    QTest::newRow("relative folder") << "in/new"
                                     << "My_File.txt" << QByteArray("ftp://10.1.2.3:2121/in/new/")
                                     << QByteArray("ftp://10.1.2.3:2121/in/new/My_File.txt");
    QTest::newRow("absolute folder") << "/srv/ftp"
                                     << "x" << QByteArray("ftp://10.1.2.3:2121/%2Fsrv/ftp/")
                                     << QByteArray("ftp://10.1.2.3:2121/%2Fsrv/ftp/x");
    QTest::newRow("blanks and reserved characters are encoded")
        << "Acct Files"
        << "a b#?;.txt" << QByteArray("ftp://10.1.2.3:2121/Acct%20Files/")
        << QByteArray("ftp://10.1.2.3:2121/Acct%20Files/a%20b%23%3F%3B.txt");
    QTest::newRow("a slash in a name cannot reach another folder")
        << ""
        << "../x" << QByteArray("ftp://10.1.2.3:2121/") << QByteArray("ftp://10.1.2.3:2121/..%2Fx");
}

void TestExchangeRules::urls()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QByteArray, folderUrl);
    QFETCH(QByteArray, fileUrl);
    const ServerAddress address{QStringLiteral("10.1.2.3"), 2121};
    QCOMPARE(ExchangeRules::folderUrl(address, folder), folderUrl);
    QCOMPARE(ExchangeRules::fileUrl(address, folder, name), fileUrl);
}

QTEST_GUILESS_MAIN(TestExchangeRules)
#include "tst_exchangerules.moc"
