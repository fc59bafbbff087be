#pragma once

#include <QIcon>
#include <QPixmap>

namespace torvale {

// The pictures of the program's picture buttons, drawn by the program itself
// so they look the same on every desktop and need no icon theme.
enum class Picture {
    First,
    Previous,
    Next,
    Last,
    Search,
    Recall,
    EditRecalls,
    Invoices,
    Payments,
    Advice,
    SendToAgency,
    ZoomNotes,
    AddNote,
    Contact,
    Restrict,
    Start,
    Quit,
};

QIcon buttonPicture(Picture picture);
// The product logo of the splash window, `size` pixels square.
QPixmap productLogo(int size);

} // namespace torvale
