#include "ui/HelpService.h"

#include "core/platform/DesktopServices.h"
#include "ui/HelpGuide.h"
#include "ui/HelpWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QUrl>

namespace torvale {

HelpService::HelpService(DesktopServices &services, QObject *parent)
    : QObject(parent), m_services(services), m_folder(HelpGuide::builtInFolder())
{
}

HelpService::~HelpService()
{
    delete m_window;
}

void HelpService::setGuideFolder(const QString &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    delete m_window;
}

void HelpService::watchApplication()
{
    qApp->installEventFilter(this);
}

bool HelpService::handedOver()
{
    const QString file = m_overrideFile ? m_overrideFile() : QString();
    if (file.isEmpty())
        return false;
    if (!m_services.openUrl(QUrl::fromLocalFile(file)))
        m_services.message(tr("The help file %1 could not be opened.").arg(file));
    return true;
}

HelpWindow *HelpService::present()
{
    if (!m_window)
        m_window = new HelpWindow(m_services, m_folder);
    HelpWindow *window = m_window;
    // Above a modal dialog the help window is modal too, or it could not be
    // used until the dialog is closed; otherwise it stays beside the others.
    QWidget *modal = QApplication::activeModalWidget();
    if (modal != window) {
        const Qt::WindowModality wanted = modal ? Qt::ApplicationModal : Qt::NonModal;
        if (window->windowModality() != wanted) {
            window->hide(); // the modality takes effect when the window is shown
            window->setWindowModality(wanted);
        }
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void HelpService::showHelpFor(const QString &windowName)
{
    if (!handedOver())
        showPage(HelpGuide::pageForWindow(windowName));
}

void HelpService::showHelpFor(const QWidget *window)
{
    // The help window's own F1 leads to the contents.
    showHelpFor(window && window != m_window ? window->objectName() : QString());
}

void HelpService::showHelpSearch()
{
    if (handedOver())
        return;
    HelpWindow *window = present();
    if (window->currentPage().isEmpty())
        window->showPage(HelpGuide::contentsPage());
    window->focusSearch();
}

void HelpService::showPage(const QString &page)
{
    present()->showPage(page);
}

bool HelpService::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            if (!key->isAutoRepeat()) {
                // In an open menu or list, the window it belongs to.
                QWidget *window = static_cast<QWidget *>(watched)->window();
                while (window->windowType() == Qt::Popup && window->parentWidget())
                    window = window->parentWidget()->window();
                showHelpFor(window);
            }
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace torvale
