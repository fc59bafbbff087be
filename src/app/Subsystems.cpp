#include "Subsystems.h"

#include "accounts/AccountScreenExtensions.h"
#include "ledger/LedgerCommands.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <cstdio>

namespace torvale {

void registerSubsystems()
{
    // One line per area, in the order the account screen's menus list them:
    // addAccountScreenExtension("payments", &installPayments);
    addAccountScreenExtension("ledger", &installLedger);
}

bool saveGalleryShot(QWidget *window, const QString &folder)
{
    window->show();
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(window->objectName() + QStringLiteral(".png"));
    const bool ok = window->grab().save(path);
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "Wrote" : "Could not write",
                 qPrintable(QDir::toNativeSeparators(path)));
    window->hide();
    return ok;
}

} // namespace torvale
