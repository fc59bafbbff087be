// Collection notes: the list's order, adding a note through the code list
// and the note window (signature, backticks, empty code or text, cancel and
// close paths), the full-screen list, deleting and printing.
#include "accounts/CodeListDialog.h"
#include "accounts/DialogResults.h"
#include "accounts/EditNoteDialog.h"
#include "accounts/Notes.h"
#include "accounts/ZoomNotesWindow.h"
#include "core/db/Connection.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "support/FakeDesktopServices.h"
#include "support/TestDatabase.h"
#include "ui/FlexGrid.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace torvale;

namespace {

// How the user leaves a dialog in a test row.
enum class Leave { Ok, Enter, DoubleClick, Cancel, CloseBox, Escape };

// Holds one test database and the application objects built on it. The clock is fixed at
// 9:41:37.250, so a stored note's time shows whether seconds and milliseconds were dropped.
struct Fixture
{
    // Only the database wrapper is built here. No context or Notes exists until start() succeeds.
    explicit Fixture(const QString &backend) : db(backend) {}

    // Returns false when the database could not be prepared; START then reports db.error(). The
    // members context and notes are created only here, so addNote and stored must not be called
    // before a successful start().
    bool start()
    {
        if (!db.isValid())
            return false;
        context = std::make_unique<AppContext>(services, clock, db.folder(), db.connectionString());
        notes = std::make_unique<Notes>(*context);
        return true;
    }
    // Seeds a row with plain SQL instead of going through Notes, so a test can give a note any
    // date. The column name Date goes through the dialect's ident() so each backend receives it
    // quoted its own way.
    void addNote(int account, const QDateTime &when, const QString &code, const QString &text)
    {
        context->sharedConnection()->exec(
            QStringLiteral("INSERT INTO Notes (Account, Code, Note, %1) VALUES (?, ?, ?, ?)")
                .arg(context->sharedConnection()->dialect().ident(QStringLiteral("Date"))),
            {account, code, text, when});
    }
    // Reads one account's notes back as code, text and ISO date with milliseconds. There is no
    // ORDER BY, so the row order is whatever the backend returns; callers compare only one row or
    // none.
    QList<QStringList> stored(int account)
    {
        const QueryResult r = context->sharedConnection()->query(
            QStringLiteral("select Code, Note, %1 from Notes where Account = ?")
                .arg(context->sharedConnection()->dialect().ident(QStringLiteral("Date"))),
            {account});
        QList<QStringList> rows;
        for (const QVariantList &row : r.rows)
            rows << QStringList{row.at(0).toString(), row.at(1).toString(),
                                row.at(2).toDateTime().toString(Qt::ISODateWithMs)};
        return rows;
    }

