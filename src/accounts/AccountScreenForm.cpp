/*
 * Builds every widget of the account screen inside a main window: a command strip with list
 * navigation, four groups of account fields, the risk summary beside the notes-to-agency box, the
 * note grid, hidden dialog result slots and a six-panel status bar. It ends by chaining a tab
 * order. The small helpers give widgets fixed object-name patterns and the same look, and every
 * bound field starts disabled. setupUi fills the form's pointer members, so a form's pointers are
 * those of the last window it was set up on.
 */
#include "accounts/AccountScreenForm.h"

#include "accounts/RiskSummaryPanel.h"
#include "core/db/Schema.h"
#include "ui/ButtonPictures.h"
#include "ui/FlexGrid.h"
#include "ui/ValueLabel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace torvale {

namespace {

// Icon edge in pixels for the picture buttons; the restriction button uses a smaller 20-pixel icon
// instead.
const int pictureSize = 32;

// A bound field of the account; it holds no more than its column does.
QLineEdit *makeField(QWidget *parent, int index, const QString &accessibleName, const char *column = nullptr)
{
    // Only fields given a column get a length limit. For example, the State field reads the length
    // of the Account table's State column; a length of zero or less leaves the toolkit's default.
    const int maxLength =
        column ? Schema::columnLength(QStringLiteral("Account"), QString::fromLatin1(column)) : 0;
    auto *edit = new QLineEdit(parent);
    // The index goes into the name, so txtFields[10] is named "txtFields_10".
    edit->setObjectName(QStringLiteral("txtFields_%1").arg(index));
    edit->setAccessibleName(accessibleName);
    QFont f = edit->font();
    f.setBold(true);
    edit->setFont(f);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    // Every bound field starts disabled; the central widget's style sheet keeps disabled text dark
    // enough to read.
    edit->setEnabled(false);
    return edit;
}

QLabel *caption(const QString &text, QWidget *parent, QWidget *buddy = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

QToolButton *pictureButton(QWidget *parent, const char *name, const QString &text, Picture picture,
                           const QString &toolTip = QString())
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(buttonPicture(picture));
    button->setIconSize(QSize(pictureSize, pictureSize));
    // Two styles. With no text, the button shows only its icon, uses the tool tip as its
    // accessible name and is at least 44 by 44. With text, the text sits under the icon and the
    // '&' mnemonic marks are stripped for the tool tip and name, so "Add &Note" reads "Add Note".
    if (text.isEmpty()) {
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setToolTip(toolTip);
        button->setAccessibleName(toolTip);
        button->setMinimumSize(44, 44);
    } else {
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setToolTip(toolTip.isEmpty() ? QString(text).remove(QLatin1Char('&')) : toolTip);
        button->setAccessibleName(QString(text).remove(QLatin1Char('&')));
        button->setMinimumSize(84, 60);
    }
    // Strong focus lets both Tab and a click give the button focus, which the tab order chained at
    // the end relies on.
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QGroupBox *group(QWidget *parent, const char *name, const QString &title)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// The number counts from 1 for the object name while the panels array counts from 0, so panels[0]
// is "StatusBar1_Panel1".
QLabel *panel(QStatusBar *bar, int number, const QString &accessibleName, int minimumWidth)
{
    auto *label = new QLabel(bar);
    label->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(number));
    nameFollowsText(label, accessibleName); // "Mode: Collector"
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(minimumWidth);
    label->setContentsMargins(6, 0, 6, 0);
    return label;
}

} // namespace

