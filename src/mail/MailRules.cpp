/*
 * Pure helpers that turn an account's e-mail and number into a checked recipient, an invoice
 * subject and the mailto: URL that SendEmail hands over.
 */
#include "MailRules.h"

#include <QObject>

namespace torvale::MailRules {

QString recipient(const QString &accountEmail, const QString &defaultRecipient)
{
    const QString email = accountEmail.trimmed();
    return email.isEmpty() ? defaultRecipient.trimmed() : email;
}

std::optional<QString> recipientProblem(const QString &recipient)
{
    for (const QChar c : recipient) {
        // Characters are checked in order, so the first offending one decides the message: "a;b"
        // followed by a line break reports the semicolon.
        if (c == QLatin1Char('?') || c == QLatin1Char('&') || c == QLatin1Char(',') || c == QLatin1Char(';'))
            return QObject::tr("it holds \"%1\"").arg(c);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return QObject::tr("it holds a line break");
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            return QObject::tr("it holds a control character");
    }
    // Zero or one "@" passes, so an empty recipient yields no problem.
    if (recipient.count(QLatin1Char('@')) > 1)
        return QObject::tr("it holds more than one \"@\"");
    return std::nullopt;
}

QString invoiceSubject(const QString &account)
{
    return QStringLiteral("Invoice ") + account;
}

QUrl mailtoUrl(const QString &recipient, const QString &subject)
{
    const QByteArray encoded =
        "mailto:" + QUrl::toPercentEncoding(recipient, "@") + "?subject=" + QUrl::toPercentEncoding(subject);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

} // namespace torvale::MailRules
