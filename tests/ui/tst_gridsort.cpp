// The order of a click on a grid's column title: empty values first,
// amounts, numbers and dates by value, texts without regard to case; and
// the sorting model that puts a grid in that order.
#include "core/values/Money.h"
#include "ui/GridSort.h"

#include <QAbstractTableModel>
#include <QTest>

using namespace torvale;

namespace {

// Checks gridValueLess against a table of value pairs, each with its expected answer, and whenever
// the answer is true also checks that the reverse is false. It then checks GridSortProxy over a
// one-column model whose shown texts and stored values differ. The money helper turns a text into
// the variant an amount cell holds, so both tests compare amounts in the form the grid carries
// them. A US English default locale is set once before all tests.
QVariant money(const char *text)
{
    return Money::parse(QString::fromLatin1(text)).value().toVariant();
}

// One column whose texts shown differ from the values stored, as a record
// set's grid model gives them: the text for display, the value for editing.
class ShownAndStored : public QAbstractTableModel
{
public:
    // The two lists are parallel: row r shows m_shown[r] and stores m_stored[r]. The row count
    // comes from the shown list alone, so the stored list needs at least as many entries.
    ShownAndStored(QStringList shown, QVariantList stored) : m_shown(shown), m_stored(stored) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // Rows exist only under the invalid root index; a valid parent gets zero, so no cell ever
        // appears to have children.
        return parent.isValid() ? 0 : int(m_shown.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 1;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // DisplayRole gives the text and EditRole the stored value, and every other role is empty,
        // so a sorter that reads stored values sees amounts while the view paints texts.
        if (role == Qt::DisplayRole)
            return m_shown.at(index.row());
        return role == Qt::EditRole ? m_stored.at(index.row()) : QVariant();
    }

private:
    QStringList m_shown;
    QVariantList m_stored;
};

} // namespace

class TestGridSort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void less_data();
    void less();
    void proxySortsByStoredValues();
};

void TestGridSort::less_data()
{
    QTest::addColumn<QVariant>("left");
    QTest::addColumn<QVariant>("right");
    QTest::addColumn<bool>("less");

    // As texts, 10.00 would come before 9.50 because '1' sorts before '9'; only a comparison by
    // value gives true here.
    QTest::newRow("amounts by value, not text") << money("9.50") << money("10.00") << true;
    QTest::newRow("amounts by value, reversed") << money("10.00") << money("9.50") << false;
    QTest::newRow("a cent apart") << money("1234567.89") << money("1234567.90") << true;
    QTest::newRow("negative amount first") << money("-5.00") << money("0.01") << true;
    QTest::newRow("equal amounts") << money("70.10") << money("70.10") << false;
    // Mixed kinds still compare by value: 10 is above 9.99, so not less, and 7 against 7.00 is
    // equal, so also not less.
    QTest::newRow("a whole number beside an amount") << QVariant(10) << money("9.99") << false;
    QTest::newRow("whole number and equal amount") << QVariant(qlonglong(7)) << money("7.00") << false;
    QTest::newRow("whole numbers by value") << QVariant(99) << QVariant(100) << true;
    QTest::newRow("large account numbers")
        << QVariant(qlonglong(9999999)) << QVariant(qlonglong(10000000)) << true;
    QTest::newRow("doubles") << QVariant(2.5) << QVariant(10.25) << true;
    // 70.2 is above 70.10, although "70.10" is the longer text.
    QTest::newRow("a double beside an amount") << QVariant(70.2) << money("70.10") << false;
    QTest::newRow("dates across a year end")
        << QVariant(QDate(2025, 12, 31)) << QVariant(QDate(2026, 1, 5)) << true;
    QTest::newRow("dates by value, not month text")
        << QVariant(QDate(2026, 10, 1)) << QVariant(QDate(2026, 9, 30)) << false;
    // A bare date sorts before a time later on that same day.
    QTest::newRow("a date before a later time that day")
        << QVariant(QDate(2026, 3, 1)) << QVariant(QDateTime(QDate(2026, 3, 1), QTime(8, 0))) << true;
    QTest::newRow("times of a day") << QVariant(QDateTime(QDate(2026, 3, 1), QTime(9, 5)))
                                    << QVariant(QDateTime(QDate(2026, 3, 1), QTime(10, 0))) << true;
    QTest::newRow("texts without regard to case")
        << QVariant(QStringLiteral("alpha")) << QVariant(QStringLiteral("Bravo")) << true;
    QTest::newRow("texts, reversed") << QVariant(QStringLiteral("Bravo")) << QVariant(QStringLiteral("alpha"))
                                     << false;
    // An empty value sorts before an amount of zero, and not the other way round.
    QTest::newRow("empty before an amount") << QVariant() << money("0.00") << true;
    QTest::newRow("an amount after empty") << money("0.00") << QVariant() << false;
    QTest::newRow("empty text before a text") << QVariant(QString()) << QVariant(QStringLiteral("a")) << true;
    // A QDate variant with its type set but no value counts as empty, like an invalid variant.
    QTest::newRow("empty before a date")
        << QVariant(QMetaType(QMetaType::QDate)) << QVariant(QDate(1990, 1, 1)) << true;
    // An invalid variant and a null string are both empty, so neither is less than the other, and
    // the reverse check is skipped.
    QTest::newRow("two empties are equal") << QVariant() << QVariant(QString()) << false;
    // Across kinds, the number 5 comes before the text "5".
    QTest::newRow("numbers before texts") << QVariant(5) << QVariant(QStringLiteral("5")) << true;
    // The text "2026" sorts after a date, so a text is never less than a date.
    QTest::newRow("texts after dates")
        << QVariant(QStringLiteral("2026")) << QVariant(QDate(2026, 1, 1)) << false;
}

void TestGridSort::less()
{
    QFETCH(QVariant, left);
    QFETCH(QVariant, right);
    QFETCH(bool, less);
    // A false row checks only this direction, because equal values are false both ways round.
    QCOMPARE(gridValueLess(left, right), less);
    // Never both ways round.
    if (less)
        QVERIFY(!gridValueLess(right, left));
}

void TestGridSort::proxySortsByStoredValues()
{
    // The texts shown sort otherwise than the values stored under them.
    ShownAndStored source({"10.00", "9.50", "", "100.00"},
                          {money("10.00"), money("9.50"), QVariant(), money("100.00")});
    GridSortProxy proxy;
    proxy.setSourceModel(&source);
    // A fresh proxy reports itself unsorted until sort is called.
    QVERIFY(!proxy.isSorted());
    proxy.sort(0, Qt::AscendingOrder);
    QVERIFY(proxy.isSorted());
    QStringList order;
    for (int r = 0; r < 4; ++r)
        order << proxy.index(r, 0).data().toString();
    // Sorted by stored value: the empty cell first, then 9.50, 10.00 and 100.00. Sorting the shown
    // texts would give "", "10.00", "100.00", "9.50".
    QCOMPARE(order, (QStringList{"", "9.50", "10.00", "100.00"}));
    // The source rows stay where they are.
    QCOMPARE(proxy.mapToSource(proxy.index(1, 0)).row(), 1);
    QCOMPARE(proxy.mapToSource(proxy.index(3, 0)).row(), 3);
    QCOMPARE(proxy.mapToSource(proxy.index(2, 0)).row(), 0);
}

QTEST_MAIN(TestGridSort)
#include "tst_gridsort.moc"
