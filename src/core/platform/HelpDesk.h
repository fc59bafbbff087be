#pragma once

#include <QString>

namespace torvale {

// The user guide as the windows ask for it. The program's own (ui/HelpService)
// shows the guide built into the program in a help window, or hands the file
// that torvale.ini's [Help] File names to the desktop instead.
class HelpDesk
{
public:
    virtual ~HelpDesk() = default;

    // The guide at the page about the window with this objectName; the
    // contents page for a window the guide has no page for.
    virtual void showHelpFor(const QString &windowName) = 0;
    // The guide with its search box ready for typing.
    virtual void showHelpSearch() = 0;
};

} // namespace torvale
