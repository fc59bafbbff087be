// Twips become pixels in proportion to the program's font: the widths were
// designed for a small 8-point system font, and a larger font gets wider
// columns so that the designed proportions hold and text still fits.
#include "ui/Twips.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QLabel>
#include <QTest>

using namespace torvale;

class TestTwips : public QObject
{
    Q_OBJECT

private slots:
    void followsTheFont_data();
    void followsTheFont();
    void designedTextFits_data();
    void designedTextFits();
};

void TestTwips::followsTheFont_data()
{
    QTest::addColumn<double>("smaller");
    QTest::addColumn<double>("larger");
    QTest::newRow("8 and 16 points") << 8.0 << 16.0;
    QTest::newRow("9 and 12 points") << 9.0 << 12.0;
}

void TestTwips::followsTheFont()
{
    QFETCH(double, smaller);
    QFETCH(double, larger);
    QFont small = QApplication::font();
    small.setPointSizeF(smaller);
    QFont large = small;
    large.setPointSizeF(larger);
    QLabel a;
    a.setFont(small);
    QLabel b;
    b.setFont(large);
    const int twips = 4000;
    const double ratio = double(twipsToPixels(twips, &b)) / twipsToPixels(twips, &a);
    const double letters = QFontMetricsF(large).averageCharWidth() / QFontMetricsF(small).averageCharWidth();
    // The widths grow as the letters do (within the rounding of font sizes).
    QVERIFY2(qAbs(ratio - letters) / letters < 0.1,
             qPrintable(QStringLiteral("%1 vs %2").arg(ratio).arg(letters)));
    QVERIFY(ratio > 1.2);
    // And back again.
    QVERIFY(qAbs(pixelsToTwips(twipsToPixels(twips, &b), &b) - twips) < 20);
}

void TestTwips::designedTextFits_data()
{
    // Headings and values of the windows' grids, with the width each column was given.
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("twips");
    QTest::newRow("recall date heading") << "RecallDate" << 900.0;
    QTest::newRow("seven-digit account") << "1000002" << 900.0;
    QTest::newRow("recall date") << "12/15/2026" << 900.0;
    QTest::newRow("contact e-mail heading") << "Email " << 2050.0;
    QTest::newRow("note date and time") << "22 Nov 2026 16:38:00" << 1600.0;
}

void TestTwips::designedTextFits()
{
    QFETCH(QString, text);
    QFETCH(double, twips);
    for (const double points : {8.0, 9.0, 10.0, 12.0}) {
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        QLabel label;
        label.setFont(font);
        const double needed = QFontMetricsF(font).horizontalAdvance(text);
        QVERIFY2(needed <= twipsToPixels(twips, &label),
                 qPrintable(QStringLiteral("%1 at %2 points needs %3 pixels of %4")
                                .arg(text)
                                .arg(points)
                                .arg(needed)
                                .arg(twipsToPixels(twips, &label))));
    }
}

QTEST_MAIN(TestTwips)
#include "tst_twips.moc"
