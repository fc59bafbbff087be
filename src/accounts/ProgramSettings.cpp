#include "accounts/ProgramSettings.h"

#include "core/files/TextFile.h"

#include <QHash>

namespace torvale {

namespace {

// The file's keys as "section/key" in lower case. A line "[Section]" starts
// a section; "key=value" sets a key; a line starting with ';' or '#' is a
// comment. The value is the rest of the line after the first '=', without
// the blanks around it and otherwise as written: quotes, backslashes and ';'
// belong to it (Qt's INI reader would take quotes and ';' as its own syntax).
QHash<QString, QString> readIni(const QString &path)
{
    QHash<QString, QString> values;
    const TextFile::LinesResult file = TextFile::readLines(path, TextFile::Encoding::Utf8);
    if (file.status == TextFile::Status::Failed)
        qWarning("%s", qPrintable(file.error));
    QString section;
    for (const QString &raw : file.lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        values.insert(section + QLatin1Char('/') + line.left(eq).trimmed().toLower(),
                      line.mid(eq + 1).trimmed());
    }
    return values;
}

// A path or address may be written in double quotes as a whole.
QString unquoted(const QString &value)
{
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

ProgramSettings::ProgramSettings(const QString &iniPath) : m_path(iniPath) {}

QString ProgramSettings::value(const QString &sectionAndKey) const
{
    return readIni(m_path).value(sectionAndKey.toLower());
}

QString ProgramSettings::defaultAgencyWebHost()
{
    return QStringLiteral("https://www.dravo.example/");
}

QString ProgramSettings::agencyWebHost() const
{
    const QString host = unquoted(value(QStringLiteral("Agency/WebHost"))).trimmed();
    return host.isEmpty() ? defaultAgencyWebHost() : host;
}

QString ProgramSettings::helpFile() const
{
    return unquoted(value(QStringLiteral("Help/File")));
}

QString ProgramSettings::editorCommand() const
{
    // Quoted as on a command line; split into program and arguments when used.
    return value(QStringLiteral("Editor/Command"));
}

DebtorTime::OfficeHours ProgramSettings::callingHours() const
{
    const QHash<QString, QString> values = readIni(m_path);
    return DebtorTime::officeHours(values.value(QStringLiteral("calling/from")),
                                   values.value(QStringLiteral("calling/until")));
}

QUrl ProgramSettings::agencyPage(const QString &page) const
{
    QString host = agencyWebHost();
    if (!host.contains(QLatin1String("://")))
        host.prepend(QStringLiteral("https://"));
    if (!host.endsWith(QLatin1Char('/')))
        host.append(QLatin1Char('/'));
    return QUrl(host).resolved(QUrl(page));
}

} // namespace torvale
