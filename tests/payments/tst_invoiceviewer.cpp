// The invoice viewer opened from the account screen's "Invoices" button, on
// both databases: its list and panels, "Not Found" closing it, another
// account typed in, the list rebuilt at activation, and one viewer at a time.
#include "PaymentFixture.h"
#include "support/StrayWindows.h"

#include "accounts/AccountScreenForm.h"
#include "core/db/RecordSet.h"
#include "payments/InvoiceViewer.h"
#include "payments/PaymentCommands.h"
#include "ui/FlexGrid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace torvale;

namespace {

// Holds one account fixture per test: the constructor fills the invoice table, load() opens the
// account screen on an account and installs the payment commands, and the destructor closes
// whatever viewer they opened.
struct Desk
{
    explicit Desk(const QString &backend) : f(backend)
    {
        // Invoices are written only to a usable database; with a bad backend the test then fails
        // on its own isValid check instead.
        if (f.isValid())
            fillInvoices(*f.open());
    }
    ~Desk()
    {
        if (InvoiceViewer *v = viewer())
            v->close();
        // Flushing deferred deletes before the fixture goes away lets a viewer closed above be
        // deleted while its screen and database still exist.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool load(int account)
    {
        if (!f.loadScreen())
            return false;
        // The search starts from the first record so the find covers the whole list; false means
        // the account is not in it.
        RecordSet *list = f.screen->adoPrimaryRS();
        list->moveFirst();
        if (!list->find(QStringLiteral("Account"), account))
            return false;
        // Commands are installed only once the account is current; until then commands stays null
        // and viewer() returns null.
        commands = installPayments(*f.screen);
        return true;
    }
    // Presses "Invoices" and makes the viewer the active window.
    InvoiceViewer *pressInvoices()
    {
        QToolButton *button = f.screen->form().cmdViewer;
        // A disabled button gives null, which the tests read as no viewer.
        if (!button->isEnabled())
            return nullptr;
        button->click();
        InvoiceViewer *v = viewer();
        // Activating the viewer is what rebuilds its list, so this is done only for a shown viewer
        // that is not already active; a viewer that "Not Found" closed is left alone.
        if (v && v->isVisible() && !v->isActiveWindow())
            QApplication::setActiveWindow(v);
        QApplication::processEvents();
        // Read again after the events have run, since the click may have opened or closed the
        // viewer meanwhile.
        return viewer();
    }
    InvoiceViewer *viewer() const { return commands ? commands->viewer() : nullptr; }
    QStringList invoices() const
    {
        QStringList out;
        // Takes column 0 of each row under the header; this needs a viewer to exist.
        auto *grid = viewer()->findChild<FlexGrid *>(QStringLiteral("MSFlexGrid1"));
        for (int r = 1; r < grid->rows(); ++r)
            out << grid->textMatrix(r, 0);
        return out;
    }

    AccountFixture f;
    PaymentCommands *commands = nullptr;
};

} // namespace

class TestShowViewer : public QObject
{
    Q_OBJECT

private slots:
    // Every test in this class runs once per backend row.
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup()
    {
        const QStringList open = visibleTopLevelWindows();
        // Any top-level window left visible fails the test, and the failure names those windows.
        QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
    }

