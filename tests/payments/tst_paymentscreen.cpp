// The payment screen driven through its controls with the scripted desktop
// services, on both databases: searches and their messages, the paid check,
// tagging and the sub total, posting with the ticker and the grand total,
// duplicates (also from a second workstation), the item-number fast path,
// pages, and the account screen's command that opens it.
#include "PaymentFixture.h"
#include "support/StrayWindows.h"

#include "accounts/AccountScreenMenus.h"
#include "core/db/RecordSet.h"
#include "core/values/DateEntry.h"
#include "payments/PaymentCommands.h"
#include "payments/PaymentScreen.h"
#include "payments/PaymentStore.h"
#include "ui/FlexGrid.h"
#include "ui/HelpGuide.h"

#include <QAccessible>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace torvale;
using Kind = FakeDesktopServices::Kind;

namespace {

// Expected page listings come from the payments folder under TORVALE_TEST_DATA; an unreadable file
// yields a text naming it, so the comparison fails visibly.
QByteArray golden(const QString &name)
{
    QFile file(qEnvironmentVariable("TORVALE_TEST_DATA") + QStringLiteral("/payments/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("missing golden file ") + name.toUtf8();
    return file.readAll();
}

// One workstation: the database with the invoice lines, and the payment
// screen loaded, shown and activated on it.
struct Station
{
    // The first workstation fills the invoice table only when its database is usable.
    explicit Station(const QString &backend) : f(backend)
    {
        if (f.isValid())
            fillInvoices(*f.open());
    }
    // A second workstation on the first one's database.
    explicit Station(Station &other)
        : f(QStringLiteral("sqlite"), false), sharedFrom(&other),
          ownContext(std::make_unique<AppContext>(f.services, f.clock, f.folder(),
                                                  other.f.context().connectionString()))
    {
    }
    // The screen is closed before it is destroyed, so no window stays visible for the cleanup
    // check.
    ~Station()
    {
        if (w)
            w->close();
        w.reset();
    }

    // The second workstation works through its own context on the first one's connection string;
    // the first workstation uses the fixture's context.
    AppContext &context() { return ownContext ? *ownContext : f.context(); }
    FakeDesktopServices &services() { return f.services; }

    bool load()
    {
        w = std::make_unique<PaymentScreen>(context());
        // Instead of ending the program, the screen's end hook only counts, so a test can see that
        // the program would have ended and still carry on.
        w->setProgramEnd([this] { ++programEnds; });
        if (!w->load())
            return false;
        w->show();
        QApplication::setActiveWindow(w.get()); // runs the activation sequence
        // Loading counts as done only when the activation sequence leaves the screen as the active
        // window.
        return w->isActiveWindow();
    }

    template <typename T> T *child(const char *name) const
    {
        return w->findChild<T *>(QString::fromLatin1(name));
    }
    FlexGrid *grid() const { return child<FlexGrid>("MSFlexGrid1"); }
    QLineEdit *box(const char *name) const { return child<QLineEdit>(name); }
    // Names such as lblPage and lblRecord are read as labels; any other name is read as the line
    // edit of that name.
    QString text(const char *name) const
    {
        if (auto *l = child<QLabel>(name))
            return l->text();
        return box(name)->text();
    }
    void press(const char *button) { child<QPushButton>(button)->click(); }
    void search(const char *boxName, const QString &text, const char *button)
    {
        box(boxName)->setText(text);
        press(button);
    }
    // Row and column are model positions, which start under the header: clickCell(0, 8) clicks the
    // first listed line, whose text sits in textMatrix row 1.
    void clickCell(int row, int column)
    {
        FlexGrid *g = grid();
        // The click lands on the centre of the cell on the viewport, as a mouse click would.
        const QRect r = g->visualRect(g->model()->index(row, column));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }
    QString cell(int row, int column) const { return grid()->textMatrix(row, column); }
    bool buttonsEnabled() const
    {
        // These are the four buttons a search or a posting works with; any one of them still
        // disabled makes this false.
        for (const char *b : {"CmdFindAccount", "CmdFindInvoice", "CmdFindAirBill", "CmdPayAll"})
            if (!child<QPushButton>(b)->isEnabled())
                return false;
        return true;
    }
    QStringList batch() const
    {
        // The batch is read on the screen's own connection and sorted by air bill, so the order
        // does not depend on the order of posting.
        const QueryResult r =
            w->connection()->query(QStringLiteral("SELECT airbill, page FROM apaytarvin ORDER BY airbill"));
        QStringList out;
        for (const QVariantList &row : r.rows)
            out << row.at(0).toString() + QLatin1Char('@') + row.at(1).toString();
        return out;
    }
    void page(const char *name)
    {
        // Every action in the page menu with that object name is triggered; an unknown name
        // triggers nothing.
        for (QAction *a : w->pageMenu()->actions())
            if (a->objectName() == QLatin1String(name))
                a->trigger();
    }

    AccountFixture f;
    Station *sharedFrom = nullptr;
    // Set only for the second workstation.
    std::unique_ptr<AppContext> ownContext;
    std::unique_ptr<PaymentScreen> w;
    // Counts the calls of the program end hook.
    int programEnds = 0;
};

} // namespace

class TestMakePayment : public QObject
{
    Q_OBJECT

private slots:
    // Every test in this class runs once per backend row.
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    // Amounts are checked in en_US form, with comma group separators.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup()
    {
        const QStringList open = visibleTopLevelWindows();
        // Any top-level window left visible fails the test, and the failure names those windows.
        QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
    }

    void loadAndActivation_data();
    void loadAndActivation();
    void searches_data();
    void searches();
    void taggingAndSubTotal();
    void clickOnEmptiedRowDoesNothing();
    void postTwoLines();
    void payWithNothingTagged();
    void paidWarningKeptByFastPathLiftedByClick();
    void duplicateEntry();
    void fastPath();
    void scannerPostsOnce();
    void fastPathWithTwoLines();
    void scanKeepsItsLinesBehindTheMessage_data();
    void scanKeepsItsLinesBehindTheMessage();
    void twoWorkstations();
    void lineTheBatchCannotHold_data();
    void lineTheBatchCannotHold();
    void pageOnReturn_data();
    void pageOnReturn();
    void newPage_data();
    void newPage();
    void viewPage_data();
    void viewPage();
    void deletePage_data();
    void deletePage();
    void failureEndsTheProgram();
    void openedFromTheAccountScreen();
    void checkRecordShowsAtOnce();
    void enterInTheAccountBoxSearches();
    void accessibleNamesAndStatusBar();
};

void TestMakePayment::loadAndActivation_data()
{
    QTest::addColumn<QByteArray>("dataPath");
    QTest::addColumn<QStringList>("before"); // serial@page already in the batch
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("total");
    // Without a data path file the caption is the default, the page starts at 0 and the total box
    // stays empty.
    QTest::newRow("no data path, empty batch")
        << QByteArray() << QStringList() << "Halvard Airlines Payment Screen"
        << "0"
        << "";
    // The first line of the data path file goes into the caption; a batch that reaches page 2
    // starts the screen on page 3, and its total is 10 + 123456 = 123466 cents, "1,234.66".
    QTest::newRow("data path, batch up to page 2")
        << QByteArray("C:\\HVDATA\r\nsecond line\r\n") << QStringList{"11111111@0", "33333333@2"}
        << "Payment Screen - C:\\HVDATA"
        << "3"
        << "1,234.66";
    // An empty file counts as no data path; one line on page 0 starts the screen on page 1 with
    // 25000 cents, "250.00".
    QTest::newRow("empty data path file")
        << QByteArray("") << QStringList{"44444444@0"} << "Halvard Airlines Payment Screen"
        << "1"
        << "250.00";
}

void TestMakePayment::loadAndActivation()
{
    TORVALE_BACKEND();
    QFETCH(QByteArray, dataPath);
    QFETCH(QStringList, before);
    QFETCH(QString, caption);
    QFETCH(QString, page);
    QFETCH(QString, total);
    Station s(backend);
    QVERIFY(s.f.isValid());
    // A null array writes no file, while an empty one writes an empty file.
    if (!dataPath.isNull())
        s.f.writeFile(QStringLiteral("HVDATA.INI"), dataPath);
    {
        // The block ends this connection handle's life before the screen loads.
        auto c = s.f.open();
        const QVector<QStringList> lines =
            PaymentStore::findInvoiceLines(*c, PaymentStore::SearchBy::Account, 10);
        for (const QString &b : before) {
            const QStringList parts = b.split(QLatin1Char('@'));
            PaymentStore::WorkRow row;
            row.airBill = parts.at(0);
            row.page = parts.at(1).toInt();
            // Each serial gets its own amount: 10 cents, 123456 cents, or 25000 cents for any
            // other serial.
            row.payment = parts.at(0) == QLatin1String("11111111")   ? Money::fromCents(10)
                          : parts.at(0) == QLatin1String("33333333") ? Money::fromCents(123456)
                                                                     : Money::fromCents(25000);
            PaymentStore::postPayment(*c, row);
        }
    }
    QVERIFY(s.load());
    // The caption, page and total checked here are all set during load and activation.
    QCOMPARE(s.w->windowTitle(), caption);
    // Its name is the gallery's and the accessibility tree's; F1 opens the
    // bookkeeper's page of the guide.
    QCOMPARE(s.w->objectName(), QStringLiteral("FrmMakePayment"));
    QCOMPARE(HelpGuide::pageForWindow(s.w->objectName()), QStringLiteral("bookkeeper.md"));
    QCOMPARE(s.w->panelText(2), QStringLiteral("Ready."));
    QCOMPARE(s.text("lblPage"), page);
    QCOMPARE(s.text("txtTotal"), total);
    QCOMPARE(s.box("txtTotal")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // Activation puts the focus in the account box.
    QCOMPARE(QApplication::focusWidget() == s.box("txtAccount"), true);
    // The paid-items grid: the work table's twelve columns in table order.
    auto *paid = s.child<QTableView>("dbGrid1");
    QCOMPARE(paid->model()->columnCount(), 12);
    QStringList titles;
    for (int c = 0; c < 12; ++c)
        titles << paid->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"Account", "Invoice", "Airline", "Origin", "Destination", "AirBill",
                                  "Payment", "Company", "Page", "Adjustment", "Y", "Item"}));
    // The paid-items grid lists exactly the lines posted before loading.
    QCOMPARE(paid->model()->rowCount(), before.size());
    // The four batch commands are there for their own wiring, disabled.
    QCOMPARE(s.w->toolsMenu()->title(), QStringLiteral("&Tools"));
    QStringList tools;
    for (auto item : {PaymentScreen::ToolsItem::PrintReport, PaymentScreen::ToolsItem::AuditInvoices,
                      PaymentScreen::ToolsItem::CheckRecord, PaymentScreen::ToolsItem::NewBatch}) {
        // Each of the four Tools commands is present but disabled.
        QVERIFY(!s.w->toolsAction(item)->isEnabled());
        tools << s.w->toolsAction(item)->text();
    }
    QCOMPARE(tools, (QStringList{"&Print Report", "&Audit Invoices", "&Check Record", "&New Batch"}));
    // Loading and activating raise no message.
    QCOMPARE(s.services().messages(), QStringList());
}

