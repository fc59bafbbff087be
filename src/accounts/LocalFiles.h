#pragma once

#include <QString>

#include <optional>

namespace torvale {

// The small text files the program keeps in its data folder (the folder
// given with --data or TORVALE_HOME), whatever the current folder is.
namespace LocalFiles {

QString settingsFileName(); // Settings.ini: the user name on its first line
QString optionsFileName();  // Options.Dat: the word-processor directory

// The user name: the first line of Settings.ini in `dataFolder`, "Guest"
// when the file does not exist. `error` is set, and `ok` false, when the file exists and cannot
// be read or the name holds a control character.
struct UserName
{
    bool ok = true;
    QString name;
    QString error;
};
UserName loadUserName(const QString &dataFolder);

// The first line of Options.Dat in `dataFolder`; nothing when the file is
// missing or cannot be read.
std::optional<QString> readEditorDir(const QString &dataFolder);
// The directory as stored: with a final backslash added when it has none.
QString withFinalBackslash(const QString &directory);
// Writes the directory (with its final backslash) as the only line of
// Options.Dat in `dataFolder`, replacing the file. False with the reason on
// failure; the old file is then left as it was.
bool writeEditorDir(const QString &dataFolder, const QString &directory, QString *error);

} // namespace LocalFiles
} // namespace torvale
