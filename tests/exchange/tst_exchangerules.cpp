// The download window's rules without a window: the typed server address,
// the name a dropped file is sent under, which names from the server may
// land in the inbox and under which name, how the list shows them, the
// listing, and the server addresses built for libcurl.
#include "exchange/ExchangeRules.h"

#include <QTest>

using namespace torvale;

// Data-driven tests of ExchangeRules with no window or network: each test slot has a _data slot
// that fills a table, and QTest runs the test once per row, fetching the columns by name.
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
    void serverNames_data();
    void serverNames();
    void plainAllowed_data();
    void plainAllowed();
    void urls_data();
    void urls();
    void rawNameUrls_data();
    void rawNameUrls();
};

void TestExchangeRules::parseAddress_data()
{
    // The host and port columns are compared only when valid is true, so the empty host and zero
    // port in refused rows are never read.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // With no port typed, the parsed address takes port 21.
    QTest::newRow("IP address, default port") << "192.168.10.4" << true << "192.168.10.4" << 21;
    QTest::newRow("host name with port") << "ftp.agency.example:2121" << true << "ftp.agency.example" << 2121;
    QTest::newRow("surrounding blanks") << "  127.0.0.1:990 " << true << "127.0.0.1" << 990;
    QTest::newRow("single label") << "fileserver" << true << "fileserver" << 21;
    // The all-zero dotted text that the window starts with parses as a well-formed host on port
    // 21, so parsing alone does not refuse it.
    QTest::newRow("the window's default") << "000.000.000.000" << true << "000.000.000.000" << 21;
    // Ports must lie in 1 to 65535: 0 and 65536 are refused, and 65535 is accepted in the row
    // after next.
    QTest::newRow("port zero") << "host:0" << false << "" << 0;
    QTest::newRow("port too large") << "host:65536" << false << "" << 0;
    QTest::newRow("highest port") << "host:65535" << true << "host" << 65535;
    // A colon with nothing after it is refused rather than read as the default port 21.
    QTest::newRow("empty port") << "host:" << false << "" << 0;
    QTest::newRow("empty") << "" << false << "" << 0;
    // Only a bare host with an optional port is accepted, so a scheme with slashes, a login before
    // '@' and an inner blank each make the whole text invalid.
    QTest::newRow("a URL is not an address") << "ftp://host/" << false << "" << 0;
    QTest::newRow("credentials are not part of it") << "user@host" << false << "" << 0;
    QTest::newRow("blank inside") << "my host" << false << "" << 0;
    // A hyphen may sit inside a label, as "ftp-1.example" shows, but not at a label's end, and two
    // dots in a row leave an empty label that is refused.
    QTest::newRow("hyphen at a label's end") << "host-.example" << false << "" << 0;
    QTest::newRow("hyphen inside") << "ftp-1.example" << true << "ftp-1.example" << 21;
    QTest::newRow("empty label") << "host..example" << false << "" << 0;
}

// parseAddress returns an optional address: its presence must match valid, and only then are host
// and port read through it.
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

// sendName keeps what follows the last '/', '\' or ':' and turns each blank into '_'. For
// "/a\b:c/d e" the last separator is the final '/', which leaves "d e" and then "d_e". Each blank
// counts, so two blanks in a row give "__".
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
    // Nothing follows the final '/', so the expected result is the empty string.
    QTest::newRow("trailing separator leaves nothing") << "/tmp/"
                                                       << "";
}

void TestExchangeRules::sendName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(ExchangeRules::sendName(path), name);
}