    void opensOnTheShownAccount_data();
    void opensOnTheShownAccount();
    void anotherAccountTypedIn();
    void pressedAgainKeepsItsNumber();
};

void TestShowViewer::opensOnTheShownAccount_data()
{
    QTest::addColumn<int>("account");
    QTest::addColumn<QStringList>("invoices");
    QTest::addColumn<QString>("panel1");
    QTest::addColumn<QStringList>("messages");
    // Three lines give the plural panel text with a blank on each side; one line gives the
    // singular with a trailing blank only.
    QTest::newRow("three lines") << 10 << QStringList{"INV-00123", "INV-00123", "INV-00123"} << " 3 records "
                                 << QStringList();
    QTest::newRow("one line") << 20 << QStringList{"INV-123"} << "1 record " << QStringList();
    // Account 40 has no lines: nothing is listed, the panel is empty and one "Not Found" message
    // is shown.
    QTest::newRow("no lines") << 40 << QStringList() << "" << QStringList{"Not Found"};
}

void TestShowViewer::opensOnTheShownAccount()
{
    TORVALE_BACKEND();
    QFETCH(int, account);
    QFETCH(QStringList, invoices);
    QFETCH(QString, panel1);
    QFETCH(QStringList, messages);
    Desk d(backend);
    QVERIFY(d.f.isValid());
    QVERIFY(d.load(account));
    InvoiceViewer *v = d.pressInvoices();
    // Messages are compared before the viewer, so the "Not Found" row checks its message and then
    // only that no viewer is shown.
    QCOMPARE(d.f.services.messages(), messages);
    if (invoices.isEmpty()) {
        // "Not Found" closes the viewer.
        QVERIFY(!v || !v->isVisible());
        return;
    }
    QVERIFY(v && v->isVisible());
    QVERIFY(!v->isModal());
    QCOMPARE(v->account(), QString::number(account));
    QCOMPARE(d.invoices(), invoices);
    QCOMPARE(v->panelText(1), panel1);
    QCOMPARE(v->panelText(2), QStringLiteral("Item"));
    auto *grid = v->findChild<FlexGrid *>(QStringLiteral("MSFlexGrid1"));
    // The grid has twelve columns, the last one titled "Ref".
    QCOMPARE(grid->columnCount(), 12);
    QCOMPARE(grid->textMatrix(0, 11), QStringLiteral("Ref"));
}

void TestShowViewer::anotherAccountTypedIn()
{
    TORVALE_BACKEND();
    Desk d(backend);
    QVERIFY(d.load(10));
    InvoiceViewer *v = d.pressInvoices();
    QVERIFY(v);
    auto *box = v->findChild<QLineEdit *>(QStringLiteral("txtAccount"));
    auto *find = v->findChild<QPushButton *>(QStringLiteral("CmdFindAccount"));
    box->setText(QStringLiteral("30"));
    find->setFocus();
    // Return on the focused find button runs the search for the typed account 30.
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(d.invoices(), (QStringList{"INV-900", "INV-901"}));
    QCOMPARE(v->panelText(1), QStringLiteral(" 2 records "));
    // Enter in the account box searches too.
    box->setText(QStringLiteral("20"));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(d.invoices(), QStringList{"INV-123"});
    box->setText(QStringLiteral("30"));
    // The keypad Enter key searches just as Return does.
    QTest::keyClick(box, Qt::Key_Enter);
    QCOMPARE(d.invoices(), (QStringList{"INV-900", "INV-901"}));
    // A line of account 30 is added meanwhile; coming back to the viewer lists it.
    d.f.open()->exec(QStringLiteral("INSERT INTO invoice (account, invoice, itemserialnumber) VALUES (30, "
                                    "'INV-902', 66666666)"));
    // Activating the account screen and then the viewer makes the viewer rebuild its list, which
    // now takes in the INV-902 line inserted above.
    QApplication::setActiveWindow(d.f.screen.get());
    QApplication::setActiveWindow(v);
    QCOMPARE(d.invoices(), (QStringList{"INV-900", "INV-901", "INV-902"}));
    // None of the searches or the rebuild raised a message.
    QCOMPARE(d.f.services.messages(), QStringList());
}

void TestShowViewer::pressedAgainKeepsItsNumber()
{
    TORVALE_BACKEND();
    Desk d(backend);
    QVERIFY(d.load(10));
    InvoiceViewer *v = d.pressInvoices();
    QVERIFY(v);
    // The account box is changed to 20 without running a search.
    v->findChild<QLineEdit *>(QStringLiteral("txtAccount"))->setText(QStringLiteral("20"));
    QApplication::setActiveWindow(d.f.screen.get());
    // Pressing "Invoices" again returns the same viewer rather than a new one, and it keeps the
    // typed 20 instead of going back to the screen's account 10.
    QCOMPARE(d.pressInvoices(), v);
    QCOMPARE(v->account(), QStringLiteral("20"));
    QCOMPARE(d.invoices(), QStringList{"INV-123"});
    // Only one viewer exists under the account screen.
    QCOMPARE(d.f.screen->findChildren<InvoiceViewer *>().size(), 1);
}

QTEST_MAIN(TestShowViewer)
#include "tst_invoiceviewer.moc"
