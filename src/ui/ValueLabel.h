#pragma once

#include <QString>

class QLabel;

namespace torvale {

// A label that shows a value (a mode, an account number, an hour) tells a
// screen reader that value: its accessible name is "what: text" ("Mode:
// Collector"), or the text alone when `what` is empty, and follows every
// change of the text. A fixed accessible name set on the label is dropped.
void nameFollowsText(QLabel *label, const QString &what = QString());

} // namespace torvale
