#pragma once

#include <QString>

namespace torvale {

// Renders every window of the program that exists, in a typical state, to a
// PNG file named after the window's objectName, in `folder`, on the database
// of the data folder (or the connection string). Nothing waits for a user:
// messages go to standard error. Returns the process's exit code.
int renderGallery(const QString &dataFolder, const QString &connectionString, const QString &folder);

} // namespace torvale