void TestMakePayment::searches_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<QString>("panel1");
    QTest::addColumn<QString>("panel2");
    const QStringList none;
    const QStringList account10{"11111111", "22222222", "33333333"};
    // The first panel counts the lines found, and the second names the kind of search.
    QTest::newRow("account of three lines") << "txtAccount"
                                            << "10" << none << account10 << " 3 records "
                                            << "ACCOUNT";
    QTest::newRow("account of one line") << "txtAccount"
                                         << "20" << none << QStringList{"44444444"} << "1 record "
                                         << "ACCOUNT";
    // Account 40 has no lines: "Not Found" is shown, nothing is listed, and the second panel still
    // reads "Searching... ACCOUNT".
    QTest::newRow("account without lines") << "txtAccount"
                                           << "40" << QStringList{"Not Found"} << none << ""
                                           << "Searching... ACCOUNT";
    // An empty or non-numeric account is refused before any search, so the panel keeps "Ready.";
    // "10 or 1=1" is refused as text that is not a whole number.
    QTest::newRow("empty account box") << "txtAccount"
                                       << "" << QStringList{"Enter Account Number for search!"} << none << ""
                                       << "Ready.";
    QTest::newRow("account not a number")
        << "txtAccount"
        << "10 or 1=1" << QStringList{"The account number must be a whole number."} << none << ""
        << "Ready.";
    // "00123" finds the lines of that invoice, four in all.
    QTest::newRow("invoice with leading zeros")
        << "txtInvoice"
        << "00123" << none << QStringList{"11111111", "22222222", "33333333", "44444444"} << " 4 records "
        << "INVOICE";
    QTest::newRow("invoice without zeros") << "txtInvoice"
                                           << "901" << none << QStringList{"55555555"} << "1 record "
                                           << "INVOICE";
    // An empty invoice box and a box of letters both ask for an invoice number and leave the panel
    // at "Searching...".
    QTest::newRow("empty invoice box") << "txtInvoice"
                                       << "" << QStringList{"Choose an Invoice Number"} << none << ""
                                       << "Searching...";
    QTest::newRow("invoice of letters") << "txtInvoice"
                                        << "abc" << QStringList{"Choose an Invoice Number"} << none << ""
                                        << "Searching...";
    QTest::newRow("item") << "txtAirBill"
                          << "44444444" << none << QStringList{"44444444"} << "1 record "
                          << "Item";
    // One air bill billed on two lines lists both lines.
    QTest::newRow("item billed twice")
        << "txtAirBill"
        << "55555555" << none << QStringList{"55555555", "55555555"} << " 2 records "
        << "Item";
    QTest::newRow("empty item box") << "txtAirBill"
                                    << "" << QStringList{"Enter Item Number!"} << none << ""
                                    << "Ready.";
    QTest::newRow("item not a number")
        << "txtAirBill"
        << "4444-444" << QStringList{"The item number must be a whole number."} << none << ""
        << "Ready.";
}