void AccountScreenForm::setupUi(QMainWindow *window)
{
    // The window's object name is fixed here, not taken from the title.
    window->setObjectName(QStringLiteral("TORVALE"));
    window->setWindowTitle(QObject::tr("Account"));

    auto *central = new QWidget(window);
    central->setObjectName(QStringLiteral("centralWidget"));
    // Disabled account fields are read all day: dark text, not the toolkit's grey.
    central->setStyleSheet(QStringLiteral("QLineEdit:disabled { color: #1a1f2b; background: #eef1f5; }"));
    window->setCentralWidget(central);
    auto *root = new QVBoxLayout(central);
    root->setContentsMargins(8, 6, 8, 6);
    root->setSpacing(6);

    // The command strip.
    auto *commands = new QHBoxLayout;
    commands->setSpacing(4);
    // The six command buttons sit left; the stretch after them pushes the navigation group to the
    // right edge.
    cmdSearch = pictureButton(central, "cmdSearch", QObject::tr("Search"), Picture::Search);
    cmdRecall = pictureButton(central, "cmdRecall", QObject::tr("Recall"), Picture::Recall);
    cmdEditRecalls =
        pictureButton(central, "cmdEditRecalls", QObject::tr("Edit Recalls"), Picture::EditRecalls);
    cmdViewer = pictureButton(central, "cmdViewer", QObject::tr("Invoices"), Picture::Invoices);
    cmdPayments = pictureButton(central, "cmdPayments", QObject::tr("Payments"), Picture::Payments);
    cmdContact = pictureButton(central, "cmdContact", QObject::tr("Contact"), Picture::Contact);
    for (QToolButton *b : {cmdSearch, cmdRecall, cmdEditRecalls, cmdViewer, cmdPayments, cmdContact})
        commands->addWidget(b);
    commands->addStretch(1);
    auto *navigation = group(central, "fraNavigation", QObject::tr("Accounts"));
    auto *navLayout = new QHBoxLayout(navigation);
    navLayout->setContentsMargins(6, 2, 6, 4);
    navLayout->setSpacing(2);
    cmdFirst = pictureButton(navigation, "cmdFirst", QString(), Picture::First, QObject::tr("First Account"));
    cmdPrevious = pictureButton(navigation, "cmdPrevious", QString(), Picture::Previous,
                                QObject::tr("Previous Account"));
    cmdNext = pictureButton(navigation, "cmdNext", QString(), Picture::Next, QObject::tr("Next Account"));
    cmdLast = pictureButton(navigation, "cmdLast", QString(), Picture::Last, QObject::tr("Last Account"));
    // navigationButtons gives First, Previous, Next and Last in that order, which is the order
    // they are laid out.
    for (QToolButton *b : navigationButtons())
        navLayout->addWidget(b);
    commands->addWidget(navigation);
    root->addLayout(commands);

    // The account.
    auto *details = new QHBoxLayout;
    details->setSpacing(6);

    auto *fraAccount = group(central, "fraAccount", QObject::tr("Account"));
    auto *accountGrid = new QGridLayout(fraAccount);
    // Field indices do not follow screen position: this group holds 0, 1, 7, 15, 11 and 10, and
    // only the collector field gets a column length limit.
    txtFields[0] = makeField(fraAccount, 0, QObject::tr("Account"));
    txtFields[1] = makeField(fraAccount, 1, QObject::tr("Company"));
    txtFields[7] = makeField(fraAccount, 7, QObject::tr("Portfolio"));
    txtFields[15] = makeField(fraAccount, 15, QObject::tr("Balance"));
    txtFields[15]->setAlignment(Qt::AlignRight | Qt::AlignVCenter); // an amount
    txtFields[11] = makeField(fraAccount, 11, QObject::tr("Start"));
    txtFields[10] = makeField(fraAccount, 10, QObject::tr("Collector"), "Collector");
    // Four grid columns: captions in 0 and 2, fields in 1 and 3; Company and Portfolio span
    // columns 1 to 3.
    accountGrid->addWidget(caption(QObject::tr("Account:"), fraAccount, txtFields[0]), 0, 0);
    accountGrid->addWidget(txtFields[0], 0, 1);
    accountGrid->addWidget(caption(QObject::tr("Collector"), fraAccount, txtFields[10]), 0, 2);
    accountGrid->addWidget(txtFields[10], 0, 3);
    accountGrid->addWidget(caption(QObject::tr("Company:"), fraAccount, txtFields[1]), 1, 0);
    accountGrid->addWidget(txtFields[1], 1, 1, 1, 3);
    accountGrid->addWidget(caption(QObject::tr("Portfolio:"), fraAccount, txtFields[7]), 2, 0);
    accountGrid->addWidget(txtFields[7], 2, 1, 1, 3);
    accountGrid->addWidget(caption(QObject::tr("Balance"), fraAccount, txtFields[15]), 3, 0);
    accountGrid->addWidget(txtFields[15], 3, 1);
    accountGrid->addWidget(caption(QObject::tr("Start"), fraAccount, txtFields[11]), 3, 2);
    accountGrid->addWidget(txtFields[11], 3, 3);
    // Only the field columns stretch, so the captions keep their natural width.
    accountGrid->setColumnStretch(1, 1);
    accountGrid->setColumnStretch(3, 1);
    // The four groups share the row's width by stretch 4, 3, 4 and 2.
    details->addWidget(fraAccount, 4);

    auto *fraAddress = group(central, "fraAddress", QObject::tr("Address"));
    auto *addressGrid = new QGridLayout(fraAddress);
    txtFields[2] = makeField(fraAddress, 2, QObject::tr("Address line 1"));
    txtFields[3] = makeField(fraAddress, 3, QObject::tr("Address line 2"));
    txtFields[4] = makeField(fraAddress, 4, QObject::tr("City"));
    txtFields[5] = makeField(fraAddress, 5, QObject::tr("State"), "State");
    txtFields[6] = makeField(fraAddress, 6, QObject::tr("Zip"), "Zip");
    // Widths come from font metrics, so they scale with the font: three W's for State and
    // "00000-00000" for Zip, each with 16 pixels of padding.
    txtFields[5]->setMaximumWidth(txtFields[5]->fontMetrics().horizontalAdvance(QStringLiteral("WWW")) + 16);
    txtFields[6]->setMaximumWidth(
        txtFields[6]->fontMetrics().horizontalAdvance(QStringLiteral("00000-00000")) + 16);
    addressGrid->addWidget(txtFields[2], 0, 0, 1, 3);
    addressGrid->addWidget(txtFields[3], 1, 0, 1, 3);
    addressGrid->addWidget(txtFields[4], 2, 0);
    addressGrid->addWidget(txtFields[5], 2, 1);
    addressGrid->addWidget(txtFields[6], 2, 2);
    addressGrid->setColumnStretch(0, 1);
    // The empty fourth row takes the spare height, keeping the fields at the top of the group.
    addressGrid->setRowStretch(3, 1);
    details->addWidget(fraAddress, 3);

    auto *fraContact = group(central, "fraContact", QObject::tr("Contact"));
    auto *contactGrid = new QGridLayout(fraContact);
    txtFields[9] = makeField(fraContact, 9, QObject::tr("Contact"), "Contact");
    txtFields[8] = makeField(fraContact, 8, QObject::tr("Email"), "Email");
    txtFields[12] = makeField(fraContact, 12, QObject::tr("Phone"));
    txtFields[13] = makeField(fraContact, 13, QObject::tr("Fax"));
    contactGrid->addWidget(caption(QObject::tr("Contact"), fraContact, txtFields[9]), 0, 0);
    contactGrid->addWidget(txtFields[9], 0, 1, 1, 3);
    contactGrid->addWidget(caption(QObject::tr("Email"), fraContact, txtFields[8]), 1, 0);
    contactGrid->addWidget(txtFields[8], 1, 1, 1, 3);
    contactGrid->addWidget(caption(QObject::tr("Phone"), fraContact, txtFields[12]), 2, 0);
    lblDebtorTime = new QLabel(fraContact);
    lblDebtorTime->setObjectName(QStringLiteral("lblDebtorTime"));
    lblDebtorTime->setAccessibleName(QObject::tr("Debtor's local time"));
    // Room for the longest text, "12:59 PM ChST, closed".
    lblDebtorTime->setMinimumWidth(
        lblDebtorTime->fontMetrics().horizontalAdvance(QStringLiteral("12:59 PM ChST, closed")) + 8);
    contactGrid->addWidget(txtFields[12], 2, 1);
    // Right under the phone number, so the number keeps its width.
    contactGrid->addWidget(lblDebtorTime, 3, 1, 1, 3);
    // The caption text starts with a space, which sets it off from the phone field beside it.
    contactGrid->addWidget(caption(QObject::tr(" Fax"), fraContact, txtFields[13]), 2, 2);
    contactGrid->addWidget(txtFields[13], 2, 3);
    contactGrid->setColumnStretch(1, 1);
    contactGrid->setColumnStretch(3, 1);
    contactGrid->setRowStretch(4, 1);
    details->addWidget(fraContact, 4);

    auto *fraRestriction = group(central, "fraRestriction", QObject::tr("Restriction"));
    auto *restrictionGrid = new QGridLayout(fraRestriction);
    lblWatchStatus = new QLabel(fraRestriction);
    lblWatchStatus->setObjectName(QStringLiteral("lblWatchStatus"));
    nameFollowsText(lblWatchStatus, QObject::tr("Restriction"));
    lblWatchStatus->setFrameShape(QFrame::Panel);
    lblWatchStatus->setFrameShadow(QFrame::Sunken);
    lblWatchStatus->setAlignment(Qt::AlignCenter);
    // The label paints its palette's window colour only because it fills its own background;
    // without this the colour set below would not show.
    lblWatchStatus->setAutoFillBackground(true);
    lblWatchStatus->setMinimumHeight(28);
    QFont watchFont = lblWatchStatus->font();
    watchFont.setBold(true);
    lblWatchStatus->setFont(watchFont);
    lblWatchReason = new QLabel(fraRestriction);
    lblWatchReason->setObjectName(QStringLiteral("lblWatchReason"));
    nameFollowsText(lblWatchReason, QObject::tr("Restriction reason"));
    lblWatchReason->setAutoFillBackground(true);
    // The reason label starts hidden and takes no room in the grid.
    lblWatchReason->hide();
    for (QLabel *l : {lblWatchStatus, lblWatchReason}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, QColor(192, 255, 255)); // the design colour, until the first change
        l->setPalette(pal);
    }
    // Field 14 is the account's status, limited to the Status column's length.
    txtFields[14] = makeField(fraRestriction, 14, QObject::tr("Status"), "Status");
    cmdRestrict = new QToolButton(fraRestriction);
    cmdRestrict->setObjectName(QStringLiteral("cmdRestrict"));
    cmdRestrict->setText(QObject::tr("Change"));
    cmdRestrict->setAccessibleName(QObject::tr("Change"));
    cmdRestrict->setToolTip(QObject::tr("Change the cash restriction"));
    cmdRestrict->setIcon(buttonPicture(Picture::Restrict));
    // A smaller icon than the picture buttons, with the text beside it, so the button fits the
    // narrow restriction group.
    cmdRestrict->setIconSize(QSize(20, 20));
    cmdRestrict->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    cmdRestrict->setFocusPolicy(Qt::StrongFocus);
    restrictionGrid->addWidget(lblWatchStatus, 0, 0, 1, 2);
    restrictionGrid->addWidget(caption(QObject::tr("Status"), fraRestriction, txtFields[14]), 1, 0);
    restrictionGrid->addWidget(txtFields[14], 1, 1);
    restrictionGrid->addWidget(cmdRestrict, 2, 0, 1, 2, Qt::AlignRight);
    restrictionGrid->setRowStretch(3, 1);
    details->addWidget(fraRestriction, 2);
    root->addLayout(details);

    // Field 16 is made so the array holds a widget at every index, but it is hidden, put in no
    // layout and left out of the tab order.
    txtFields[16] = makeField(central, 16, QObject::tr("Last worked"));
    txtFields[16]->hide();

    // Risk summary and the notes that go to the agency.
    auto *middle = new QHBoxLayout;
    middle->setSpacing(6);
    riskSummary = new RiskSummaryPanel(central);
    // The risk summary takes three parts of the row's width and the notes box two.
    middle->addWidget(riskSummary, 3);
    auto *fraDravo = group(central, "fraMessageNote", QObject::tr("Notes going to Dravo"));
    auto *dravoLayout = new QHBoxLayout(fraDravo);
    txtMessageNote = new QPlainTextEdit(fraDravo);
    txtMessageNote->setObjectName(QStringLiteral("txtMessageNote"));
    txtMessageNote->setAccessibleName(QObject::tr("Notes going to Dravo"));
    txtMessageNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the note box instead of typing a tab character into it.
    txtMessageNote->setTabChangesFocus(true);
    // About seven lines: the spare height of the window goes to the note list.
    txtMessageNote->setMaximumHeight(txtMessageNote->fontMetrics().lineSpacing() * 7 + 12);
    dravoLayout->addWidget(txtMessageNote, 1);
    auto *webButtons = new QVBoxLayout;
    cmdGetAdvice = pictureButton(fraDravo, "cmdGetAdvice", QString(), Picture::Advice,
                                 QObject::tr("Get FREE advice from a Collection Executive"));
    cmdDravo = pictureButton(fraDravo, "cmdDravo", QString(), Picture::SendToAgency,
                             QObject::tr("Send an account to Dravo for one FREE collection"));
    webButtons->addWidget(cmdGetAdvice);
    webButtons->addWidget(cmdDravo);
    webButtons->addStretch(1);
    dravoLayout->addLayout(webButtons);
    middle->addWidget(fraDravo, 2);
    root->addLayout(middle);

    // The collection notes.
    auto *fraNotes = group(central, "fraNotes", QObject::tr("Collection Notes"));
    auto *notesLayout = new QHBoxLayout(fraNotes);
    msfNotes = new FlexGrid(fraNotes);
    msfNotes->setObjectName(QStringLiteral("msfNotes"));
    msfNotes->setAccessibleName(QObject::tr("Collection Notes"));
    msfNotes->setAlternatingRowColors(true);
    // The grid shows no header, and its last column stretches to fill the width.
    msfNotes->horizontalHeader()->setVisible(false);
    msfNotes->horizontalHeader()->setStretchLastSection(true);
    notesLayout->addWidget(msfNotes, 1);
    auto *noteButtons = new QVBoxLayout;
    cmdAddNote = pictureButton(fraNotes, "cmdAddNote", QObject::tr("Add &Note"), Picture::AddNote);
    cmdZoomNotes =
        pictureButton(fraNotes, "cmdZoomNotes", QString(), Picture::ZoomNotes, QObject::tr("Zoom Notes"));
    // The icon-only zoom button would be 44 wide; this makes it as wide as Add Note, which is at
    // least 84.
    cmdZoomNotes->setMinimumSize(84, 48);
    noteButtons->addWidget(cmdAddNote);
    noteButtons->addWidget(cmdZoomNotes);
    noteButtons->addStretch(1);
    notesLayout->addLayout(noteButtons);
    // Stretch 1 here, against none for the rows above, gives the note group the window's spare
    // height.
    root->addWidget(fraNotes, 1);

    // The dialog result slots: hidden labels other windows read and write.
    lblConnectStatus = new QLabel(central);
    lblConnectStatus->setObjectName(QStringLiteral("lblConnectStatus"));
    lblConnectStatus->setAccessibleName(QObject::tr("Dialog status"));
    lblConnectStatus->hide();
    // Two value slots, named lblConnectValue_0 and lblConnectValue_1, with accessible names
    // numbered 1 and 2.
    for (int i = 0; i < 2; ++i) {
        lblConnectValue[size_t(i)] = new QLabel(central);
        lblConnectValue[size_t(i)]->setObjectName(QStringLiteral("lblConnectValue_%1").arg(i));
        lblConnectValue[size_t(i)]->setAccessibleName(QObject::tr("Dialog value %1").arg(i + 1));
        lblConnectValue[size_t(i)]->hide();
    }

    StatusBar1 = new QStatusBar(window);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    window->setStatusBar(StatusBar1);
    panels[0] = panel(StatusBar1, 1, QObject::tr("Mode"), 110);
    panels[1] = panel(StatusBar1, 2, QObject::tr("Account list"), 110);
    panels[2] = panel(StatusBar1, 3, QObject::tr("Position in the list"), 140);
    panels[3] = panel(StatusBar1, 4, QObject::tr("Recalls"), 140);
    panels[4] = panel(StatusBar1, 5, QObject::tr("Date"), 90);
    panels[5] = panel(StatusBar1, 6, QObject::tr("Time"), 80);
    StatusBar1->addWidget(panels[0]);
    StatusBar1->addWidget(panels[1]);
    // Panel 3 stretches to take the spare width; panels 4 to 6 are permanent widgets, kept at the
    // right end of the bar.
    StatusBar1->addWidget(panels[2], 1);
    StatusBar1->addPermanentWidget(panels[3]);
    StatusBar1->addPermanentWidget(panels[4]);
    StatusBar1->addPermanentWidget(panels[5]);

    // Reading order: the commands, the list moves, the account, the notes.
    QList<QWidget *> order{cmdSearch,  cmdRecall, cmdEditRecalls, cmdViewer, cmdPayments,
                           cmdContact, cmdFirst,  cmdPrevious,    cmdNext,   cmdLast};
    // Fields join the chain in this listed order, not in index order or grid order; field 16 is
    // absent.
    for (int i : {0, 7, 1, 15, 11, 10, 2, 3, 4, 5, 6, 9, 8, 12, 13, 14})
        order << txtFields[size_t(i)];
    order << cmdRestrict << txtMessageNote << cmdGetAdvice << cmdDravo << msfNotes << cmdAddNote
          << cmdZoomNotes;
    // setTabOrder(a, b) puts b after a, so chaining n widgets takes n − 1 calls, each from the
    // previous widget to the next.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

} // namespace torvale
