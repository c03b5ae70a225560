/*
 * Holds the sign-in's side reports and newsletter subscription, with the analytics object passed
 * in by the caller. The two report functions skip what has nothing to report, then log and send an
 * event, and they catch and log any failure. The subscription builds a newsletter contact from the
 * container's locale, course and texts, and logs a failure instead of throwing.
 */
#include "features/account/sign_in_reports.h"

#include "features/account/account_server_calls.h"
#include "features/product/current_course.h"
#include "core/log.h"
#include "features/localization/app_locale.h"
#include "features/localization/locale_providers.h"
#include "l10n/app_localizations_provider.h"
#include "l10n/language_labels.h"

namespace tolva {

namespace {

const QString signInTag = QStringLiteral("sync");

// Gives the short cause words for analytics. The other kind, and any unknown value, gives "other".
QString userAppsFailureCause(UserAppsFailureKind kind)
{
    switch (kind) {
    case UserAppsFailureKind::http:
        return QStringLiteral("http");
    case UserAppsFailureKind::timeout:
        return QStringLiteral("timeout");
    case UserAppsFailureKind::socket:
        return QStringLiteral("socket");
    case UserAppsFailureKind::tls:
        return QStringLiteral("tls");
    case UserAppsFailureKind::unreadable:
        return QStringLiteral("unreadable");
    case UserAppsFailureKind::other:
        break;
    }
    return QStringLiteral("other");
}

} // namespace

void reportUserAppsFailure(Analytics &analytics, const UserAppsFailure &failure, bool freshInstall,
                           const std::optional<QString> &method)
{
    // Answers 401 and 403 set auth when the account's courses are fetched, so refused credentials
    // send nothing.
    if (failure.auth())
        return;
    try {
        logWarn(signInTag, QStringLiteral("getUserAppsInfo failed at sign-in: ") + failure.text());
        analytics.logLoginCoursesFetchFailed(userAppsFailureCause(failure.kind()), freshInstall,
                                             method.value_or(QStringLiteral("email")), failure.status(), failure.bodyExcerpt());
    } catch (...) {
        logWarn(signInTag, QStringLiteral("report getUserAppsInfo failure failed: ") + describeError(std::current_exception()).text);
    }
}

void reportSpecializedApps(Analytics &analytics, const SpecializedAppsInfo &info)
{
    // Returns early for an account with no specialised codes. The count sent equals the number of
    // distinct codes, since codes holds no duplicates.
    if (info.codes.isEmpty())
        return;
    try {
        logInfo(signInTag, QStringLiteral("compte avec app(s) spécialisée(s) : ") + info.toString());
        analytics.logSpecializedAppDetected(info.codes, info.languages, int(info.codes.size()));
    } catch (...) {
        logWarn(signInTag, QStringLiteral("report app spécialisée échoué: ") + describeError(std::current_exception()).text);
    }
}

QCoro::Task<void> subscribeLearnerToNewsletter(ProviderContainer *container, QString email, QString firstName)
{
    try {
        const auto texts = container->read(appLocalizationsProvider);
        const QString ui = uiLanguageCode(container->read(appLocaleProvider));
        const Course course = container->read(courseProvider);
        // Takes the label of the course's language and upper-cases its first letter. An empty
        // label is left as it is rather than indexed.
        QString languages = languageLabel(*texts, course.language).trimmed();
        if (!languages.isEmpty())
            languages[0] = languages[0].toUpper();
        // The edition word is the build's suffix without its dash ("-lite" gives "LITE").
        const QString edition = AppConfig::editionSuffix.mid(1).toUpper();
        NewsletterContact contact{texts->text<"idMailingList">().trimmed(), email,
                                  ui + QLatin1Char('-') + course.code() + QLatin1Char('-') + edition +
                                      QStringLiteral(" iOS User"),
                                  languages, firstName};
        // Any failure while reading the providers, building the contact or sending the request
        // ends in one warning, so the caller's sign-in goes on.
        co_await subscribeToNewsletter(std::move(contact), container->read(accountServersProvider));
    } catch (...) {
        logWarn(QStringLiteral("newsletter"),
                QStringLiteral("Inscription Brevo échouée : ") + describeError(std::current_exception()).text);
    }
}

} // namespace tolva
