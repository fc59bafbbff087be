/*
 * Reads and writes the two one-line text files kept in the data folder, each path joining that
 * folder with a fixed file name. Both readers take only the first line through
 * TextFile::readFirstLine and differ in how they treat its status: the user name falls back to
 * "Guest" for a missing file and rejects control and format characters, while the editor directory
 * gives nothing on any failure. Writing the directory adds a final backslash first, so reading it
 * back returns the stored form.
 */
#include "accounts/LocalFiles.h"

#include "core/files/TextFile.h"

#include <QDir>

#include <algorithm>

namespace torvale::LocalFiles {

namespace {

QString inFolder(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name);
}

} // namespace

QString settingsFileName()
{
    return QStringLiteral("Settings.ini");
}

QString optionsFileName()
{
    return QStringLiteral("Options.Dat");
}

UserName loadUserName(const QString &dataFolder)
{
    const TextFile::LineResult line = TextFile::readFirstLine(inFolder(dataFolder, settingsFileName()));
    switch (line.status) {
    case TextFile::Status::Ok: {
        // A name with control characters (a file saved as UTF-16 without its
        // mark, NUL bytes) would sign every note with garbage.
        const bool printable = std::none_of(line.text.cbegin(), line.text.cend(), [](QChar c) {
            // Both Unicode control and format categories reject the name, so an invisible format
            // character fails just as a NUL byte does.
            return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
        });
        if (printable)
            return UserName{true, line.text, QString()};
        return UserName{false, QString(),
                        QStringLiteral("The user name on the first line of %1 holds a control character.")
                            .arg(settingsFileName())};
    }
    // Only a missing file gets the guest name; a Failed read leaves the switch and returns the
    // reader's own error text.
    case TextFile::Status::Missing:
        return UserName{true, QStringLiteral("Guest"), QString()};
    case TextFile::Status::Failed:
        break;
    }
    return UserName{false, QString(), line.error};
}

std::optional<QString> readEditorDir(const QString &dataFolder)
{
    const TextFile::LineResult line = TextFile::readFirstLine(inFolder(dataFolder, optionsFileName()));
    if (!line.ok())
        return std::nullopt;
    return line.text;
}

QString withFinalBackslash(const QString &directory)
{
    // For example "C:\Docs" becomes "C:\Docs\", "C:\Docs\" stays as it is, and an empty string
    // becomes a lone backslash.
    return directory.endsWith(QLatin1Char('\\')) ? directory : directory + QLatin1Char('\\');
}

bool writeEditorDir(const QString &dataFolder, const QString &directory, QString *error)
{
    return TextFile::writeText(inFolder(dataFolder, optionsFileName()), {withFinalBackslash(directory)},
                               error);
}

} // namespace torvale::LocalFiles
