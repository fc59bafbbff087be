#include "accounts/SearchList.h"

#include "core/values/Money.h"

#include "core/db/DbError.h"
#include "core/db/RecordSet.h"

#include <QRegularExpression>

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
    const int rows = list.recordCount();
    if (fromRow < 0)
        fromRow = 0;

    switch (how) {
    case Compare::Number: {
        if (!isNumber(value))
            return -1;
        if (list.fieldType(column) == ColumnType::Amount) {
            const auto amount = Money::parse(value);
            for (int row = fromRow; amount && row < rows; ++row) {
                if (Money::fromValue(list.valueAt(row, column)) == amount)
                    return row;
            }
            return -1;
        }
        const double sought = value.trimmed().toDouble();
        for (int row = fromRow; row < rows; ++row) {
            const QVariant v = list.valueAt(row, column);
            bool ok = false;
            const double stored = v.isNull() ? 0 : v.toDouble(&ok);
            if (ok && stored == sought)
                return row;
        }
        return -1;
    }
    case Compare::Text: {
        const QString sought = withApostrophes(value.trimmed());
        for (int row = fromRow; row < rows; ++row) {
            const QVariant v = list.valueAt(row, column);
            if (v.isNull())
                continue;
            const QString stored = v.toString();
            if (withApostrophes(QStringView(stored).trimmed()).compare(sought, Qt::CaseInsensitive) == 0)
                return row;
        }
        return -1;
    }
    case Compare::Exact: {
        const QString sought = withApostrophes(value);
        for (int row = fromRow; row < rows; ++row) {
            const QVariant v = list.valueAt(row, column);
            if (!v.isNull() && withApostrophes(v.toString()) == sought)
                return row;
        }
        return -1;
    }
    }
    return -1;
}

} // namespace torvale::SearchList