    // Members are destroyed in reverse order: notes, then context, then the clock, services and
    // database they were built from.
    TestDatabase db;
    FakeDesktopServices services;
    // Seconds and milliseconds are non-zero on purpose. A note added at this moment must be stored
    // as 09:41:00.000.
    FakeClock clock{QDateTime(QDate(2026, 1, 5), QTime(9, 41, 37, 250))};
    std::unique_ptr<AppContext> context;
    std::unique_ptr<Notes> notes;
};

// Reads the backend column from the global data rows and skips the test with the reason when that
// backend is unavailable. It then builds a Fixture named by the argument and fails with the
// database error if start() fails. QSKIP and QVERIFY2 return from the enclosing function, so this
// macro only works directly inside a test function.
#define START(f)                                                                                             \
    QFETCH_GLOBAL(QString, backend);                                                                         \
    {                                                                                                        \
        QString why_;                                                                                        \
        if (!TestDatabase::available(backend, &why_))                                                        \
            QSKIP(qPrintable(why_));                                                                         \
    }                                                                                                        \
    Fixture f(backend);                                                                                      \
    QVERIFY2(f.start(), qPrintable(f.db.error()))

// Returns the date, code and text columns of one grid row, in that order.
QStringList gridRow(const FlexGrid &grid, int row)
{
    return {grid.textMatrix(row, 0), grid.textMatrix(row, 1), grid.textMatrix(row, 2)};
}

// Selects the list item whose text equals the code exactly, and requires exactly one match. It
// then leaves the dialog the requested way. An empty code selects nothing, which is how a test
// leaves the list without a choice.
void leaveCodeList(CodeListDialog &dialog, const QString &code, Leave how)
{
    QListWidget *list = dialog.findChild<QListWidget *>(QStringLiteral("List1"));
    QVERIFY(list);
    const QList<QListWidgetItem *> items = list->findItems(code, Qt::MatchExactly);
    // With an empty code, no item is made current, so OK or Escape acts on an empty selection.
    if (!code.isEmpty()) {
        QCOMPARE(items.size(), 1);
        list->setCurrentItem(items.first());
    }
    switch (how) {
    case Leave::Ok:
        dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        break;
    case Leave::Enter:
        QTest::keyClick(list, Qt::Key_Return);
        break;
    case Leave::DoubleClick: {
        // Clicks once and then double-clicks at the item's centre, the press sequence a real
        // double click produces on the viewport.
        const QPoint at = list->visualItemRect(items.first()).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        break;
    }
    case Leave::Cancel:
        dialog.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
        break;
    // close() sends the same close event as the window's close box.
    case Leave::CloseBox:
        dialog.close();
        break;
    case Leave::Escape:
        QTest::keyClick(list, Qt::Key_Escape);
        break;
    }
}

// Replaces the line edit's text with the typed text, then leaves. The note window has no list, so
// Enter and DoubleClick map to Save.
void leaveEditNote(EditNoteDialog &dialog, const QString &text, Leave how)
{
    QLineEdit *box = dialog.findChild<QLineEdit *>(QStringLiteral("Text1"));
    QVERIFY(box);
    box->setText(text);
    switch (how) {
    case Leave::Ok:
    case Leave::Enter:
    case Leave::DoubleClick:
        dialog.findChild<QPushButton *>(QStringLiteral("cmdSaveNote"))->click();
        break;
    case Leave::Cancel:
        // Leave::Cancel presses Command2 in the note window.
        dialog.findChild<QPushButton *>(QStringLiteral("Command2"))->click();
        break;
    case Leave::CloseBox:
        dialog.close();
        break;
    case Leave::Escape:
        // Escape is sent to the line edit, where the user's focus would be.
        QTest::keyClick(box, Qt::Key_Escape);
        break;
    }
}

} // namespace

// Lets Leave be used as a QTest data column and fetched with QFETCH.
Q_DECLARE_METATYPE(Leave)

class TestNotes : public QObject
{
    Q_OBJECT

private slots:
    // Every test runs once for each backend row added here.
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    // The US English locale makes the grid's short dates read month/day/year, which the date
    // checks below rely on.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup();

    void listIsNewestFirstThenCodeThenText();
    void codeListOpensWithoutSelection();
    void addNote_data();
    void addNote();
    void failedInsertStoresNothing();
    void zoomWithoutNotesSaysSoAndCloses();
    void zoomListsTheNotes();
    void deleteNotes_data();
    void deleteNotes();
    void printNotes_data();
    void printNotes();
    void printFailureIsShown();
};

// A test fails if any top-level window is still visible after it; the message names the window's
// objectName.
void TestNotes::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
}

