#pragma once

// Reads back the first sheet of an .xlsx file the program wrote: an xlsx is
// a zip of XML parts, taken out with `unzip -p`. Cells by their reference
// ("B5"): the kind ("n" a number, "s" a shared text, "inlineStr" a text, "f"
// a formula) and the value as written.

#include <QMap>
#include <QProcess>
#include <QString>
#include <QXmlStreamReader>

namespace torvale {

struct XlsxCell
{
    QString kind;
    QString value;
    int style = 0;
};

// One part of the zip; empty when it is not there (or unzip is missing).
inline QByteArray xlsxPart(const QString &path, const QString &part)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, part});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return QByteArray();
    return unzip.readAllStandardOutput();
}

inline QMap<QString, XlsxCell> xlsxCells(const QString &path)
{
    QMap<QString, XlsxCell> cells;
    QXmlStreamReader xml(xlsxPart(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref;
    XlsxCell cell;
    bool inCell = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("c")) {
                inCell = true;
                ref = xml.attributes().value(QLatin1String("r")).toString();
                cell = XlsxCell();
                cell.kind = xml.attributes().value(QLatin1String("t")).toString();
                if (cell.kind.isEmpty())
                    cell.kind = QStringLiteral("n");
                cell.style = xml.attributes().value(QLatin1String("s")).toInt();
            } else if (inCell && name == QLatin1String("f")) {
                cell.kind = QStringLiteral("f");
            } else if (inCell && (name == QLatin1String("v") || name == QLatin1String("t"))) {
                cell.value += xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
            cells.insert(ref, cell);
            inCell = false;
        }
    }
    return cells;
}

// The number format codes of the cell styles, by style index.
inline QStringList xlsxStyleFormats(const QString &path)
{
    QXmlStreamReader xml(xlsxPart(path, QStringLiteral("xl/styles.xml")));
    QMap<int, QString> codes{{0, QStringLiteral("General")}, {14, QStringLiteral("m/d/yyyy")}};
    QStringList styles;
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("numFmt"))
                codes.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                             xml.attributes().value(QLatin1String("formatCode")).toString());
            else if (xml.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && xml.name() == QLatin1String("xf"))
                styles << codes.value(xml.attributes().value(QLatin1String("numFmtId")).toInt());
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return styles;
}

} // namespace torvale
