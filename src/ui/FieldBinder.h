#pragma once

#include "core/db/RecordSet.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace torvale {

// Binds controls to the fields of a record set's current row. Bound controls
// show the current row whenever the set moves; a value typed into them, or
// written into them by code, goes into the row when the set moves or writes
// (the record set then writes it, as its locking says). An unchanged control
// writes nothing.
class FieldBinder : public QObject
{
    Q_OBJECT

public:
    // How a value is shown in a text control; the default is fieldText()
    // (core/values/ValueText.h), and typed text is read back through parseFieldText().
    using Formatter = std::function<QString(const QVariant &)>;

    explicit FieldBinder(QObject *parent = nullptr);
    ~FieldBinder() override;

    // Binds to a new record set (or none); existing bindings stay and show its row.
    void setRecordSet(RecordSet *recordSet);
    RecordSet *recordSet() const { return m_recordSet; }

    void bind(QLineEdit *edit, const QString &field, Formatter formatter = {});
    void bind(QPlainTextEdit *edit, const QString &field);
    void bind(QLabel *label, const QString &field, Formatter formatter = {});
    void bind(QCheckBox *box, const QString &field);
    void bind(QDateEdit *edit, const QString &field);
    void unbindAll();

    // Shows the current row in every bound control (empty without a row).
    void refresh();
    // Hands every changed control's value to the record set. Throws DbError
    // when a typed value does not fit its field (a letter in a number).
    void flush();

signals:
    // Emitted after the controls show a new row.
    void refreshed();

private:
    enum class Kind { LineEdit, PlainText, Label, CheckBox, DateEdit };
    struct Binding
    {
        Kind kind;
        QPointer<QWidget> widget;
        QString field;
        Formatter formatter;
        QVariant shown; // what the control showed at the last refresh
    };
    void add(Kind kind, QWidget *widget, const QString &field, Formatter formatter);
    QVariant controlValue(const Binding &b) const;
    void show(Binding &b, const QVariant &value);

    QPointer<RecordSet> m_recordSet;
    QList<QMetaObject::Connection> m_connections;
    QList<Binding> m_bindings;
    int m_flushHook = 0;
    bool m_flushing = false;
};

} // namespace torvale