void TestMakePayment::searches()
{
    TORVALE_BACKEND();
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, serials);
    QFETCH(QString, panel1);
    QFETCH(QString, panel2);
    Station s(backend);
    QVERIFY(s.load());
    // Each box has its own find button.
    const char *button = box == QLatin1String("txtAccount")   ? "CmdFindAccount"
                         : box == QLatin1String("txtInvoice") ? "CmdFindInvoice"
                                                              : "CmdFindAirBill";
    s.search(qPrintable(box), text, button);
    QCOMPARE(s.services().messages(), messages);
    QStringList found;
    // Column 6 holds each line's item serial.
    for (int r = 1; r < s.grid()->rows(); ++r)
        found << s.cell(r, 6);
    QCOMPARE(found, serials);
    QCOMPARE(s.w->panelText(1), panel1);
    QCOMPARE(s.w->panelText(2), panel2);
    // The buttons are enabled again after every search, refused ones included.
    QVERIFY(s.buttonsEnabled());
    // The paid check flags the line paid before with its process date, and no other.
    for (int r = 1; r < s.grid()->rows(); ++r)
        QCOMPARE(s.cell(r, 9), s.cell(r, 6) == QLatin1String("22222222")
                                   ? DateEntry::formatDate(paidProcessDate())
                                   : QString());
    // The two boxed messages carry their titles and the information icon.
    for (const auto &call : s.services().calls()) {
        // Only boxed messages carry a title and an icon.
        if (call.kind != Kind::Message)
            continue;
        if (call.text.startsWith(QLatin1String("Enter Account")))
            QCOMPARE(call.title, QStringLiteral("Search Account"));
        if (call.text.startsWith(QLatin1String("Enter Item")))
            QCOMPARE(call.title, QStringLiteral("Search Item"));
        // A titled message has the information icon, and an untitled one has none.
        QCOMPARE(call.icon, call.title.isEmpty() ? MessageIcon::None : MessageIcon::Information);
    }
}