// Names the server lists that inboxName must accept unchanged or refuse; an accepted name comes
// back exactly as given.
void TestExchangeRules::inboxName_data()
{
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<bool>("accepted");
    // A leading dot or a double dot inside a name is accepted; refused are a '/' or '\' anywhere,
    // the names "." and ".." themselves, and the empty name.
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
    // ASCII control characters are refused wherever they stand, including line feed and carriage
    // return.
    QTest::newRow("control character") << QStringLiteral("a\x01.txt") << false;
    QTest::newRow("line feed") << QStringLiteral("a\nb") << false;
    QTest::newRow("carriage return") << QStringLiteral("a\rb") << false;
    // Marks that change the direction of the text or show nothing: a name
    // could be made to look like another.
    QTest::newRow("right-to-left override") << QStringLiteral("invoice\u202Etxt.exe") << false;
    // Each of these rows puts one directional, zero-width, joiner, byte-order, soft-hyphen, C1 or
    // separator mark into an otherwise plain name.
    QTest::newRow("left-to-right embedding") << QStringLiteral("a\u202A.txt") << false;
    QTest::newRow("pop directional formatting") << QStringLiteral("a\u202C.txt") << false;
    QTest::newRow("first strong isolate") << QStringLiteral("\u2068a.txt") << false;
    QTest::newRow("left-to-right mark") << QStringLiteral("a\u200E.txt") << false;
    QTest::newRow("right-to-left mark") << QStringLiteral("a\u200F.txt") << false;
    QTest::newRow("zero-width space") << QStringLiteral("a\u200B.txt") << false;
    QTest::newRow("zero-width non-joiner") << QStringLiteral("a\u200C.txt") << false;
    QTest::newRow("word joiner") << QStringLiteral("a\u2060.txt") << false;
    QTest::newRow("byte-order mark") << QStringLiteral("\uFEFFa.txt") << false;
    QTest::newRow("soft hyphen") << QStringLiteral("a\u00AD.txt") << false;
    QTest::newRow("C1 control") << QStringLiteral("a\u0085.txt") << false;
    QTest::newRow("line separator") << QStringLiteral("a\u2028.txt") << false;
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029.txt") << false;
    // Letters from right-to-left scripts and accented letters are not marks, so these names pass.
    QTest::newRow("right-to-left letters are fine") << QStringLiteral("\u05D0\u05D1.txt") << true;
    QTest::newRow("accented letters are fine") << QStringLiteral("Z\u00FCrich \u20AC.csv") << true;
    // A fetched file is written beside its name with 7 more bytes, and a
    // name in the inbox holds at most 255 bytes.
    QTest::newRow("248 bytes") << QString(244, QLatin1Char('n')) + QStringLiteral(".csv") << true;
    // The limit is counted in UTF-8 bytes: 244 letters plus ".csv" make 248 bytes and pass, while
    // 245 plus ".csv" make 249 and are refused, as is the 300-character name.
    QTest::newRow("249 bytes") << QString(245, QLatin1Char('n')) + QStringLiteral(".csv") << false;
    QTest::newRow("300 characters") << QString(296, QLatin1Char('n')) + QStringLiteral(".csv") << false;
    // U+00FC takes two bytes in UTF-8, so 124 of them make 248 bytes and pass, while 125 make 250
    // and are refused, even though 125 characters would be far below the limit.
    QTest::newRow("124 two-byte letters") << QString(124, QChar(0xFC)) << true;
    QTest::newRow("125 two-byte letters") << QString(125, QChar(0xFC)) << false;
}

// An accepted name must come back exactly as the server gave it, with nothing trimmed or replaced.
void TestExchangeRules::inboxName()
{
    QFETCH(QString, serverName);
    QFETCH(bool, accepted);
    const auto name = ExchangeRules::inboxName(serverName);
    QCOMPARE(name.has_value(), accepted);
    if (accepted)
        QCOMPARE(*name, serverName);
}

