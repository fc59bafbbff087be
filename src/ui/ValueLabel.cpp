#include "ui/ValueLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QTextDocumentFragment>

namespace torvale {

namespace {

// The property that marks a value label and holds what its value is.
const char whatProperty[] = "torvale_valueLabel";

class ValueLabelAccessible final : public QAccessibleWidget
{
public:
    explicit ValueLabelAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const auto *label = static_cast<const QLabel *>(widget());
        QString shown = label->text();
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(shown)))
            shown = QTextDocumentFragment::fromHtml(shown).toPlainText();
        shown = shown.simplified();
        const QString what = label->property(whatProperty).toString();
        return what.isEmpty() ? shown : QStringLiteral("%1: %2").arg(what, shown);
    }
};

QAccessibleInterface *valueLabelFactory(const QString &, QObject *object)
{
    auto *label = qobject_cast<QLabel *>(object);
    if (label && label->property(whatProperty).isValid())
        return new ValueLabelAccessible(label);
    return nullptr;
}

} // namespace

void nameFollowsText(QLabel *label, const QString &what)
{
    static const bool installed = [] {
        QAccessible::installFactory(valueLabelFactory);
        return true;
    }();
    Q_UNUSED(installed);
    label->setAccessibleName(QString());
    label->setProperty(whatProperty, what);
    // An interface made for the label before (a window may be asked for its
    // children while it is built) is dropped, so the next one names the value.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(label))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace torvale
