#pragma once

#include <QLoggingCategory>
#include <QString>

#include <exception>

namespace torvale {

class DbError;

// Failures the program goes on without (optional work: a list that stays
// empty, a timer that tries again on its next tick, closing at the end) are
// logged here, one warning line each, so a fault in the field leaves a
// trace. The category is "torvale.failures"; QT_LOGGING_RULES switches it
// (the administrator's page of the user guide, "Logging").
Q_DECLARE_LOGGING_CATEGORY(lcFailures)

// "<what> failed and was ignored: <the error's description> (code N)".
// `what` names the work in words ("loading the collector list").
void logIgnoredFailure(const QString &what, const DbError &error);
void logIgnoredFailure(const QString &what, const std::exception &error);
// For a catch (...) where nothing is known of the failure.
void logIgnoredFailure(const QString &what);

} // namespace torvale
