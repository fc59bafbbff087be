/*
 * Keeps a list of bindings from widgets to field names of a RecordSet's current row. refresh pulls
 * each field into its widget through show and records in Binding::shown what was displayed. flush
 * compares each widget's present value with that record and writes back only those that differ,
 * parsing text according to the field's type. setRecordSet registers flush as the set's flush hook
 * and connects the set's current-row, reset and value signals to refresh. In this way the set can
 * pull pending edits, and the widgets follow the set afterwards.
 */
#include "ui/FieldBinder.h"

#include "core/values/DateEntry.h"
#include "core/db/DbError.h"
#include "core/db/RecordSet.h"
#include "core/values/ValueText.h"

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
    // Removes the hook so the set never calls flush on a destroyed binder; m_recordSet is a
    // QPointer, so a set already deleted is skipped.
    if (m_recordSet && m_flushHook)
        m_recordSet->removeFlushHook(m_flushHook);
}

void FieldBinder::setRecordSet(RecordSet *recordSet)
{
    // Connections to the previous set are dropped first, so its signals no longer refresh these
    // controls.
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
        // Ignored during flush: each setValue there emits valueChanged. Refreshing then would
        // overwrite the controls not yet written with the row's old values, losing their edits.
        m_connections << connect(recordSet, &RecordSet::valueChanged, this, [this](int row, int) {
            if (!m_flushing && m_recordSet && row == m_recordSet->currentIndex())
                refresh();
        });
    }
    // Also runs with a null set, which empties every control.
    refresh();
}

void FieldBinder::add(Kind kind, QWidget *widget, const QString &field, Formatter formatter)
{
    m_bindings.append(Binding{kind, widget, field, std::move(formatter), QVariant()});
    Binding &b = m_bindings.last();
    QVariant value;
    if (m_recordSet && m_recordSet->isOpen() && m_recordSet->currentIndex() >= 0 &&
        m_recordSet->fieldIndex(field) >= 0)
        value = m_recordSet->value(field);
    // A missing field or row leaves an invalid QVariant: empty text, an unchecked box or the date
    // edit's minimum date.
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

void FieldBinder::show(Binding &b, const QVariant &value)
{
    QWidget *w = b.widget;
    if (!w)
        return;
    const QString text = b.formatter ? b.formatter(value) : fieldText(value);
    switch (b.kind) {
    case Kind::LineEdit:
        static_cast<QLineEdit *>(w)->setText(text);
        b.shown = text;
        break;
    case Kind::PlainText:
        static_cast<QPlainTextEdit *>(w)->setPlainText(text);
        // Read back from the widget, so that flush compares the control with exactly what it holds
        // and sees no change until someone edits it.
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
        // An invalid or null date shows as the minimum date. shown records that date, so an
        // untouched control still compares equal in flush.
        edit->setDate(date.isValid() ? date : edit->minimumDate());
        b.shown = edit->date();
        break;
    }
    }
}

// Returns the same kind of value that show stored in shown for each kind of control, so the == in
// flush compares like with like.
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
    // The flag is reset even if parseFieldText or setValue throws partway through the loop.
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
        // Check boxes and dates already hold typed values; text is parsed by the field's type. For
        // example, "15" typed over "12" in a number field is parsed and written.
        if (b.kind != Kind::CheckBox && b.kind != Kind::DateEdit)
            value = parseFieldText(now.toString(), m_recordSet->fieldType(field), b.field);
        m_recordSet->setValue(field, value);
        // Updated so that a second flush without a new edit writes nothing.
        b.shown = now;
    }
}

} // namespace torvale
