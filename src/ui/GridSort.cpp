/*
 * Orders grid values for a column sort by first giving each value a kind (empty, number, moment or
 * text). Values of different kinds order by that kind's rank, and values of the same kind compare
 * by that kind's own rule. GridSortProxy passes each pair of its source model's sort-role values
 * to gridValueLess, so the order follows the stored values and not the shown text.
 */
#include "ui/GridSort.h"

#include "core/values/Money.h"

#include <QDate>
#include <QDateTime>

namespace torvale {

namespace {

// The kinds in their order, each compared within itself.
enum class Kind { Empty, Number, Moment, Text };

Kind kindOf(const QVariant &v)
{
    // An invalid or null variant and an empty string all rank as Empty, so blank cells gather
    // together ahead of every other kind.
    if (!v.isValid() || v.isNull())
        return Kind::Empty;
    if (Money::isMoney(v))
        return Kind::Number;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return Kind::Number;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return Kind::Moment;
    case QMetaType::QString:
        return v.toString().isEmpty() ? Kind::Empty : Kind::Text;
    default:
        return Kind::Text;
    }
}

// -1, 0 or 1 for two numbers of any kind: amounts to the cent, whole
// numbers exactly, the rest as doubles.
int compareNumbers(const QVariant &a, const QVariant &b)
{
    // Anything that is not a double counts as exact, amounts included. Two exact values compare as
    // integer cents, so the whole number 10 and an amount of 10.00 are equal (1000 cents each).
    const bool exactA = Money::isMoney(a) || a.typeId() != QMetaType::Double;
    const bool exactB = Money::isMoney(b) || b.typeId() != QMetaType::Double;
    if (exactA && exactB) {
        // Whole numbers and amounts side by side: both in cents.
        auto cents = [](const QVariant &v) -> __int128 {
            if (Money::isMoney(v))
                return v.value<Money>().cents();
            // Unsigned 64-bit values are read as unsigned before scaling, and __int128 holds any
            // 64-bit value times 100 without overflow.
            if (v.typeId() == QMetaType::ULongLong)
                return __int128(v.toULongLong()) * 100;
            return __int128(v.toLongLong()) * 100;
        };
        const __int128 x = cents(a);
        const __int128 y = cents(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    auto number = [](const QVariant &v) {
        return Money::isMoney(v) ? double(v.value<Money>().cents()) / 100.0 : v.toDouble();
    };
    const double x = number(a);
    const double y = number(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

QDateTime momentOf(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
}

} // namespace

bool gridValueLess(const QVariant &left, const QVariant &right)
{
    const Kind a = kindOf(left);
    const Kind b = kindOf(right);
    if (a != b)
        return a < b;
    switch (a) {
    case Kind::Empty:
        return false;
    case Kind::Number:
        return compareNumbers(left, right) < 0;
    case Kind::Moment:
        return momentOf(left) < momentOf(right);
    case Kind::Text: {
        const QString x = left.toString();
        const QString y = right.toString();
        // Texts compare case-folded in the locale's order first. Texts equal there, such as "abc"
        // and "ABC", fall back to QString's exact order, so distinct texts never tie.
        const int byLocale = QString::localeAwareCompare(x.toCaseFolded(), y.toCaseFolded());
        return byLocale != 0 ? byLocale < 0 : x < y;
    }
    }
    return false;
}

GridSortProxy::GridSortProxy(QObject *parent) : QSortFilterProxyModel(parent)
{
    setSortRole(Qt::EditRole);
    // Rows read again (a list reloaded) come back in the order clicked.
    setDynamicSortFilter(true);
}

bool GridSortProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    return gridValueLess(left.data(sortRole()), right.data(sortRole()));
}

} // namespace torvale