void TestMakePayment::taggingAndSubTotal()
{
    TORVALE_BACKEND();
    Station s(backend);
    QVERIFY(s.load());
    s.search("txtAccount", QStringLiteral("10"), "CmdFindAccount");
    // Column 8 is the tag: clicking it on the first line tags that line with "Y".
    s.clickCell(0, 8);
    QCOMPARE(s.cell(1, 8), QStringLiteral("Y"));
    // Amounts on screen show two decimals, right-aligned, as Grand Total does.
    QCOMPARE(s.text("txtSubTotal"), QStringLiteral("0.10"));
    QCOMPARE(s.box("txtSubTotal")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // Tagging copies the line's item, invoice and account into the three boxes.
    QCOMPARE(s.text("txtAirBill"), QStringLiteral("11111111"));
    QCOMPARE(s.text("txtInvoice"), QStringLiteral("00123"));
    QCOMPARE(s.text("txtAccount"), QStringLiteral("10"));
    // Tagging the line paid before lifts its warning.
    QVERIFY(!s.cell(2, 9).isEmpty());
    s.clickCell(1, 8);
    QCOMPARE(s.cell(2, 8), QStringLiteral("Y"));
    QCOMPARE(s.cell(2, 9), QString());
    // 10 + 20 cents give "0.30".
    QCOMPARE(s.text("txtSubTotal"), QStringLiteral("0.30"));
    // A click elsewhere in the row selects without tagging.
    s.clickCell(2, 0);
    QCOMPARE(s.cell(3, 8), QString());
    QCOMPARE(s.text("txtAirBill"), QStringLiteral("33333333"));
    QCOMPARE(s.text("txtSubTotal"), QStringLiteral("0.30"));
    // Untagging.
    s.clickCell(0, 8);
    // Untagging writes a blank rather than an empty cell, and takes 10 cents off: 30 - 10 = 20.
    QCOMPARE(s.cell(1, 8), QStringLiteral(" "));
    QCOMPARE(s.text("txtSubTotal"), QStringLiteral("0.20"));
    QCOMPARE(s.services().messages(), QStringList());
}

void TestMakePayment::clickOnEmptiedRowDoesNothing()
{
    TORVALE_BACKEND();
    Station s(backend);
    QVERIFY(s.load());
    s.search("txtAccount", QStringLiteral("10"), "CmdFindAccount");
    // Putting the focus in the item box empties the cells of the listed lines but keeps the three
    // rows.
    s.box("txtAirBill")->setFocus();
    QApplication::processEvents();
    QCOMPARE(s.grid()->rows(), 4);
    QCOMPARE(s.cell(1, 6), QString());
    // A marker in the account box shows whether the click below copies anything into it.
    s.box("txtAccount")->setText(QStringLiteral("keep"));
    s.clickCell(0, 8);
    // The emptied row takes no tag, and the account box keeps "keep".
    QCOMPARE(s.cell(1, 8), QString());
    QCOMPARE(s.text("txtAccount"), QStringLiteral("keep"));
}

void TestMakePayment::postTwoLines()
{
    TORVALE_BACKEND();
    Station s(backend);
    QVERIFY(s.load());
    s.search("txtAccount", QStringLiteral("10"), "CmdFindAccount");
    s.clickCell(0, 8);
    s.clickCell(2, 8);
    s.press("CmdPayAll");
    QCOMPARE(s.services().messages(), QStringList());
    QCOMPARE(s.batch(), (QStringList{"11111111@0", "33333333@0"}));
    // The record label lists each posted amount on its own line without group separators, while
    // the ticker total shows 10 + 123456 = 123466 cents with a dollar sign and separators.
    QCOMPARE(s.text("lblRecord"), QStringLiteral("0.10\n1234.56"));
    QCOMPARE(s.text("lblTickerTotal"), QStringLiteral("$1,234.66"));
    QCOMPARE(s.w->tickerTotal(), Money::fromCents(123466));
    QCOMPARE(s.text("txtTotal"), QStringLiteral("1,234.66"));
    // After posting, the three rows stay but their first ten columns are blanked, and all three
    // search boxes are emptied.
    QCOMPARE(s.grid()->rows(), 4);
    for (int r = 1; r < 4; ++r)
        for (int c = 0; c < 10; ++c)
            QCOMPARE(s.cell(r, c), QString());
    for (const char *b : {"txtAccount", "txtInvoice", "txtAirBill"})
        QCOMPARE(s.text(b), QString());
    QVERIFY(s.buttonsEnabled());
    // The paid-items grid now shows the two posted lines and is enabled.
    QCOMPARE(s.child<QTableView>("dbGrid1")->model()->rowCount(), 2);
    QVERIFY(s.child<QTableView>("dbGrid1")->isEnabled());
    // After posting, the focus goes to the invoice box.
    QCOMPARE(QApplication::focusWidget() == s.box("txtInvoice"), true);
}

void TestMakePayment::payWithNothingTagged()
{
    TORVALE_BACKEND();
    Station s(backend);
    QVERIFY(s.load());
    // Pressing pay with no lines found, and with lines found but none tagged, gives the same
    // message both times.
    s.press("CmdPayAll"); // nothing found yet
    s.search("txtAccount", QStringLiteral("10"), "CmdFindAccount");
    s.press("CmdPayAll"); // lines, none tagged
    QCOMPARE(s.services().messages(), (QStringList{"Choose an AirBill", "Choose an AirBill"}));
    QVERIFY(s.buttonsEnabled());
    QCOMPARE(s.batch(), QStringList());
    // A refused payment leaves the found lines in the grid.
    QCOMPARE(s.cell(1, 6), QStringLiteral("11111111")); // the lines stay listed
}

void TestMakePayment::paidWarningKeptByFastPathLiftedByClick()
{
    TORVALE_BACKEND();
    Station s(backend);
    QVERIFY(s.load());
    // Eight digits typed by hand reach a line that was paid before, so nothing is posted.
    QTest::keyClicks(s.box("txtAirBill"), QStringLiteral("22222222"));
    // Typed by hand, without Enter: the message comes after a pause in the typing.
    QTRY_COMPARE(s.services().messages(), QStringList{"Was paid before!"});
    QCOMPARE(s.batch(), QStringList());
    QCOMPARE(s.cell(1, 8), QString()); // the tag is taken off again
    s.services().clear();
    s.search("txtAccount", QStringLiteral("10"), "CmdFindAccount");
    // Tagging the same line with a click posts it despite its earlier payment.
    s.clickCell(1, 8);
    s.press("CmdPayAll");
    QCOMPARE(s.services().messages(), QStringList());
    QCOMPARE(s.batch(), QStringList{"22222222@0"});
}

void TestMakePayment::duplicateEntry()
{
    TORVALE_BACKEND();
    Station s(backend);
    QVERIFY(s.load());
    s.search("txtAccount", QStringLiteral("20"), "CmdFindAccount");
    s.clickCell(0, 8);
    s.press("CmdPayAll");
    // The one line of account 20 is now in the batch.
    QCOMPARE(s.batch(), QStringList{"44444444@0"});
    // The same line again: refused; the grid and the boxes are cleared all the same.
    s.search("txtInvoice", QStringLiteral("123"), "CmdFindInvoice");
    // Invoice 123 lists four lines; the first and the fourth are tagged, and the fourth is already
    // posted.
    s.clickCell(0, 8); // 11111111
    s.clickCell(3, 8); // 44444444
    s.press("CmdPayAll");
    // The already-posted line is refused, while 11111111 is posted.
    QCOMPARE(s.services().messages(), QStringList{"Duplicate Entry"});
    QCOMPARE(s.batch(), (QStringList{"11111111@0", "44444444@0"}));
    // The record label now holds both postings made since the ticker was opened, 250.00 and then
    // 0.10, together 25010 cents.
    QCOMPARE(s.text("lblRecord"), QStringLiteral("250.00\n0.10"));
    QCOMPARE(s.text("txtTotal"), QStringLiteral("250.10"));
    // The grid and the boxes are cleared as after a full posting.
    QCOMPARE(s.cell(4, 6), QString());
    QCOMPARE(s.text("txtInvoice"), QString());
    // An air waybill billed twice is posted once.
    s.services().clear();
    // Account 30 lists the same air bill on two lines; tagging both posts it once and reports the
    // second as a duplicate.
    s.search("txtAccount", QStringLiteral("30"), "CmdFindAccount");
    s.clickCell(0, 8);
    s.clickCell(1, 8);
    s.press("CmdPayAll");
    QCOMPARE(s.services().messages(), QStringList{"Duplicate Entry"});
    QCOMPARE(s.batch(), (QStringList{"11111111@0", "44444444@0", "55555555@0"}));
}

void TestMakePayment::fastPath()
{
    TORVALE_BACKEND();
    Station s(backend);
    QVERIFY(s.load());
    // Seven digits do not search: nothing is posted, and the grid holds only its header.
    QTest::keyClicks(s.box("txtAirBill"), QStringLiteral("4444444"));
    QCOMPARE(s.batch(), QStringList());
    QCOMPARE(s.grid()->rows(), 1);
    // The eighth digit finds one unpaid line and posts it at once, without a message.
    QTest::keyClick(s.box("txtAirBill"), Qt::Key_4);
    QCOMPARE(s.services().messages(), QStringList());
    QCOMPARE(s.batch(), QStringList{"44444444@0"});
    // The item box is emptied and keeps the focus for the next number.
    QCOMPARE(s.text("txtAirBill"), QString());
    QCOMPARE(s.text("lblRecord"), QStringLiteral("250.00"));
    QCOMPARE(QApplication::focusWidget() == s.box("txtAirBill"), true);
    // Backspace never searches, even at seven characters.
    QTest::keyClicks(s.box("txtAirBill"), QStringLiteral("33333333"));
    // A second fast-path posting joins the first on page 0.
    QCOMPARE(s.batch(), (QStringList{"33333333@0", "44444444@0"}));
    QTest::keyClicks(s.box("txtAirBill"), QStringLiteral("1111111"));
    // Backspace at seven characters does not search, so nothing more is posted.
    QTest::keyClick(s.box("txtAirBill"), Qt::Key_Backspace);
    QCOMPARE(s.batch().size(), 2);
    QCOMPARE(s.services().messages(), QStringList());
}

void TestMakePayment::scannerPostsOnce()
{
    TORVALE_BACKEND();
    Station s(backend);
    QVERIFY(s.load());
    // The eighth digit already posts the line; the Return that follows must not post it a second
    // time.
    QTest::keyClicks(s.box("txtAirBill"), QStringLiteral("33333333"));
    QTest::keyClick(s.box("txtAirBill"), Qt::Key_Return);
    QCOMPARE(s.batch(), QStringList{"33333333@0"});
    // The record label shows this posting only once.
    QCOMPARE(s.text("lblRecord"), QStringLiteral("1234.56"));
    QCOMPARE(s.services().messages(), QStringList());
    // A short number ended by Enter searches once too.
    QTest::keyClicks(s.box("txtAirBill"), QStringLiteral("12"));
    QTest::keyClick(s.box("txtAirBill"), Qt::Key_Return);
    QCOMPARE(s.services().messages(), QStringList{"Not Found"});
    QCOMPARE(s.batch(), QStringList{"33333333@0"});
}

void TestMakePayment::fastPathWithTwoLines()
{
    TORVALE_BACKEND();
    Station s(backend);
    QVERIFY(s.load());
    // The bookkeeper types in the item box, which has the focus.
    s.box("txtAirBill")->setFocus();
    // An item on two lines is not posted by the fast path; both lines are listed for the
    // bookkeeper to pick from.
    QTest::keyClicks(s.box("txtAirBill"), QStringLiteral("55555555"));
    QTest::keyClick(s.box("txtAirBill"), Qt::Key_Return);
    // This message spells "Airbill", unlike the "AirBill" in the pay button's message.
    QCOMPARE(s.services().messages(), QStringList{"Choose an Airbill"});
    QCOMPARE(s.batch(), QStringList());
    // The header plus the two lines of 55555555.
    QCOMPARE(s.grid()->rows(), 3);
    // The bookkeeper picks one and pays it.
    s.clickCell(1, 8);
    s.press("CmdPayAll");
    QCOMPARE(s.batch(), QStringList{"55555555@0"});
}

void TestMakePayment::scanKeepsItsLinesBehindTheMessage_data()
{
    QTest::addColumn<QString>("scan");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("lines");
    // The trailing carriage return is the scanner's Enter.
    QTest::newRow("billed on two lines") << "55555555\r"
                                         << "Choose an Airbill" << 2;
    QTest::newRow("paid before") << "22222222\r"
                                 << "Was paid before!" << 1;
}

// A scanner types the eight digits and its Enter in one burst: the Enter
// does not answer the message the eighth digit raised, and when the message
// is answered and the focus comes back to the item box, the lines stay.
void TestMakePayment::scanKeepsItsLinesBehindTheMessage()
{
    TORVALE_BACKEND();
    QFETCH(QString, scan);
    QFETCH(QString, message);
    QFETCH(int, lines);
    Station s(backend);
    QVERIFY(s.load());
    s.box("txtAirBill")->setFocus();
    // The scripted services deliver the whole burst as type-ahead, as a scanner would.
    s.services().typeAhead(scan);
    QCOMPARE(s.services().messages(), QStringList{message});
    // No part of the burst answered the message.
    QCOMPARE(s.services().answeredByTypeAhead(), QStringList());
    QCOMPARE(QApplication::focusWidget() == s.box("txtAirBill"), true);
    // The listed lines plus the header row.
    QCOMPARE(s.grid()->rows(), lines + 1);
    for (int r = 1; r <= lines; ++r)
        QCOMPARE(s.cell(r, 6), scan.left(8));
    QCOMPARE(s.batch(), QStringList());
}

void TestMakePayment::twoWorkstations()
{
    TORVALE_BACKEND();
    Station a(backend);
    QVERIFY(a.f.isValid());
    // The second workstation is built only after the first is checked, and it works on the first
    // one's database.
    Station b(a);
    QVERIFY(a.load());
    QVERIFY(b.load());
    // Both workstations find and tag the same line before either of them posts.
    for (Station *s : {&a, &b}) {
        s->search("txtAirBill", QStringLiteral("44444444"), "CmdFindAirBill");
        s->clickCell(0, 8);
    }
    a.press("CmdPayAll");
    // The second posting of the same line is refused as a duplicate.
    b.press("CmdPayAll");
    QCOMPARE(a.services().messages(), QStringList());
    QCOMPARE(b.services().messages(), QStringList{"Duplicate Entry"});
    QCOMPARE(a.batch(), QStringList{"44444444@0"});
    // The refused posting adds nothing to the second workstation's ticker.
    QCOMPARE(b.text("lblRecord"), QString());
    QCOMPARE(b.w->tickerTotal(), Money());
    QCOMPARE(b.cell(1, 6), QString()); // cleared as after any posting
    // The second workstation's total still reads the shared batch, which holds the first
    // workstation's 25000 cents.
    QCOMPARE(b.text("txtTotal"), QStringLiteral("250.00"));
}

void TestMakePayment::lineTheBatchCannotHold_data()
{
    // The second line's serial, airline and origin vary by row, while the first line always fits.
    QTest::addColumn<qint64>("serial");
    QTest::addColumn<QString>("airline");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("message"); // empty: both lines are posted
    QTest::addColumn<QStringList>("batch");
    // A seven-digit serial is held with its leading zero put back, and both lines are posted.
    QTest::newRow("seven digits: the zero is put back") << qint64(1234567) << "006"
                                                        << "IAH"
                                                        << "" << QStringList{"01234567@0", "60000001@0"};
    // Any refused line stops the whole posting, including the good line tagged before it.
    QTest::newRow("nine digits")
        << qint64(123456789) << "006"
        << "IAH"
        << "The line of invoice 600 (account 60, item 123456789) cannot be posted: its "
           "item number must be a number of at most 8 digits. Nothing was posted."
        << QStringList();
    QTest::newRow("four-character airline")
        << qint64(66666666) << "0061"
        << "IAH"
        << "The line of invoice 600 (account 60, item 66666666) cannot be posted: its airline number must be "
           "at most 3 characters. Nothing was posted."
        << QStringList();
    QTest::newRow("four-character origin") << qint64(66666666) << "006"
                                           << "IAHX"
                                           << "The line of invoice 600 (account 60, item 66666666) cannot be "
                                              "posted: its origin must be at most 3 "
                                              "characters. Nothing was posted."
                                           << QStringList();
}

// A line whose serial or codes the work table and the transmission file
// cannot hold is refused by name before anything is posted (here with a
// good line tagged before it), and the program goes on.
void TestMakePayment::lineTheBatchCannotHold()
{
    TORVALE_BACKEND();
    QFETCH(qint64, serial);
    QFETCH(QString, airline);
    QFETCH(QString, origin);
    QFETCH(QString, message);
    QFETCH(QStringList, batch);
    Station s(backend);
    QVERIFY(s.f.isValid());
    {
        auto c = s.f.open();
        // The placeholders take, in order, the serial, the item number, the origin and the total
        // charge; each row's airline code goes into itemnumber.
        const QString sql = QStringLiteral(
            "INSERT INTO invoice (account, invoicenumber, itemserialnumber, itemnumber, customername, "
            "origincity, shipmentdestination, totalcharge) VALUES (60, '600', ?, ?, 'Foxtrot Cargo', ?, "
            "'SFO', ?)");
        // The good line: serial 60000001, airline "006", origin "IAH", 5.00.
        c->exec(sql, {qint64(60000001), QStringLiteral("006"), QStringLiteral("IAH"),
                      Money::fromCents(500).toVariant()});
        c->exec(sql, {serial, airline, origin, Money::fromCents(700).toVariant()});
    }
    QVERIFY(s.load());
    s.search("txtAccount", QStringLiteral("60"), "CmdFindAccount");
    // The header plus the two lines of account 60.
    QCOMPARE(s.grid()->rows(), 3);
    s.clickCell(0, 8);
    s.clickCell(1, 8);
    s.press("CmdPayAll");
    QCOMPARE(s.services().messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(s.batch(), batch);
    // The refusal does not end the program, and the screen stays usable.
    QCOMPARE(s.programEnds, 0);
    QVERIFY(s.w->isVisible());
    QVERIFY(s.buttonsEnabled());
}

void TestMakePayment::pageOnReturn_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("page");
    // Only coming back from another window of this program moves the page past page 0.
    QTest::newRow("another window of the program") << "window"
                                                   << "1";
    QTest::newRow("another program") << "program"
                                     << "0";
    QTest::newRow("a message box") << "message"
                                   << "0";
}

// The page moves on (past the last page of the batch) when the bookkeeper
// comes back from another window of the program, not when the focus comes
// back from another program or from a message box.
void TestMakePayment::pageOnReturn()
{
    TORVALE_BACKEND();
    QFETCH(QString, from);
    QFETCH(QString, page);
    Station s(backend);
    QVERIFY(s.load());
    // The fast path posts on page 0.
    QTest::keyClicks(s.box("txtAirBill"), QStringLiteral("44444444"));
    QCOMPARE(s.batch(), QStringList{"44444444@0"});
    QCOMPARE(s.text("lblPage"), QStringLiteral("0"));
    if (from == QLatin1String("window")) {
        // The other window lives only in this branch, so it is gone before the cleanup check runs.
        QWidget other;
        other.setObjectName(QStringLiteral("otherWindow"));
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        s.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.w.get()));
    } else if (from == QLatin1String("program")) {
        // What the window system reports when another program takes the
        // focus: no window of this one has it, then the screen has it again.
        emit qApp->focusWindowChanged(nullptr);
        QApplication::setActiveWindow(nullptr);
        QVERIFY(!s.w->isActiveWindow());
        emit qApp->focusWindowChanged(s.w->windowHandle());
        QApplication::setActiveWindow(s.w.get());
        QVERIFY(s.w->isActiveWindow());
    } else {
        // A message shown through the services leaves the screen active, and the page stays at 0.
        s.services().message(QStringLiteral("Hello"));
        QVERIFY(s.w->isActiveWindow());
    }
    QCOMPARE(s.text("lblPage"), page);
}

