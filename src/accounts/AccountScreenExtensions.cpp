/*
 * Keeps one process-wide, ordered list of named installers, adds a name only when it is new, and
 * runs each installer in turn on a given screen.
 */
#include "accounts/AccountScreenExtensions.h"

#include <QByteArray>

#include <utility>
#include <vector>

namespace torvale {

namespace {

struct Extension
{
    QByteArray name;
    AccountScreenExtension install;
};

std::vector<Extension> &extensions()
{
    // A function-local static is built on first use, so registrations from other files find the
    // list ready.
    static std::vector<Extension> list;
    return list;
}

} // namespace

void addAccountScreenExtension(const char *name, AccountScreenExtension install)
{
    for (const Extension &e : extensions()) {
        if (e.name == name)
            return;
    }
    extensions().push_back({QByteArray(name), std::move(install)});
}

void installAccountScreenExtensions(AccountScreen &screen)
{
    for (const Extension &e : extensions())
        e.install(screen);
}

void clearAccountScreenExtensions()
{
    extensions().clear();
}

} // namespace torvale