// listingNames splits the raw bytes of a folder listing into names, keeping each name as bytes;
// Names shortens the column type in the rows.
void TestExchangeRules::listingNames_data()
{
    using Names = QList<QByteArray>;
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<Names>("names");
    // CR LF ends each name and is not part of it.
    QTest::newRow("CR LF") << QByteArray("a.txt\r\nb c.txt\r\n") << Names{"a.txt", "b c.txt"};
    // In a listing with no CR at all, a lone LF separates names, and the last name needs no line
    // end.
    QTest::newRow("LF, no final line end") << QByteArray("one\ntwo") << Names{"one", "two"};
    // Empty lines are dropped, so "\r\nx\r\n\r\n" gives one name.
    QTest::newRow("blank lines left out") << QByteArray("\r\nx\r\n\r\n") << Names{"x"};
    // An empty listing gives no names at all, not one empty name.
    QTest::newRow("empty folder") << QByteArray() << Names{};
    QTest::newRow("UTF-8 names") << QByteArray("K\xc3\xb6ln.txt\r\n") << Names{"K\xc3\xb6ln.txt"};
    // The server's bytes as they are, UTF-8 or not.
    QTest::newRow("not UTF-8") << QByteArray("Z\xfcrich.csv\r\n") << Names{"Z\xfcrich.csv"};
    // The server ends each name with CR LF: a line feed alone is part of a
    // name, which then is one name (refused later), never two.
    QTest::newRow("line feed inside a name")
        << QByteArray("two\nlines.txt\r\na.txt\r\n") << Names{"two\nlines.txt", "a.txt"};
    // The listing splits at CR LF into "x\n" and "y", so the LF before the CR stays at the end of
    // the first name.
    QTest::newRow("line feed at a name's end") << QByteArray("x\n\r\ny\r\n") << Names{"x\n", "y"};
}

void TestExchangeRules::listingNames()
{
    QFETCH(QByteArray, listing);
    QFETCH(QList<QByteArray>, names);
    QCOMPARE(ExchangeRules::listingNames(listing), names);
}

