/*
 * Builds the fixed-size white start window with the logo, product name, version, a red trial link
 * and Start and Quit buttons. Each way out goes through choose, which marks a choice, hides and
 * closes the window, and then emits the matching signal. Escape and the close box both end as
 * quitChosen. The m_chosen flag keeps closeEvent from emitting quitChosen as well when the close
 * came from choose.
 */
#include "accounts/SplashWindow.h"
#include "ui/WindowPlacement.h"

#include "ui/ButtonPictures.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace torvale {

SplashWindow::SplashWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(tr("Torvale"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setAccessibleName(tr("Torvale logo"));
    picture->setPixmap(productLogo(128));

    auto *name = new QLabel(tr("Torvale"), this);
    name->setObjectName(QStringLiteral("lblProductName"));
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 2.6);
    big.setBold(true);
    name->setFont(big);
    name->setStyleSheet(QStringLiteral("color: #2b4c7e;"));
    auto *tagLine = new QLabel(tr("Collections workbench for air-cargo receivables"), this);
    tagLine->setObjectName(QStringLiteral("lblTagLine"));
    // TORVALE_VERSION is a macro that must expand to a string literal, as QStringLiteral requires.
    auto *version = new QLabel(tr("Version %1").arg(QStringLiteral(TORVALE_VERSION)), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    version->setStyleSheet(QStringLiteral("color: #666666;"));

    m_start = new QPushButton(buttonPicture(Picture::Start), tr("&Start"), this);
    m_start->setObjectName(QStringLiteral("cmdStart"));
    m_start->setAccessibleName(tr("Start"));
    m_back = new QPushButton(buttonPicture(Picture::Quit), tr("&Quit"), this);
    m_back->setObjectName(QStringLiteral("cmdBack"));
    m_back->setAccessibleName(tr("Quit"));
    for (QPushButton *b : {m_start, m_back}) {
        b->setIconSize(QSize(24, 24));
        b->setMinimumSize(120, 40);
    }
    m_start->setDefault(true);

    m_freeTry = new QLabel(this);
    m_freeTry->setObjectName(QStringLiteral("lblFreeTry"));
    const QString freeTry =
        tr("Get my FREE collection from a professional collection agency for trying Torvale");
    m_freeTry->setAccessibleName(freeTry);
    // The text is HTML-escaped before it goes into the link markup, so a translation containing &
    // or < shows as plain text.
    m_freeTry->setText(
        QStringLiteral("<a href=\"FreeTrial.htm\" style=\"color:#ff0000; text-decoration:underline;\">%1</a>")
            .arg(freeTry.toHtmlEscaped()));
    // Links answer to mouse and keyboard, and StrongFocus lets Tab reach the label so the keyboard
    // can activate the link.
    m_freeTry->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_freeTry->setFocusPolicy(Qt::StrongFocus);
    m_freeTry->setWordWrap(true);

    connect(m_start, &QPushButton::clicked, this, [this] { choose(&SplashWindow::startChosen); });
    connect(m_back, &QPushButton::clicked, this, [this] { choose(&SplashWindow::quitChosen); });
    // The link's target is ignored: any activated link counts as the trial choice.
    connect(m_freeTry, &QLabel::linkActivated, this, [this] { choose(&SplashWindow::freeTrialChosen); });

    auto *text = new QVBoxLayout;
    text->addStretch(1);
    text->addWidget(name);
    text->addWidget(tagLine);
    text->addWidget(version);
    text->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addWidget(picture);
    top->addSpacing(16);
    top->addLayout(text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_start);
    buttons->addWidget(m_back);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 18);
    layout->setSpacing(14);
    layout->addLayout(top);
    layout->addWidget(m_freeTry);
    layout->addLayout(buttons);
    // The width is the size hint, but at least 520 pixels. setFixedSize then stops the user from
    // resizing.
    setFixedSize(sizeHint().expandedTo(QSize(520, 0)));
    // Tab runs Start, Quit, then the link.
    setTabOrder(m_start, m_back);
    setTabOrder(m_back, m_freeTry);
}

void SplashWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
    // Focus returns to Start each time the window shows.
    m_start->setFocus();
}

void SplashWindow::choose(void (SplashWindow::*signal)())
{
    // The flag is set before close() so closeEvent sees a choice already made and does not also
    // emit quitChosen.
    m_chosen = true;
    hide();
    close();
    // The signal comes last, after the window has hidden and closed, so its receiver deals with a
    // window that is already gone.
    emit(this->*signal)();
}

void SplashWindow::reject()
{
    // Without this override, Escape would only hide the dialog. Sending it through choose emits
    // quitChosen exactly once.
    choose(&SplashWindow::quitChosen);
}

void SplashWindow::closeEvent(QCloseEvent *event)
{
    // The close box counts as "&Quit".
    const bool chosen = m_chosen;
    // The flag is set before the base handler runs, so any later close event emits nothing more.
    m_chosen = true;
    QDialog::closeEvent(event);
    if (!chosen)
        emit quitChosen();
}

} // namespace torvale