// Seeds three notes in one minute plus older ones. The expected order is newest first; ties in
// time go by code, then by text. For example, the two "Aging Required" notes sort "Guest - b"
// before "Guest - z", and both come before "Wrong Rate".
void TestNotes::listIsNewestFirstThenCodeThenText()
{
    START(f);
    const QDateTime sameMinute(QDate(2026, 1, 5), QTime(9, 0));
    f.addNote(10, QDateTime(QDate(2024, 6, 1), QTime(8, 0)), QStringLiteral("Active Account"),
              QStringLiteral("oldest"));
    f.addNote(10, sameMinute, QStringLiteral("Wrong Rate"), QStringLiteral("Guest - a"));
    f.addNote(10, QDateTime(QDate(2025, 3, 2), QTime(14, 30)), QStringLiteral("Paid in Full"),
              QStringLiteral("middle"));
    f.addNote(10, sameMinute, QStringLiteral("Aging Required"), QStringLiteral("Guest - z"));
    f.addNote(10, sameMinute, QStringLiteral("Aging Required"), QStringLiteral("Guest - b"));
    // A note for another account, at the same minute, checks that loading filters by account.
    f.addNote(20, sameMinute, QStringLiteral("Active Account"), QStringLiteral("other account"));

    FlexGrid grid;
    // SetmsfNoteTitles prepares an empty grid: a hidden header, three columns, and a wide third
    // column of about 8524 twips. The 20-twip tolerance absorbs pixel rounding.
    Notes::SetmsfNoteTitles(grid);
    QVERIFY(!grid.horizontalHeader()->isVisible());
    QCOMPARE(grid.columnCount(), 3);
    QVERIFY(qAbs(grid.columnWidthTwips(2) - 8524) < 20);
    // The account is passed as text. Account 20 has exactly one note.
    f.notes->LoadNotes(grid, QStringLiteral("20"));
    QCOMPARE(grid.rowCount(), 1);

    // Reloading for another account replaces the rows.
    f.notes->LoadNotes(grid, QStringLiteral("10"));
    QCOMPARE(grid.rowCount(), 5);
    // Joins each row's code and text with a bar so the whole order is checked in one comparison.
    QStringList codesAndTexts;
    for (int r = 1; r <= 5; ++r)
        codesAndTexts << grid.textMatrix(r, 1) + QLatin1Char('|') + grid.textMatrix(r, 2);
    QCOMPARE(codesAndTexts,
             (QStringList{"Aging Required|Guest - b", "Aging Required|Guest - z", "Wrong Rate|Guest - a",
                          "Paid in Full|middle", "Active Account|oldest"}));
    // contains() is used rather than equality, so only the US short date is checked, not how the
    // time part is written.
    QVERIFY(grid.textMatrix(1, 0).contains(QLatin1String("1/5/26")));
    QVERIFY(grid.textMatrix(5, 0).contains(QLatin1String("6/1/24")));

    // An account without notes leaves the list empty.
    f.notes->LoadNotes(grid, QStringLiteral("30"));
    QCOMPARE(grid.rowCount(), 0);
}

// Needs no database. The dialog lists twelve fixed codes, alphabetical at both ends. Even after
// taking focus, nothing is selected. So OK reports Chosen with an empty code, the case
// addNote_data's "OK without a code" turns into the no-notes message.
void TestNotes::codeListOpensWithoutSelection()
{
    CodeListDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Codes"));
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("List1"));
    QCOMPARE(list->count(), 12);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Active Account"));
    QCOMPARE(list->item(11)->text(), QStringLiteral("Wrong Rate"));
    dialog.show();
    list->setFocus();
    QVERIFY(list->selectedItems().isEmpty());
    dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    QCOMPARE(dialog.outcome(), CodeListDialog::Outcome::Chosen);
    QCOMPARE(dialog.code(), QString());
}

