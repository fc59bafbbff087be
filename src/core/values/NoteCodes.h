#pragma once

#include <QStringList>

namespace torvale {

// The status codes a collection note carries, in the order the code list
// offers them. A note's code is always one of these.
const QStringList &noteCodes();

} // namespace torvale