// For each name as raw server bytes, shownName gives the list text, and inboxFileName gives the
// name to store, the refusal and whether the bytes were UTF-8. The refusal column is an int
// because the enum is compared through int().
void TestExchangeRules::serverNames_data()
{
    QTest::addColumn<QByteArray>("serverName");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("inboxName");
    QTest::addColumn<int>("refusal");
    using R = ExchangeRules::NameRefusal;
    // Plain ASCII is shown and stored as it is, with no refusal.
    QTest::newRow("plain") << QByteArray("NEWACCTS.DAT") << "NEWACCTS.DAT"
                           << "NEWACCTS.DAT" << int(R::None);
    // Valid UTF-8 is decoded and carries no marker in the list.
    QTest::newRow("UTF-8") << QByteArray("Z\xc3\xbcrich.csv") << QStringLiteral("Z\u00fcrich.csv")
                           << QStringLiteral("Z\u00fcrich.csv") << int(R::None);
    // Not UTF-8: read as Windows-1252, marked in the list, stored under its reading.
    QTest::newRow("Windows-1252") << QByteArray("Z\xfcrich \x80.csv")
                                  << QStringLiteral("Z\u00fcrich \u20ac.csv (not UTF-8)")
                                  << QStringLiteral("Z\u00fcrich \u20ac.csv") << int(R::None);
    // 0xC3 opens a two-byte UTF-8 sequence, but 'l' cannot continue it, so the whole name is read
    // as Windows-1252, where 0xC3 is U+00C3, and the list adds the marker.
    QTest::newRow("broken UTF-8 sequence")
        << QByteArray("K\xc3ln.txt") << QStringLiteral("K\u00c3ln.txt (not UTF-8)")
        << QStringLiteral("K\u00c3ln.txt") << int(R::None);
    // ED A0 80 has the form of a UTF-8 encoding of the surrogate U+D800, which the decoder
    // refuses. Byte by byte in Windows-1252 it reads as U+00ED, U+00A0 and U+20AC.
    QTest::newRow("UTF-8 of a surrogate is not UTF-8")
        << QByteArray("a\xed\xa0\x80.txt") << QStringLiteral("a\u00ed\u00a0\u20ac.txt (not UTF-8)")
        << QStringLiteral("a\u00ed\u00a0\u20ac.txt") << int(R::None);
    // A byte the code page leaves undefined reads as a control character.
    QTest::newRow("undefined Windows-1252 byte") << QByteArray("a\x81.txt") << "a<U+0081>.txt (not UTF-8)"
                                                 << QStringLiteral("a\u0081.txt") << int(R::Invisible);
    // The slash survives the Windows-1252 reading, so the decoded name is refused as NotPlain, yet
    // the list still shows it with the marker.
    QTest::newRow("Windows-1252 with a slash")
        << QByteArray("\xfc/x") << QStringLiteral("\u00fc/x (not UTF-8)") << QStringLiteral("\u00fc/x")
        << int(R::NotPlain);
    // A refused character is shown as <U+hex> with at least four upper-case digits, while the
    // inbox name keeps the real character. Valid UTF-8 gets no marker even when it is refused.
    QTest::newRow("line feed") << QByteArray("two\nlines.txt") << "two<U+000A>lines.txt"
                               << "two\nlines.txt" << int(R::Invisible);
    // The override is written as its three UTF-8 bytes, decoded, and then refused as invisible.
    QTest::newRow("right-to-left override")
        << QByteArray("invoice\xe2\x80\xaetxt.exe") << "invoice<U+202E>txt.exe"
        << QStringLiteral("invoice\u202etxt.exe") << int(R::Invisible);
    // Decoding keeps the byte-order mark at the start as part of the name, so the name is refused
    // rather than quietly stripped.
    QTest::newRow("byte-order mark at the start")
        << QByteArray("\xef\xbb\xbf"
                      "a.txt")
        << "<U+FEFF>a.txt" << QStringLiteral("\ufeffa.txt") << int(R::Invisible);
    // The four-byte UTF-8 becomes a surrogate pair in the QString and is still accepted, so the
    // halves of a valid pair are not taken as marks.
    QTest::newRow("a character outside the first plane")
        << QByteArray("\xf0\x9f\x93\x84.txt") << QStringLiteral("\U0001F4C4.txt")
        << QStringLiteral("\U0001F4C4.txt") << int(R::None);
    // A tag character above U+FFFF is refused, and its shown form uses five hex digits: <U+E0001>.
    QTest::newRow("tag character outside the first plane")
        << QByteArray("a\xf3\xa0\x80\x81.txt") << "a<U+E0001>.txt" << QStringLiteral("a\U000E0001.txt")
        << int(R::Invisible);
    // 249 ASCII bytes are one more than 248, so the name is refused as TooLong, yet it is still
    // returned in full and shown without change.
    QTest::newRow("too long") << QByteArray(249, 'n') << QString(249, QLatin1Char('n'))
                              << QString(249, QLatin1Char('n')) << int(R::TooLong);
    // 124 bytes on the server, 248 in the inbox.
    QTest::newRow("Windows-1252 that grows in UTF-8")
        << QByteArray(124, '\xfc') << QString(124, QChar(0xfc)) + QStringLiteral(" (not UTF-8)")
        << QString(124, QChar(0xfc)) << int(R::None);
    // 125 server bytes decode to 125 times U+00FC, which takes 250 bytes in UTF-8 and so is
    // TooLong, while 124 such bytes make 248 and pass. The limit applies to the stored UTF-8, not
    // to the server's byte count.
    QTest::newRow("Windows-1252 that grows too long in UTF-8")
        << QByteArray(125, '\xfc') << QString(125, QChar(0xfc)) + QStringLiteral(" (not UTF-8)")
        << QString(125, QChar(0xfc)) << int(R::TooLong);
}

// Checks both views of one server name together; the utf8 flag must be true exactly when the shown
// text lacks the " (not UTF-8)" suffix.
void TestExchangeRules::serverNames()
{
    QFETCH(QByteArray, serverName);
    QFETCH(QString, shown);
    QFETCH(QString, inboxName);
    QFETCH(int, refusal);
    QCOMPARE(ExchangeRules::shownName(serverName), shown);
    const ExchangeRules::InboxName local = ExchangeRules::inboxFileName(serverName);
    QCOMPARE(local.name, inboxName);
    QCOMPARE(int(local.refusal), refusal);
    QCOMPARE(local.utf8, !shown.endsWith(QLatin1String(" (not UTF-8)")));
}

