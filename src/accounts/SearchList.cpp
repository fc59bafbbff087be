#include "accounts/SearchList.h"

#include "core/values/Money.h"

#include "core/db/DbError.h"
#include "core/db/RecordSet.h"

#include <QRegularExpression>

#include <functional>

namespace torvale::SearchList {

namespace {

// Apostrophes are stored as backticks (a typed note or company has its
// apostrophes turned into backticks), so in a search the two are one letter.
QString withApostrophes(QStringView text)
{
    QString s = text.toString();
    s.replace(QLatin1Char('`'), QLatin1Char('\''));
    return s;
}

} // namespace

bool isNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    return number.match(text.trimmed()).hasMatch();
}

int findRow(const RecordSet &list, const QString &field, const QString &value, Compare how, int fromRow)
{
    if (!list.isOpen())
        throw DbError(QStringLiteral("The account list is not open."), DbError::InvalidOperation);
    const int column = list.fieldIndex(field);
    if (column < 0)
        throw DbError(QStringLiteral("The list has no field %1.").arg(field), DbError::NoSuchField);
    if (fromRow < 0)
        fromRow = 0;
    // The list reads the rows it does not hold (a windowed list) a chunk
    // of the column at a time.
    auto first = [&](const std::function<bool(const QVariant &)> &match) {
        return list.findRowWhere(column, fromRow, match);
    };

    switch (how) {
    case Compare::Number: {
        if (!isNumber(value))
            return -1;
        if (list.fieldType(column) == ColumnType::Amount) {
            const auto amount = Money::parse(value);
            if (!amount)
                return -1;
            return first([&amount](const QVariant &v) { return Money::fromValue(v) == amount; });
        }
        const double sought = value.trimmed().toDouble();
        return first([sought](const QVariant &v) {
            bool ok = false;
            const double stored = v.isNull() ? 0 : v.toDouble(&ok);
            return ok && stored == sought;
        });
    }
    case Compare::Text: {
        const QString sought = withApostrophes(value.trimmed());
        return first([&sought](const QVariant &v) {
            if (v.isNull())
                return false;
            const QString stored = v.toString();
            return withApostrophes(QStringView(stored).trimmed()).compare(sought, Qt::CaseInsensitive) == 0;
        });
    }
    case Compare::Exact: {
        const QString sought = withApostrophes(value);
        return first(
            [&sought](const QVariant &v) { return !v.isNull() && withApostrophes(v.toString()) == sought; });
    }
    }
    return -1;
}

} // namespace torvale::SearchList