void TestMakePayment::newPage_data()
{
    QTest::addColumn<bool>("clear");
    QTest::newRow("Yes clears the ticker") << true;
    QTest::newRow("No keeps it") << false;
}

void TestMakePayment::newPage()
{
    TORVALE_BACKEND();
    QFETCH(bool, clear);
    Station s(backend);
    QVERIFY(s.load());
    QTest::keyClicks(s.box("txtAirBill"), QStringLiteral("44444444"));
    // The answer is scripted before the menu command asks for it.
    s.services().expectMessage(clear ? MessageAnswer::Yes : MessageAnswer::No);
    s.page("NewPagex");
    // The page moves to 1 whichever answer is given.
    QCOMPARE(s.text("lblPage"), QStringLiteral("1"));
    QVERIFY(s.services().scriptUsed());
    QCOMPARE(s.services().messages(),
             clear ? QStringList{"Clear the Ticker?"} : (QStringList{"Clear the Ticker?", "Canceled"}));
    QCOMPARE(s.text("lblRecord"), clear ? QString() : QStringLiteral("250.00"));
    // A cleared ticker shows "0" without a dollar sign; a kept one shows the 250.00 already
    // posted.
    QCOMPARE(s.text("lblTickerTotal"), clear ? QStringLiteral("0") : QStringLiteral("$250.00"));
    // The next posting goes on the new page.
    QTest::keyClicks(s.box("txtAirBill"), QStringLiteral("33333333"));
    // The next posting goes to page 1, while the earlier one stays on page 0.
    QCOMPARE(s.batch(), (QStringList{"33333333@1", "44444444@0"}));
}

