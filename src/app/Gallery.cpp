/*
 * Renders pictures of the program's windows into a folder without a user at the screen.
 * renderGallery builds an AppContext over HeadlessServices and the system clock, makes the folder
 * and registers the subsystems. It then opens each window in turn, fills some with sample input,
 * saves each through saveGalleryShot, and hands the account screen, the context and the folder to
 * one function per area. ok gathers every result, so a failed shot still lets the rest be saved
 * but makes the exit code 1; a screen that will not load stops the run at once.
 */
#include "Gallery.h"
#include "Subsystems.h"

#include "accounts/AccountScreen.h"
#include "accounts/AddAccountDialog.h"
#include "accounts/AddCollectorDialog.h"
#include "accounts/AddContactsWindow.h"
#include "accounts/AssignCollectorWindow.h"
#include "accounts/BackupCommands.h"
#include "accounts/CalculatorWindow.h"
#include "accounts/ChangeCollectorDialog.h"
#include "accounts/ChooseCollectorDialog.h"
#include "accounts/CodeListDialog.h"
#include "accounts/CollectorDayCommands.h"
#include "accounts/ContactsWindow.h"
#include "accounts/EditAccountDialog.h"
#include "accounts/EditColFieldsDialog.h"
#include "accounts/EditCollectorDialog.h"
#include "accounts/EditNoteDialog.h"
#include "accounts/EditPhoneFaxDialog.h"
#include "accounts/EditStatusDialog.h"
#include "accounts/FiltersDialog.h"
#include "accounts/GetSearchDialog.h"
#include "accounts/HandleTaskDialog.h"
#include "accounts/MyRecallsWindow.h"
#include "accounts/Notes.h"
#include "accounts/OptionsDialog.h"
#include "accounts/SearchAccountDialog.h"
#include "accounts/SearchCompaniesDialog.h"
#include "accounts/SearchKinds.h"
#include "accounts/SearchOthersDialog.h"
#include "accounts/SetRecallDialog.h"
#include "accounts/SplashWindow.h"
#include "accounts/ViewRecallWindow.h"
#include "accounts/ZoomNotesWindow.h"
#include "core/db/RecordSet.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/DesktopServices.h"
#include "core/platform/ProgramInfo.h"
#include "ui/AboutWindow.h"
#include "ui/HelpService.h"
#include "ui/HelpWindow.h"
#include "ui/ReportPreviewDialog.h"
#include "ui/ReportSource.h"
#include "ui/SignOnDialog.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrinter>
#include <QWidget>

#include <cstdio>

