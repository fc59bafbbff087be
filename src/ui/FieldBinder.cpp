#include "ui/FieldBinder.h"

#include "core/DateEntry.h"
#include "core/DbError.h"
#include "core/RecordSet.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>

namespace torvale {

FieldBinder::FieldBinder(QObject *parent) : QObject(parent) {}

FieldBinder::~FieldBinder()
{
    if (m_recordSet && m_flushHook)
        m_recordSet->removeFlushHook(m_flushHook);
}

void FieldBinder::setRecordSet(RecordSet *recordSet)
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (m_recordSet && m_flushHook)
        m_recordSet->removeFlushHook(m_flushHook);
    m_flushHook = 0;
    m_recordSet = recordSet;
    if (recordSet) {
        m_flushHook = recordSet->addFlushHook([this] { flush(); });
        m_connections << connect(recordSet, &RecordSet::currentChanged, this, &FieldBinder::refresh);
        m_connections << connect(recordSet, &RecordSet::modelReset, this, &FieldBinder::refresh);
        m_connections << connect(recordSet, &RecordSet::valueChanged, this, [this](int row, int) {
            if (!m_flushing && m_recordSet && row == m_recordSet->currentIndex())
                refresh();
        });
    }
    refresh();
}

void FieldBinder::add(Kind kind, QWidget *widget, const QString &field, Formatter formatter)
{
    m_bindings.append(Binding{kind, widget, field, std::move(formatter), QVariant()});
    Binding &b = m_bindings.last();
    QVariant value;
    if (m_recordSet && m_recordSet->isOpen() && m_recordSet->currentIndex() >= 0 && m_recordSet->fieldIndex(field) >= 0)
        value = m_recordSet->value(field);
    show(b, value);
}

void FieldBinder::bind(QLineEdit *edit, const QString &field, Formatter formatter)
{
    add(Kind::LineEdit, edit, field, std::move(formatter));
}

void FieldBinder::bind(QPlainTextEdit *edit, const QString &field)
{
    add(Kind::PlainText, edit, field, {});
}

void FieldBinder::bind(QLabel *label, const QString &field, Formatter formatter)
{
    add(Kind::Label, label, field, std::move(formatter));
}

void FieldBinder::bind(QCheckBox *box, const QString &field)
{
    add(Kind::CheckBox, box, field, {});
}

void FieldBinder::bind(QDateEdit *edit, const QString &field)
{
    add(Kind::DateEdit, edit, field, {});
}

void FieldBinder::unbindAll()
{
    m_bindings.clear();
}

QString FieldBinder::defaultText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    // Dates in the one form the program reads back, whatever the locale.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return DateEntry::formatDate(value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (dt.time() == QTime(0, 0))
            return DateEntry::formatDate(dt.date());
        return DateEntry::formatDateTime(dt);
    }
    case QMetaType::QTime:
        return DateEntry::formatTime(value.toTime());
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

QVariant FieldBinder::parseText(const QString &text, int columnType, const QString &fieldName)
{
    const QString t = text.trimmed();
    const auto type = ColumnType(columnType);
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::Amount:
    case ColumnType::Number: {
        if (t.isEmpty())
            return QVariant();
        bool ok = false;
        const double d = QString(t).remove(QLatin1Char(',')).toDouble(&ok);
        if (!ok)
            throw DbError(QStringLiteral("\"%1\" is not a number; %2 takes a number.").arg(text, fieldName),
                          DbError::InvalidOperation);
        if (type == ColumnType::Integer) {
            if (d != qRound64(d))
                throw DbError(QStringLiteral("\"%1\" is not a whole number; %2 takes a whole number.").arg(text, fieldName),
                              DbError::InvalidOperation);
            return QVariant(qlonglong(qRound64(d)));
        }
        return QVariant(d);
    }
    case ColumnType::Date:
    case ColumnType::DateTime: {
        if (t.isEmpty())
            return QVariant();
        const std::optional<QDateTime> parsed = DateEntry::parseDateTime(t);
        if (!parsed)
            throw DbError(QStringLiteral("\"%1\" is not a date; %2 takes a date.").arg(text, fieldName),
                          DbError::InvalidOperation);
        const QDateTime dt = *parsed;
        return type == ColumnType::Date ? QVariant(dt.date()) : QVariant(dt);
    }
    case ColumnType::Bool:
        return QVariant(t == QLatin1String("1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                        t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0);
    default:
        return QVariant(text);
    }
}

void FieldBinder::show(Binding &b, const QVariant &value)
{
    QWidget *w = b.widget;
    if (!w)
        return;
    const QString text = b.formatter ? b.formatter(value) : defaultText(value);
    switch (b.kind) {
    case Kind::LineEdit:
        static_cast<QLineEdit *>(w)->setText(text);
        b.shown = text;
        break;
    case Kind::PlainText:
        static_cast<QPlainTextEdit *>(w)->setPlainText(text);
        b.shown = static_cast<QPlainTextEdit *>(w)->toPlainText();
        break;
    case Kind::Label:
        static_cast<QLabel *>(w)->setText(text);
        b.shown = text;
        break;
    case Kind::CheckBox:
        static_cast<QCheckBox *>(w)->setChecked(value.toBool());
        b.shown = value.toBool();
        break;
    case Kind::DateEdit: {
        auto *edit = static_cast<QDateEdit *>(w);
        const QDate date = value.toDate();
        edit->setDate(date.isValid() ? date : edit->minimumDate());
        b.shown = edit->date();
        break;
    }
    }
}

QVariant FieldBinder::controlValue(const Binding &b) const
{
    QWidget *w = b.widget;
    switch (b.kind) {
    case Kind::LineEdit:
        return static_cast<QLineEdit *>(w)->text();
    case Kind::PlainText:
        return static_cast<QPlainTextEdit *>(w)->toPlainText();
    case Kind::Label:
        return static_cast<QLabel *>(w)->text();
    case Kind::CheckBox:
        return static_cast<QCheckBox *>(w)->isChecked();
    case Kind::DateEdit:
        return static_cast<QDateEdit *>(w)->date();
    }
    return QVariant();
}

void FieldBinder::refresh()
{
    const bool hasRow = m_recordSet && m_recordSet->isOpen() && m_recordSet->currentIndex() >= 0;
    for (Binding &b : m_bindings) {
        QVariant value;
        if (hasRow && m_recordSet->fieldIndex(b.field) >= 0)
            value = m_recordSet->value(b.field);
        show(b, value);
    }
    emit refreshed();
}

void FieldBinder::flush()
{
    if (!m_recordSet || !m_recordSet->isOpen() || m_recordSet->currentIndex() < 0)
        return;
    m_flushing = true;
    const auto done = qScopeGuard([this] { m_flushing = false; });
    for (Binding &b : m_bindings) {
        if (!b.widget)
            continue;
        const QVariant now = controlValue(b);
        if (now == b.shown)
            continue;
        const int field = m_recordSet->fieldIndex(b.field);
        if (field < 0)
            continue;
        QVariant value = now;
        if (b.kind != Kind::CheckBox && b.kind != Kind::DateEdit)
            value = parseText(now.toString(), int(m_recordSet->fieldType(field)), b.field);
        m_recordSet->setValue(field, value);
        b.shown = now;
    }
}

} // namespace torvale