void TestMakePayment::viewPage_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("goldenFile"); // empty: no file
    QTest::addColumn<QStringList>("messages");
    // The answer is the page number typed into the input box.
    QTest::newRow("page with two lines") << "0"
                                         << "page_two_lines.txt" << QStringList();
    QTest::newRow("page without lines") << "7"
                                        << "page_empty.txt" << QStringList();
    // A blank answer does nothing: no file, no editor and no message.
    QTest::newRow("blank answer") << "  "
                                  << "" << QStringList();
    // A non-number gives a message instead of a file.
    QTest::newRow("not a number") << "one"
                                  << "" << QStringList{"The page must be a whole number."};
}

void TestMakePayment::viewPage()
{
    TORVALE_BACKEND();
    QFETCH(QString, answer);
    QFETCH(QString, goldenFile);
    QFETCH(QStringList, messages);
    Station s(backend);
    QVERIFY(s.load());
    // These two postings on page 0, of 10 and 123456 cents, are the same lines as page 0 in the
    // listing test, so both tests share its expected file.
    QTest::keyClicks(s.box("txtAirBill"), QStringLiteral("11111111"));
    QTest::keyClicks(s.box("txtAirBill"), QStringLiteral("33333333"));
    // Earlier calls are cleared, so only the page command's messages and editor calls are counted.
    s.services().clear();
    s.services().expectInput(answer);
    s.page("ViewPage");
    QCOMPARE(s.services().messages(), messages);
    // The page listing is written as page.txt in the fixture's folder.
    const QString path = QDir(s.f.folder()).filePath(QStringLiteral("page.txt"));
    QCOMPARE(QFile::exists(path), !goldenFile.isEmpty());
    // The editor is opened once, and only when a file is written.
    QCOMPARE(s.services().count(Kind::Editor), goldenFile.isEmpty() ? 0 : 1);
    if (!goldenFile.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), golden(goldenFile));
        // Canonical paths are compared, so different spellings of the same file still match.
        for (const auto &call : s.services().calls())
            if (call.kind == Kind::Editor)
                QCOMPARE(QFileInfo(call.text).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    }
}