// Each row is one way through the two windows. priorCode is put in result slot 0 before the code
// list opens, to show that a leftover value is never used as the code.
void TestNotes::addNote_data()
{
    QTest::addColumn<QString>("priorCode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<Leave>("leaveCodes");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Leave>("leaveNote");
    QTest::addColumn<int>("dialogs");    // how many windows opened
    QTest::addColumn<QString>("stored"); // the stored note text, empty when none
    QTest::addColumn<QString>("storedCode");
    QTest::addColumn<bool>("message");   // the "No Notes entered" message
    QTest::addColumn<QString>("status"); // lblConnectStatus afterwards

    const QString paid = QStringLiteral("Paid in Full");
    // The user name and " - " prefix the typed text, and an apostrophe is stored as a backtick:
    // "Don't call" becomes "Guest - Don`t call".
    QTest::newRow("signed, apostrophe to backtick")
        << "" << paid << Leave::Ok << "Don't call" << Leave::Ok << 2 << "Guest - Don`t call" << paid << false
        << "add note";
    QTest::newRow("Enter in the list chooses")
        << "" << paid << Leave::Enter << "x" << Leave::Ok << 2 << "Guest - x" << paid << false << "add note";
    QTest::newRow("double click chooses") << "" << paid << Leave::DoubleClick << "x" << Leave::Ok << 2
                                          << "Guest - x" << paid << false << "add note";
    // OK with no code chosen still opens the note window, but nothing is stored. The critical
    // message is shown and the status stays "add note".
    QTest::newRow("OK without a code") << ""
                                       << "" << Leave::Ok << "some text" << Leave::Ok << 2 << ""
                                       << "" << true << "add note";
    QTest::newRow("save with empty text") << "" << paid << Leave::Ok << "" << Leave::Ok << 2 << ""
                                          << "" << true << "add note";
    // Cancelling the code list stops before the note window. Only one window opens and the status
    // is cleared.
    QTest::newRow("cancel in the code list") << "" << paid << Leave::Cancel << "x" << Leave::Ok << 1 << ""
                                             << "" << false << "";
    QTest::newRow("cancel in the note") << "" << paid << Leave::Ok << "x" << Leave::Cancel << 2 << ""
                                        << "" << false << "";
    QTest::newRow("close box of the note") << "" << paid << Leave::Ok << "x" << Leave::CloseBox << 2 << ""
                                           << "" << false << "";
    QTest::newRow("Escape in the note") << "" << paid << Leave::Ok << "x" << Leave::Escape << 2 << ""
                                        << "" << false << "";
    // Escape or the close box on the code list cancels the note; a value an
    // earlier window left in the slots (a collector chosen for a report)
    // never becomes its code.
    QTest::newRow("Escape in the code list, a collector left from a report")
        << "JTS" << paid << Leave::Escape << "x" << Leave::Ok << 1 << ""
        << "" << false << "";
    QTest::newRow("close box of the code list, a code left from before")
        << "Rebill Account" << paid << Leave::CloseBox << "x" << Leave::Ok << 1 << ""
        << "" << false << "";
    QTest::newRow("Escape in the code list, nothing selected")
        << "JTS"
        << "" << Leave::Escape << "x" << Leave::Ok << 1 << ""
        << "" << false << "";
}

// Runs the addNote flow with a dialog runner in place of modal execution. The runner counts
// windows, works each one synchronously, and requires it to be hidden once worked.
void TestNotes::addNote()
{
    QFETCH(QString, priorCode);
    QFETCH(QString, code);
    QFETCH(Leave, leaveCodes);
    QFETCH(QString, typed);
    QFETCH(Leave, leaveNote);
    QFETCH(int, dialogs);
    QFETCH(QString, stored);
    QFETCH(QString, storedCode);
    QFETCH(bool, message);
    QFETCH(QString, status);
    START(f);

    DialogResults results;
    // Simulates a value left in the slots by an earlier window. The Escape and close-box rows
    // check that it never becomes the code.
    results.setValue(0, priorCode);
    int opened = 0;
    f.notes->setDialogRunner([&](QDialog &dialog) {
        ++opened;
        dialog.show();
        if (auto *codes = qobject_cast<CodeListDialog *>(&dialog))
            leaveCodeList(*codes, code, leaveCodes);
        else if (auto *note = qobject_cast<EditNoteDialog *>(&dialog))
            leaveEditNote(*note, typed, leaveNote);
        else
            QFAIL("an unexpected window");
        // Every way of leaving, including Cancel, Escape and the close box, must hide the window
        // before control returns to Notes.
        QVERIFY(!dialog.isVisible());
    });

    // No parent widget; account "10"; the user name "Guest" becomes the prefix of the note text.
    const bool added = f.notes->addNote(nullptr, QStringLiteral("10"), QStringLiteral("Guest"), results);
    QCOMPARE(opened, dialogs);
    // addNote reports true exactly when a row was stored; every row without stored text expects
    // false.
    QCOMPARE(added, !stored.isEmpty());
    QCOMPARE(results.status(), status);
    const QList<QStringList> rows = f.stored(10);
    // Rows that store nothing must leave the Notes table empty for the account.
    if (stored.isEmpty()) {
        QVERIFY(rows.isEmpty());
    } else {
        // Whole minutes from the clock.
        QCOMPARE(rows, (QList<QStringList>{{storedCode, stored, QStringLiteral("2026-01-05T09:41:00.000")}}));
    }
    // The no-notes message is the only desktop call. It names the account and uses the Critical
    // icon.
    if (message) {
        QCOMPARE(f.services.calls().size(), 1);
        const FakeDesktopServices::Call &call = f.services.calls().first();
        QCOMPARE(call.text, QStringLiteral("Sorry, you didn't enter Notes for 10 Account!"));
        QCOMPARE(call.title, QStringLiteral("No Notes entered"));
        QCOMPARE(call.icon, MessageIcon::Critical);
    } else {
        QVERIFY(f.services.messages().isEmpty());
    }
}

// Dropping the table makes the insert fail. AddNoteToGrid is called directly with the status and
// slots the two windows would have left. It must return false and show one message that is the
// database error, not the "Sorry" no-notes text.
void TestNotes::failedInsertStoresNothing()
{
    START(f);
    f.context->sharedConnection()->exec(QStringLiteral("DROP TABLE Notes"));
    DialogResults results;
    results.setStatus(QStringLiteral("add note"));
    results.setValue(0, QStringLiteral("Wrong Tax"));
    results.setValue(1, QStringLiteral("text"));
    QVERIFY(!f.notes->AddNoteToGrid(QStringLiteral("10"), QStringLiteral("Guest"), results));
    QCOMPARE(f.services.messages().size(), 1);
    QVERIFY(!f.services.messages().first().isEmpty());
    QVERIFY(!f.services.messages().first().startsWith(QLatin1String("Sorry")));
}

// Only account 20 has a note, so the window for account 10 finds none. loadNotes() returns false
// and hides the window; then an information message names the account.
void TestNotes::zoomWithoutNotesSaysSoAndCloses()
{
    START(f);
    f.addNote(20, QDateTime(QDate(2026, 1, 2), QTime(10, 0)), QStringLiteral("Wrong Tax"),
              QStringLiteral("elsewhere"));
    bool ran = false;
    f.notes->setDialogRunner([&](QDialog &dialog) {
        auto *zoom = qobject_cast<ZoomNotesWindow *>(&dialog);
        QVERIFY(zoom);
        ran = true;
        zoom->show();
        QVERIFY(!zoom->loadNotes());
        QVERIFY(!zoom->isVisible());
    });
    f.notes->zoomNotes(nullptr, QStringLiteral("10"));
    QVERIFY(ran);
    QCOMPARE(f.services.calls().size(), 1);
    QCOMPARE(f.services.calls().first().text, QStringLiteral("No notes found for Account # 10"));
    QCOMPARE(f.services.calls().first().icon, MessageIcon::Information);
}

// The window is built directly, without a dialog runner. It is shown first, so isVisible()
// afterwards shows that loadNotes() kept it open.
void TestNotes::zoomListsTheNotes()
{
    START(f);
    f.addNote(10, QDateTime(QDate(2025, 1, 2), QTime(10, 0)), QStringLiteral("Wrong Tax"),
              QStringLiteral("older"));
    f.addNote(10, QDateTime(QDate(2026, 1, 2), QTime(10, 0)), QStringLiteral("Rebill Account"),
              QStringLiteral("newer"));
    ZoomNotesWindow zoom(*f.context, QStringLiteral("10"));
    zoom.show();
    QVERIFY(zoom.loadNotes());
    QVERIFY(zoom.isVisible());
    QCOMPARE(zoom.windowTitle(), QStringLiteral("NOTES"));
    auto *account = zoom.findChild<QLineEdit *>(QStringLiteral("txtFields_0"));
    QCOMPARE(account->text(), QStringLiteral("10"));
    // The account box is disabled, so its text is drawn in the style's disabled colours; the block
    // below checks that it stays readable.
    QVERIFY(!account->isEnabled());
    // The number is legible on its grey box: its darkest pixels stand out
    // from the box's most common colour by the contrast ratio asked of text (4.5).
    {
        const QImage shot = account->grab().toImage();
        QHash<QRgb, int> counts;
        double darkest = 1.0;
        // sRGB relative luminance. Each channel is linearised, then weighted 0.2126, 0.7152 and
        // 0.0722 for red, green and blue.
        auto luminance = [](QRgb rgb) {
            auto channel = [](int v) {
                const double c = v / 255.0;
                return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
        };
        // A 3-pixel margin is skipped so the box's frame does not count as text or background.
        for (int y = 3; y < shot.height() - 3; ++y) {
            for (int x = 3; x < shot.width() - 3; ++x) {
                const QRgb rgb = shot.pixel(x, y);
                ++counts[rgb];
                darkest = std::min(darkest, luminance(rgb));
            }
        }
        QRgb background = 0;
        // Picks the colour with the highest pixel count as the background; on equal counts the
        // colour met first is kept.
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > counts.value(background))
                background = it.key();
        }
        // The contrast ratio is (lighter + 0.05) / (darker + 0.05). For example, a white
        // background (1.0) with black text (0.0) gives 1.05 / 0.05 = 21; 4.5 is the lowest ratio
        // accepted.
        const double contrast = (luminance(background) + 0.05) / (darkest + 0.05);
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("contrast %1").arg(contrast)));
    }
    FlexGrid *grid = zoom.grid();
    QCOMPARE(grid->rowCount(), 2);
    // mid(1) drops the date column. The newer note must come first.
    QCOMPARE(gridRow(*grid, 1).mid(1), (QStringList{"Rebill Account", "newer"}));
    QCOMPARE(gridRow(*grid, 2).mid(1), (QStringList{"Wrong Tax", "older"}));
    // The zoom grid's third column is about 8750 twips, wider than the 8524 set by
    // SetmsfNoteTitles.
    QVERIFY(qAbs(grid->columnWidthTwips(2) - 8750) < 20);
    QVERIFY(f.services.messages().isEmpty());
    // Enter goes back.
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(!zoom.isVisible());
}