namespace torvale {

namespace {

// Desktop services for a run without a user: messages are printed, questions
// take their first answer, nothing is handed to other programs.
class HeadlessServices final : public DesktopServices
{
public:
    MessageAnswer message(const QString &text, const QString &title, MessageIcon,
                          MessageButtons buttons) override
    {
        // The message goes to standard error as "title: text", with the program's name when no
        // title is given.
        std::fprintf(stderr, "%s: %s\n", qPrintable(title.isEmpty() ? programName() : title),
                     qPrintable(text));
        // The first button of each set is taken as the answer: Ok for Ok and OkCancel, Yes for
        // YesNo and YesNoCancel.
        switch (buttons) {
        case MessageButtons::Ok:
        case MessageButtons::OkCancel:
            return MessageAnswer::Ok;
        case MessageButtons::YesNo:
        case MessageButtons::YesNoCancel:
            return MessageAnswer::Yes;
        }
        // Reached only by a value outside the enum's cases.
        return MessageAnswer::Ok;
    }
    std::optional<QString> input(const QString &, const QString &, const QString &defaultText) override
    {
        // Behaves as if the user accepted the default text.
        return defaultText;
    }
    std::optional<QString> saveFileName(const QString &, const QString &, const QString &) override
    {
        // Behaves as a cancelled save dialog, so nothing is written to a file the user would
        // choose.
        return std::nullopt;
    }
    void beep() override {}
    void notify(const QString &, const QString &) override {}
    void setBusyPointer(bool) override {}
    // Unlike the other calls this one still runs the event loop, so windows that wait on events
    // can make progress.
    void processEvents() override { QApplication::processEvents(); }
    bool openInEditor(const QString &) override { return false; }
    bool openUrl(const QUrl &) override { return false; }
    // No preview is shown; an empty string and a default print outcome are handed back.
    QString previewReport(const ReportDocument &) override { return QString(); }
    PrintOutcome printReport(const ReportDocument &) override { return {}; }
};

bool save(QWidget *window, const QString &folder)
{
    return saveGalleryShot(window, folder);
}

void type(QWidget *window, const QString &keys)
{
    // Only key presses are sent, no releases: a newline becomes Return with no text, and any other
    // character uses its code as the key and carries itself as text, so "1250.75*3\n" gives nine
    // character presses and then Return.
    for (const QChar c : keys) {
        const int key = c == QLatin1Char('\n') ? int(Qt::Key_Return) : int(c.unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier,
                        c == QLatin1Char('\n') ? QString() : QString(c));
        // sendEvent delivers at once to the window object itself, not through the event queue.
        QApplication::sendEvent(window, &press);
    }
}

} // namespace

bool galleryReports(const GalleryPage &page);
bool galleryAging(const GalleryPage &page);
bool galleryPortfolioAging(const GalleryPage &page);
bool galleryCollections(const GalleryPage &page);

int renderGallery(const QString &dataFolder, const QString &connectionString, const QString &folder)
{
    // Declared before the context so that they are destroyed after it.
    HeadlessServices services;
    SystemClock clock;
    AppContext context(services, clock, dataFolder, connectionString);
    // mkpath succeeds when the folder already exists; a failure returns 1 before any window is
    // opened.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "Cannot create the folder %s\n", qPrintable(QDir::toNativeSeparators(folder)));
        return 1;
    }
    registerSubsystems();
    bool ok = true;
    {
        SplashWindow splash;
        // save is called before ok is read, so a shot is still taken after an earlier failure; "ok
        // && save(...)" would skip every later shot.
        ok = save(&splash, folder) && ok;
    }
    {
        // On a shared server that asks for a password, before the account screen.
        SignOnDialog signOn;
        // A sample user name so the shot shows a filled field.
        signOn.setUserName(QStringLiteral("dwhitfield"));
        ok = save(&signOn, folder) && ok;
    }
    {
        AccountScreen screen(context);
        // Returns 1 at once, without the later shots, since they are all built on the loaded
        // screen.
        if (!screen.load())
            return 1;
        // A fixed size keeps the screen's shot the same size on every run.
        screen.resize(1366, 728);
        installCollectorDay(screen)->day().refresh(); // as the first tick of the timer does
        ok = save(&screen, folder) && ok;

        OptionsDialog options(context.services(), context.dataFolder(), &screen);
        ok = save(&options, folder) && ok;

        BackupWindow backup(&screen);
        backup.setStatus(QStringLiteral("Copying the database..."));
        // Sample state: 62 of 100 with a status text, so the shot shows the bar part way.
        backup.setProgress(62, 100);
        ok = save(&backup, folder) && ok;

        CalculatorWindow calculator(&screen);
        // Types an expression and Return into the calculator before its shot.
        type(&calculator, QStringLiteral("1250.75*3\n"));
        ok = save(&calculator, folder) && ok;

        // These dialogs write their choices into the screen's dialog results and work on the
        // account the screen shows.
        SetRecallDialog setRecall(screen.dialogResults(), context.clock(), screen.shownAccount(), &screen);
        ok = save(&setRecall, folder) && ok;
        HandleTaskDialog task(screen.dialogResults(), QStringLiteral("Call Account ") + screen.shownAccount(),
                              &screen);
        ok = save(&task, folder) && ok;
        ViewRecallWindow viewRecall(context, &screen);
        viewRecall.setAccount(screen.shownAccount());
        ok = save(&viewRecall, folder) && ok;
        {
            // The collector's day: My Recalls and the notice of recalls due on other accounts.
            CollectorDayCommands *day = installCollectorDay(screen);
            day->day().refresh();
            MyRecallsWindow *mine = day->showMyRecalls();
            ok = save(mine, folder) && ok;
            // Closed once saved.
            mine->close();
            RecallNoticeWindow notice(&screen);
            QList<DayRecall> due;
            // At most three of the recalls dated today are put on the notice.
            for (const DayRecall &r : day->day().recalls())
                if (r.day == context.clock().today() && due.size() < 3)
                    due << r;
            notice.addRecalls(due);
            // The overdue line is added only when the day counted overdue recalls at its start.
            if (day->day().overdueAtStart() > 0)
                notice.showOverdue(day->day().overdueAtStart());
            ok = save(&notice, folder) && ok;
            notice.close();
            // The day's own notice window, if it has one, is closed too.
            if (day->notice())
                day->notice()->close();
        }

        CodeListDialog codeList(&screen);
        ok = save(&codeList, folder) && ok;
        EditNoteDialog editNote(&screen);
        ok = save(&editNote, folder) && ok;
        ZoomNotesWindow zoomNotes(context, screen.shownAccount(), &screen);
        zoomNotes.loadNotes();
        ok = save(&zoomNotes, folder) && ok;
        {
            // A report preview of the shown account's notes.
            RecordSet notes;
            // The notes of the shown account; the account text is passed as a number.
            notes.open(context.sharedConnection(), Notes::notesSql(context.sharedConnection()->dialect()),
                       {screen.shownAccount().toLongLong()});
            // The report's lblAcc field shows the shown account.
            ReportDocument report =
                reportFromRecordSet(notes, QStringLiteral("Collection Notes"), clock.now(),
                                    {{QStringLiteral("lblAcc"), screen.shownAccount()}});
            QPrinter printer;
            // The preview uses this printer and the headless services.
            ReportPreviewDialog preview(report, clock.now(), &printer, services, &screen);
            preview.setObjectName(QStringLiteral("rptPreview"));
            preview.resize(1100, 800);
            ok = save(&preview, folder) && ok;
        }

        GetSearchDialog getSearch(screen.dialogResults(), &screen);
        ok = save(&getSearch, folder) && ok;
        SearchAccountDialog searchAccount(screen.dialogResults(), &screen);
        ok = save(&searchAccount, folder) && ok;
        SearchCompaniesDialog searchCompanies(screen.dialogResults(), &screen);
        ok = save(&searchCompanies, folder) && ok;
        SearchOthersDialog searchOthers(screen.dialogResults(), &screen);
        // The kind at index 2 of SearchKinds::all().
        searchOthers.setKind(SearchKinds::all().at(2));
        ok = save(&searchOthers, folder) && ok;
        FiltersDialog filters(screen.dialogResults(), &screen);
        ok = save(&filters, folder) && ok;
        ChooseCollectorDialog chooseCollector(screen.dialogResults(), context.sharedConnection(), &screen);
        ok = save(&chooseCollector, folder) && ok;
        ChangeCollectorDialog changeCollector(screen.dialogResults(), &screen);
        ok = save(&changeCollector, folder) && ok;
        AssignCollectorWindow assign(context, screen.dialogResults(), screen.shownAccount(), &screen);
        assign.load();
        ok = save(&assign, folder) && ok;

        AddAccountDialog addAccount(context, &screen);
        ok = save(&addAccount, folder) && ok;
        EditAccountDialog editAccount(services, screen.dialogResults(), &screen);
        ok = save(&editAccount, folder) && ok;
        EditColFieldsDialog editContact(EditColFieldsDialog::Layout::ContactEmail, screen.dialogResults(),
                                        &screen);
        ok = save(&editContact, folder) && ok;
        EditColFieldsDialog editAddress(EditColFieldsDialog::Layout::Address, screen.dialogResults(),
                                        &screen);
        // The second dialog of the same class gets a name of its own, so the two shots do not
        // share an object name.
        editAddress.setObjectName(editAddress.objectName() + QStringLiteral("_Address"));
        ok = save(&editAddress, folder) && ok;
        EditCollectorDialog editCollector(screen.dialogResults(), &screen);
        ok = save(&editCollector, folder) && ok;
        EditPhoneFaxDialog editPhone(screen.dialogResults(), &screen);
        ok = save(&editPhone, folder) && ok;
        EditStatusDialog editStatus(screen.dialogResults(), &screen);
        ok = save(&editStatus, folder) && ok;
        AddCollectorDialog addCollector(context, &screen);
        ok = save(&addCollector, folder) && ok;
        ContactsWindow contacts(
            context, [&screen] { return screen.shownAccount(); }, &screen);
        ok = save(&contacts, folder) && ok;
        AddContactsWindow addContacts(context, screen.shownAccount(), &screen);
        ok = save(&addContacts, folder) && ok;

        // The help window at the collector's page, then searching; the About window.
        {
            HelpService help(services);
            help.showPage(QStringLiteral("collector.md"));
            ok = save(help.window(), folder) && ok;
            help.showHelpSearch();
            help.window()->txtSearch()->setText(QStringLiteral("work"));
            // Renamed so the search shot has a name apart from the page shot taken from the same
            // window.
            help.window()->setObjectName(QStringLiteral("frmHelp_Search"));
            ok = save(help.window(), folder) && ok;
        }
        {
            // The About window's program information comes from the connection string and the
            // shared connection.
            AboutWindow about(programInfo(context.connectionString(), context.sharedConnection().get()),
                              &screen);
            ok = save(&about, folder) && ok;
        }

        // Each area's windows, one line per area:
        const GalleryPage page{screen, context, folder};
        // As with save, each area runs first and ok is read after, so every area is rendered even
        // after one fails.
        ok = galleryReports(page) && ok;
        ok = galleryPayments(page) && ok;
        ok = galleryRemit(page) && ok;
        ok = galleryAging(page) && ok;
        ok = galleryPortfolioAging(page) && ok;
        ok = galleryCollections(page) && ok;
        ok = galleryExchange(page) && ok;
        ok = galleryLedger(page) && ok;
        ok = galleryTracking(page) && ok;
    }
    // 0 only when every shot and every area succeeded.
    return ok ? 0 : 1;
}

} // namespace torvale