void TestMakePayment::deletePage_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("confirm"); // -1: not asked
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("batch");
    QTest::addColumn<QString>("total");
    // The setup leaves 11111111 on page 0, and 33333333 and 44444444 on page 1.
    const QStringList all{"11111111@0", "33333333@1", "44444444@1"};
    // Deleting page 1 leaves 10 cents, "0.10".
    QTest::newRow("Yes deletes the page")
        << "1" << int(MessageAnswer::Yes)
        << QStringList{"Are you sure you want to DELETE PAGE 1?", "Page 1 deleted."}
        << QStringList{"11111111@0"} << "0.10";
    // Declining keeps all three lines: 10 + 123456 + 25000 = 148466 cents, "1,484.66".
    QTest::newRow("No deletes nothing")
        << "1" << int(MessageAnswer::No) << QStringList{"Are you sure you want to DELETE PAGE 1?", "Canceled"}
        << all << "1,484.66";
    // A text that is not a whole number deletes nothing and never asks for confirmation.
    QTest::newRow("not a whole number deletes nothing")
        << "1x" << -1 << QStringList{"The page must be a whole number; nothing was deleted."} << all
        << "1,484.66";
    // A blank answer deletes nothing and shows no message.
    QTest::newRow("blank answer") << "" << -1 << QStringList() << all << "1,484.66";
    // Deleting page 0 leaves 123456 + 25000 = 148456 cents, "1,484.56".
    QTest::newRow("the last page leaves the total box as it was")
        << "0" << int(MessageAnswer::Yes)
        << QStringList{"Are you sure you want to DELETE PAGE 0?", "Page 0 deleted."}
        << QStringList{"33333333@1", "44444444@1"} << "1,484.56";
}

void TestMakePayment::deletePage()
{
    TORVALE_BACKEND();
    QFETCH(QString, answer);
    QFETCH(int, confirm);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, batch);
    QFETCH(QString, total);
    Station s(backend);
    QVERIFY(s.load());
    QTest::keyClicks(s.box("txtAirBill"), QStringLiteral("11111111"));
    // Answers No to "Clear the Ticker?" when the new page is opened.
    s.services().expectMessage(MessageAnswer::No);
    s.page("NewPagex");
    QTest::keyClicks(s.box("txtAirBill"), QStringLiteral("33333333"));
    QTest::keyClicks(s.box("txtAirBill"), QStringLiteral("44444444"));
    s.services().clear();
    s.services().expectInput(answer);
    // The confirmation is scripted only for rows where it is asked.
    if (confirm >= 0)
        s.services().expectMessage(MessageAnswer(confirm));
    s.page("DeletePage");
    // Every scripted answer was used.
    QVERIFY(s.services().scriptUsed());
    QCOMPARE(s.services().messages(), messages);
    QCOMPARE(s.batch(), batch);
    QCOMPARE(s.text("txtTotal"), total);
    // Deleting a page leaves the current page at 1.
    QCOMPARE(s.text("lblPage"), QStringLiteral("1"));
    // The paid-items grid matches what remains in the batch.
    QCOMPARE(s.child<QTableView>("dbGrid1")->model()->rowCount(), batch.size());
}