// Each row starts from three notes: two for account 10 and one for account 20. Account 10 leaves 1
// row. Account 30 deletes nothing but still returns true and shows "Notes Deleted!". A blank,
// whitespace-only account returns false with no message.
void TestNotes::deleteNotes_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("done");
    QTest::addColumn<int>("left"); // notes left in the table

    QTest::newRow("account with notes") << "10" << true << 1;
    QTest::newRow("account without notes still says so") << "30" << true << 3;
    QTest::newRow("blank account number does nothing") << "  " << false << 3;
}

void TestNotes::deleteNotes()
{
    QFETCH(QString, account);
    QFETCH(bool, done);
    QFETCH(int, left);
    START(f);
    const QDateTime when(QDate(2026, 1, 2), QTime(10, 0));
    f.addNote(10, when, QStringLiteral("Wrong Tax"), QStringLiteral("a"));
    f.addNote(10, when, QStringLiteral("Wrong Tax"), QStringLiteral("b"));
    f.addNote(20, when, QStringLiteral("Wrong Tax"), QStringLiteral("c"));
    QCOMPARE(f.notes->deleteNotes(account), done);
    QCOMPARE(f.services.messages(), done ? QStringList{"Notes Deleted!"} : QStringList());
    QCOMPARE(f.context->sharedConnection()->scalar(QStringLiteral("select count(*) from Notes")).toInt(),
             left);
}