// plainAllowed is true only when the host matches a whole entry in a list separated by commas
// and/or blanks, ignoring letter case; an empty list allows no host.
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
    // An entry that is only part of the host, or a longer name that ends with it, does not match.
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

// URLs are built for a fixed address. The folder URL always ends in '/', and the empty folder
// gives the root of the login folder.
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
    // A folder's leading '/' is encoded as %2F after the root slash, so the path is read from the
    // server's root rather than from the login folder, while inner slashes stay separators.
    QTest::newRow("absolute folder") << "/srv/ftp"
                                     << "x" << QByteArray("ftp://10.1.2.3:2121/%2Fsrv/ftp/")
                                     << QByteArray("ftp://10.1.2.3:2121/%2Fsrv/ftp/x");
    // Characters a URL would read as structure are percent-encoded in folder and name: blank %20,
    // '#' %23, '?' %3F, ';' %3B.
    QTest::newRow("blanks and reserved characters are encoded")
        << "Acct Files"
        << "a b#?;.txt" << QByteArray("ftp://10.1.2.3:2121/Acct%20Files/")
        << QByteArray("ftp://10.1.2.3:2121/Acct%20Files/a%20b%23%3F%3B.txt");
    // In a name, '/' becomes %2F, so "../x" stays a single file name in the login folder.
    QTest::newRow("a slash in a name cannot reach another folder")
        << ""
        << "../x" << QByteArray("ftp://10.1.2.3:2121/") << QByteArray("ftp://10.1.2.3:2121/..%2Fx");
    // A QString name is encoded as UTF-8 first, so U+00FC becomes C3 BC and then %C3%BC.
    QTest::newRow("a name in UTF-8") << "" << QStringLiteral("Z\u00fcrich.csv")
                                     << QByteArray("ftp://10.1.2.3:2121/")
                                     << QByteArray("ftp://10.1.2.3:2121/Z%C3%BCrich.csv");
}

// fileUrl is called once with a QString name and once with its UTF-8 bytes, and both must give the
// same URL.
void TestExchangeRules::urls()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QByteArray, folderUrl);
    QFETCH(QByteArray, fileUrl);
    const ServerAddress address{QStringLiteral("10.1.2.3"), 2121};
    QCOMPARE(ExchangeRules::folderUrl(address, folder), folderUrl);
    QCOMPARE(ExchangeRules::fileUrl(address, folder, name), fileUrl);
    QCOMPARE(ExchangeRules::fileUrl(address, folder, name.toUtf8()), fileUrl);
}

// For raw server names each byte is percent-encoded as it is, so 0xFC gives %FC and not the UTF-8
// form of U+00FC.
void TestExchangeRules::rawNameUrls_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("fileUrl");
    // The server's bytes, percent-encoded as they are: never re-encoded from the shown text.
    QTest::newRow("Windows-1252") << QByteArray("Z\xfcrich \x80.csv")
                                  << QByteArray("ftp://h:21/Z%FCrich%20%80.csv");
    QTest::newRow("line feed") << QByteArray("a\nb") << QByteArray("ftp://h:21/a%0Ab");
    // CR LF is encoded as %0D%0A, so the name stays one name inside the URL.
    QTest::newRow("carriage return and line feed, which would end the command")
        << QByteArray("a\r\nDELE b") << QByteArray("ftp://h:21/a%0D%0ADELE%20b");
    // '%' itself becomes %25, so it cannot be read as the start of an escape.
    QTest::newRow("percent") << QByteArray("100%.txt") << QByteArray("ftp://h:21/100%25.txt");
}

// An empty QString folder puts the name directly after the root slash.
void TestExchangeRules::rawNameUrls()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, fileUrl);
    QCOMPARE(ExchangeRules::fileUrl(ServerAddress{QStringLiteral("h"), 21}, QString(), name), fileUrl);
}

// Runs with a QCoreApplication and no GUI, since these checks need no widgets.
QTEST_GUILESS_MAIN(TestExchangeRules)
#include "tst_exchangerules.moc"