void TestMakePayment::failureEndsTheProgram()
{
    TORVALE_BACKEND();
    Station s(backend);
    QVERIFY(s.load());
    // From here on, inserts into the batch table are refused with "The batch is locked".
    refuseChanges(*s.f.open(), QStringLiteral("stop_batch"), QStringLiteral("apaytarvin"),
                  QStringLiteral("INSERT"), QStringLiteral("The batch is locked"));
    QTest::keyClicks(s.box("txtAirBill"), QStringLiteral("44444444"));
    // The failure shows one message that carries the database's text.
    QCOMPARE(s.services().messages().size(), 1);
    QVERIFY2(s.services().messages().at(0).contains(QStringLiteral("The batch is locked")),
             qPrintable(s.services().messages().at(0)));
    // The failure ends the program once, and nothing is posted.
    QCOMPARE(s.programEnds, 1);
    QCOMPARE(s.batch(), QStringList());
}

void TestMakePayment::openedFromTheAccountScreen()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY(f.isValid());
    fillInvoices(*f.open());
    QVERIFY(f.loadScreen());
    // Installing a second time returns the same commands object.
    PaymentCommands *commands = installPayments(*f.screen);
    QCOMPARE(installPayments(*f.screen), commands);
    QAction *transmit = f.screen->menus().mnuTransmitPayments;
    QVERIFY(transmit->isEnabled());
    QCOMPARE(transmit->text(), QStringLiteral("&Transmit Payments"));
    // The command opens a shown, non-modal payment screen.
    transmit->trigger();
    PaymentScreen *w = commands->paymentScreen();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QVERIFY(!w->isModal());
    transmit->trigger();
    // Triggering the command again reuses the open screen, so only one exists under the account
    // screen.
    QCOMPARE(commands->paymentScreen(), w);
    QCOMPARE(f.screen->findChildren<PaymentScreen *>().size(), 1);
    // The screen works on the fresh shared connection it opened.
    QCOMPARE(w->connection(), f.context().sharedConnection());
    // An unrecoverable failure ends the program in order: the windows close.
    refuseChanges(*f.open(), QStringLiteral("stop_batch"), QStringLiteral("apaytarvin"),
                  QStringLiteral("INSERT"), QStringLiteral("The batch is locked"));
    QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("txtAirBill")), QStringLiteral("44444444"));
    QApplication::processEvents();
    // The posting failure closes both the account screen and the payment screen.
    QVERIFY(!f.screen->isVisible());
    QVERIFY(!commands->paymentScreen() || !commands->paymentScreen()->isVisible());
    // Once deferred deletes have run, the commands object no longer holds a payment screen.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!commands->paymentScreen());
}

// Check Record's "Ok" shows in the paid-items grid when the air bill is
// answered, without leaving the screen.
void TestMakePayment::checkRecordShowsAtOnce()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY(f.isValid());
    fillInvoices(*f.open());
    QVERIFY(f.loadScreen());
    PaymentCommands *commands = installPayments(*f.screen);
    f.screen->menus().mnuTransmitPayments->trigger();
    PaymentScreen *w = commands->paymentScreen();
    QVERIFY(w);
    QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("txtAirBill")), QStringLiteral("44444444"));
    auto *paid = w->findChild<QTableView *>(QStringLiteral("dbGrid1"));
    // The fast path posted one line, and its Y column is still empty.
    QCOMPARE(paid->model()->rowCount(), 1);
    const int y = 10; // the work table's column Y
    QCOMPARE(paid->model()->headerData(y, Qt::Horizontal).toString(), QStringLiteral("Y"));
    QCOMPARE(paid->model()->index(0, y).data().toString(), QString());
    // Check Record asks twice: first for the air bill, then for a second answer, here "x".
    f.services.expectInput(QStringLiteral("44444444"));
    f.services.expectInput(QStringLiteral("x"));
    w->toolsAction(PaymentScreen::ToolsItem::CheckRecord)->trigger();
    QVERIFY(f.services.scriptUsed());
    // The answer shows as "Ok" in the grid without reloading or leaving the screen.
    QCOMPARE(paid->model()->index(0, y).data().toString(), QStringLiteral("Ok"));
    w->close();
}

void TestMakePayment::enterInTheAccountBoxSearches()
{
    TORVALE_BACKEND();
    Station s(backend);
    QVERIFY(s.load());
    QTest::keyClicks(s.box("txtAccount"), QStringLiteral("10"));
    // Return in the account box runs the account search, as its find button would.
    QTest::keyClick(s.box("txtAccount"), Qt::Key_Return);
    QCOMPARE(s.services().messages(), QStringList());
    // The header plus account 10's three lines.
    QCOMPARE(s.grid()->rows(), 4);
    QCOMPARE(s.cell(1, 6), QStringLiteral("11111111"));
    QCOMPARE(s.w->panelText(2), QStringLiteral("ACCOUNT"));
}

// A screen reader names the boxes by their labels and reads the row of
// panels as the window's status bar.
void TestMakePayment::accessibleNamesAndStatusBar()
{
    TORVALE_BACKEND();
    Station s(backend);
    QVERIFY(s.load());
    // Pairs each box with the name a screen reader must announce for it.
    const struct
    {
        const char *box;
        const char *name;
    } named[] = {{"txtAccount", "Account Number"},
                 {"txtInvoice", "Invoice Number"},
                 {"txtAirBill", "Item Number"},
                 {"txtTotal", "Grand Total"}};
    for (const auto &n : named) {
        QAccessibleInterface *box = QAccessible::queryAccessibleInterface(s.box(n.box));
        QVERIFY(box);
        QCOMPARE(box->text(QAccessible::Name), QString::fromLatin1(n.name));
    }
    // The row of panels is found by its object name and must report the status bar role.
    QAccessibleInterface *status =
        QAccessible::queryAccessibleInterface(s.w->findChild<QWidget *>(QStringLiteral("StatusBar1")));
    QVERIFY(status);
    QCOMPARE(status->role(), QAccessible::StatusBar);
}

QTEST_MAIN(TestMakePayment)
#include "tst_paymentscreen.moc"