// An empty savedAs means the fake services have a printer; otherwise the report is saved to that
// path and the message names it on a second line.
void TestNotes::printNotes_data()
{
    QTest::addColumn<QString>("savedAs"); // where the report went without a printer
    QTest::addColumn<QString>("message");
    QTest::newRow("a printer") << ""
                               << "Report was sent to the printer...";
    QTest::newRow("no printer") << "/home/dana/Account Notes.pdf"
                                << "There is no printer on this computer. The report was saved as\n"
                                   "/home/dana/Account Notes.pdf";
}

// Two accounts are seeded, and only account 10 may appear in the report. The report is landscape,
// with Collector, Account, Company and Notes columns, and printedAt equal to the fixed clock.
void TestNotes::printNotes()
{
    QFETCH(QString, savedAs);
    QFETCH(QString, message);
    START(f);
    f.services.setPrintSavedAs(savedAs);
    auto c = f.context->sharedConnection();
    c->exec(
        QStringLiteral("INSERT INTO Account (Account, Company, Collector, Notes) VALUES (?, ?, ?, ?)"),
        {10, QStringLiteral("Acme Air Freight"), QStringLiteral("JKL"), QStringLiteral("Call back Monday")});
    c->exec(QStringLiteral("INSERT INTO Account (Account, Company, Collector, Notes) VALUES (?, ?, ?, ?)"),
            {20, QStringLiteral("Other"), QStringLiteral("ABC"), QStringLiteral("not this one")});
    QVERIFY(f.notes->printNotes(QStringLiteral("10")));

    QCOMPARE(f.services.count(FakeDesktopServices::Kind::Print), 1);
    const ReportDocument report = *f.services.lastReport();
    QCOMPARE(report.columnTitles, (QStringList{"Collector", "Account", "Company", "Notes"}));
    QCOMPARE(report.rows.size(), 1);
    QCOMPARE(report.rows.first().at(0).toString(), QStringLiteral("JKL"));
    QCOMPARE(report.rows.first().at(1).toInt(), 10);
    QCOMPARE(report.rows.first().at(3).toString(), QStringLiteral("Call back Monday"));
    QVERIFY(report.landscape);
    QCOMPARE(report.printedAt, f.clock.now());

    // Busy while printing, the arrow again before the closing message.
    const QList<FakeDesktopServices::Call> &calls = f.services.calls();
    // Exactly four calls: busy on, the one print call, busy off, then the message.
    QCOMPARE(calls.size(), 4);
    QVERIFY(calls.at(0).kind == FakeDesktopServices::Kind::Busy && calls.at(0).busy);
    QVERIFY(calls.at(2).kind == FakeDesktopServices::Kind::Busy && !calls.at(2).busy);
    // One message, saying where the report went.
    QCOMPARE(f.services.messages(), QStringList{message});
    QCOMPARE(calls.at(3).text, message);
    QCOMPARE(calls.at(3).title, QStringLiteral("Printing the report..."));
    QCOMPARE(calls.at(3).icon, MessageIcon::Information);
}

// setReportResult makes the fake report fail with that text. printNotes returns false, shows the
// text as its only message, and turns the busy pointer off.
void TestNotes::printFailureIsShown()
{
    START(f);
    f.services.setReportResult(QStringLiteral("The printer is out of paper."));
    QVERIFY(!f.notes->printNotes(QStringLiteral("10")));
    QCOMPARE(f.services.messages(), QStringList{"The printer is out of paper."});
    QVERIFY(!f.services.isBusy());
}

QTEST_MAIN(TestNotes)
#include "tst_notes.moc"
