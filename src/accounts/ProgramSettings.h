#pragma once

#include <QString>
#include <QUrl>

namespace torvale {

// The program's settings file (torvale.ini in the data folder): what the
// program needs to know about its surroundings. Missing keys take their
// defaults; the program never writes the file.
class ProgramSettings
{
public:
    explicit ProgramSettings(const QString &iniPath);

    // [Agency] WebHost: where the agency's web pages live.
    QString agencyWebHost() const;
    // [Help] File: the help file opened by the Help menu; empty means none.
    QString helpFile() const;
    // [Editor] Command: the program that opens report files; empty means the
    // desktop's default application for text files.
    QString editorCommand() const;

    // The address of one of the agency's pages (FreeTrial.htm, FreeAdvice.htm).
    QUrl agencyPage(const QString &page) const;

    static QString defaultAgencyWebHost();

private:
    QString m_path;
};

} // namespace torvale
