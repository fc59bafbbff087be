#pragma once

#include <functional>

namespace torvale {

class AccountScreen;

// The windows of other areas (payments, the check ledger, aging, reports,
// the download window) are opened from the account screen's buttons and
// menus, yet the account workbench does not depend on them: each area
// offers an installer that wires its commands into a new account screen,
// and the program registers the installers once at start-up.
using AccountScreenExtension = std::function<void(AccountScreen &)>;

// Registers an installer; every account screen constructed afterwards runs
// it, in the order of registration. Registering the same name twice keeps
// the first.
void addAccountScreenExtension(const char *name, AccountScreenExtension install);
// Runs the registered installers on a screen (the screen's constructor does).
void installAccountScreenExtensions(AccountScreen &screen);
// Forgets every installer (for tests that build screens with and without).
void clearAccountScreenExtensions();

} // namespace torvale
