#include "accounts/LocalFiles.h"

#include "core/TextFile.h"

namespace torvale::LocalFiles {

QString settingsFileName()
{
    return QStringLiteral("Settings.ini");
}

QString optionsFileName()
{
    return QStringLiteral("Options.Dat");
}

UserName loadUserName()
{
    const TextFile::LineResult line = TextFile::readFirstLine(settingsFileName());
    switch (line.status) {
    case TextFile::Status::Ok:
        return UserName{true, line.text, QString()};
    case TextFile::Status::Missing:
        return UserName{true, QStringLiteral("Guest"), QString()};
    case TextFile::Status::Failed:
        break;
    }
    return UserName{false, QString(), line.error};
}

std::optional<QString> readEditorDir()
{
    const TextFile::LineResult line = TextFile::readFirstLine(optionsFileName());
    if (!line.ok())
        return std::nullopt;
    return line.text;
}

QString withFinalBackslash(const QString &directory)
{
    return directory.endsWith(QLatin1Char('\\')) ? directory : directory + QLatin1Char('\\');
}

bool writeEditorDir(const QString &directory, QString *error)
{
    return TextFile::writeText(optionsFileName(), {withFinalBackslash(directory)}, error);
}

} // namespace torvale::LocalFiles
