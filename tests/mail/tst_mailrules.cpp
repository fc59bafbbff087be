// The invoice e-mail's recipient, the refusal of values that are not one
// plain address, and the mailto: address handed to the mail program.
#include "mail/MailRules.h"

#include <QTest>

using namespace torvale;

// Table tests for MailRules: picking the recipient, refusing values that are not one plain
// address, and building the mailto: URL with the invoice subject.
class TestMailRules : public QObject
{
    Q_OBJECT

private slots:
    void recipient_data();
    void recipient();
    void recipientProblem_data();
    void recipientProblem();
    void mailtoUrl_data();
    void mailtoUrl();
};

void TestMailRules::recipient_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("recipient");
    QTest::newRow("the account's address") << "ap@bravo.example"
                                           << "desk@agency.example"
                                           << "ap@bravo.example";
    // The account's address is trimmed, tabs included.
    QTest::newRow("surrounding blanks removed") << "  ap@bravo.example \t"
                                                << "desk@agency.example"
                                                << "ap@bravo.example";
    QTest::newRow("empty: the default recipient") << ""
                                                  << "desk@agency.example"
                                                  << "desk@agency.example";
    // The fallback is trimmed as well when the account's address is blank.
    QTest::newRow("blanks only: the default recipient") << "   "
                                                        << " desk@agency.example "
                                                        << "desk@agency.example";
    // With both empty the recipient is empty, which leaves the mail program's recipient field
    // blank.
    QTest::newRow("neither") << ""
                             << ""
                             << "";
}

void TestMailRules::recipient()
{
    QFETCH(QString, email);
    QFETCH(QString, fallback);
    QFETCH(QString, recipient);
    QCOMPARE(MailRules::recipient(email, fallback), recipient);
}

void TestMailRules::recipientProblem_data()
{
    QTest::addColumn<QString>("address");
    // True when recipientProblem returns a problem, that is, when the value is refused.
    QTest::addColumn<bool>("refused");
    QTest::newRow("plain address") << "ap@bravo.example" << false;
    QTest::newRow("plus and dots") << "a.p+inv@bravo.example" << false;
    // An empty value is not refused; it stands for "no recipient".
    QTest::newRow("empty") << "" << false;
    // Characters such as ?, &, comma, semicolon, CR, LF and tab, or a second @, could carry extra
    // headers or recipients into the mailto: URL, so each is refused.
    QTest::newRow("added header") << "ap@bravo.example?bcc=x@evil.example" << true;
    QTest::newRow("second field") << "ap@bravo.example&cc=x@evil.example" << true;
    QTest::newRow("comma list") << "ap@bravo.example,x@evil.example" << true;
    QTest::newRow("semicolon list") << "ap@bravo.example;x@evil.example" << true;
    QTest::newRow("line feed") << "ap@bravo.example\nBcc: x@evil.example" << true;
    QTest::newRow("carriage return") << "ap@bravo.example\rx" << true;
    QTest::newRow("two at signs") << "ap@x@evil.example" << true;
    QTest::newRow("tab inside") << "ap@bravo\t.example" << true;
}

void TestMailRules::recipientProblem()
{
    QFETCH(QString, address);
    QFETCH(bool, refused);
    QCOMPARE(MailRules::recipientProblem(address).has_value(), refused);
}

void TestMailRules::mailtoUrl_data()
{
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QByteArray>("url");
    // The subject is joined as a query; the blank in "Invoice 10" becomes %20.
    QTest::newRow("plain") << "ap@bravo.example"
                           << "10" << QByteArray("mailto:ap@bravo.example?subject=Invoice%2010");
    QTest::newRow("no recipient") << ""
                                  << "20" << QByteArray("mailto:?subject=Invoice%2020");
    // The blank becomes %20 and % becomes %25, so the "%41" typed in the address does not turn
    // into "A".
    QTest::newRow("blank and percent inside are encoded")
        << "a p%41@bravo.example"
        << "30" << QByteArray("mailto:a%20p%2541@bravo.example?subject=Invoice%2030");
    // Non-ASCII letters are percent-encoded from their UTF-8 bytes, in the local part and in the
    // domain alike.
    QTest::newRow("non-ASCII as UTF-8")
        << QStringLiteral("j\u00fcrgen@k\u00f6ln.example") << "7"
        << QByteArray("mailto:j%C3%BCrgen@k%C3%B6ln.example?subject=Invoice%207");
}

void TestMailRules::mailtoUrl()
{
    QFETCH(QString, recipient);
    QFETCH(QString, account);
    QFETCH(QByteArray, url);
    const QUrl made = MailRules::mailtoUrl(recipient, MailRules::invoiceSubject(account));
    QVERIFY(made.isValid());
    // Compared as encoded bytes, so the exact percent-encoding is checked, not only the decoded
    // text.
    QCOMPARE(made.toEncoded(), url);
    QCOMPARE(made.scheme(), QStringLiteral("mailto"));
}

QTEST_GUILESS_MAIN(TestMailRules)
#include "tst_mailrules.moc"
