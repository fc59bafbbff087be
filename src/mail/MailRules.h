#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace torvale::MailRules {

// The recipient of an invoice e-mail: the account's e-mail value without
// surrounding blanks, or the default recipient when that is empty.
QString recipient(const QString &accountEmail, const QString &defaultRecipient);

// Why a recipient is not one plain address (it holds "?", "&", ",", ";", a
// line break or another control character, or more than one "@"); none when
// it is acceptable. An empty recipient is acceptable: the user types one in
// the mail program.
std::optional<QString> recipientProblem(const QString &recipient);

// "Invoice " followed by the account number.
QString invoiceSubject(const QString &account);

// The mailto: address handing the message over: the recipient and the
// subject percent-encoded, so neither can add recipients or header fields.
QUrl mailtoUrl(const QString &recipient, const QString &subject);

} // namespace torvale::MailRules
