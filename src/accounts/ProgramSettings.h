#pragma once

#include "accounts/TimeZones.h"

#include <QString>
#include <QUrl>

namespace torvale {

// The program's settings file (torvale.ini in the data folder): what the
// program needs to know about its surroundings. Missing keys take their
// defaults; the program never writes the file. It is read line by line as
// written (UTF-8), so a quoted program path followed by its arguments and a
// path holding ';' come through unchanged.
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

    // [Calling] From and Until: the debtors' office hours, in their local
    // time; 8:00 to 17:00 when unset or not a time of day.
    DebtorTime::OfficeHours callingHours() const;

    // The address of one of the agency's pages (FreeTrial.htm, FreeAdvice.htm).
    QUrl agencyPage(const QString &page) const;

    static QString defaultAgencyWebHost();

    // The raw value of "Section/Key" (either in any letter case); empty when absent.
    QString value(const QString &sectionAndKey) const;

private:
    QString m_path;
};

} // namespace torvale
