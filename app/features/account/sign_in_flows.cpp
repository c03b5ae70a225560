/*
 * Drives a sign-in that first settles which course the account should study, then connects and
 * restores the account, then shows follow-up sheets. loginWithAccountLanguage asks the
 * SyncController for a target decision and applies or asks for a course, depending on the
 * decision's kind. It checks that the current course is one the decision allowed, and only then
 * calls connectAndRestore. Any failure before the connection goes to failLoginBeforeSync. The
 * report helpers and the newsletter subscription catch and log their own failures.
 */
#include "features/account/sign_in_flows.h"

#include "core/analytics/analytics.h"
#include "core/app_config_providers.h"
#include "core/log.h"
#include "core/storage/global_param_store.h"
#include "features/account/account_server_calls.h"
#include "features/languages/language_providers.h"
#include "features/languages/language_sheet_model.h"
#include "features/localization/app_locale.h"
#include "l10n/language_labels.h"
#include "features/localization/locale_providers.h"
#include "features/sync/sync_controller.h"
#include "l10n/app_localizations_provider.h"

#include <QPointer>

namespace tolva {

namespace {

const QString signInTag = QStringLiteral("sync");

// Maps a failure kind to the short cause word sent to analytics. The other kind, and any value
// outside the enum, falls through to "other".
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

// Renders course codes for the error text: the codes are joined by a comma and a space and wrapped
// in braces.
QString courseSetText(const QList<Course> &courses)
{
    QStringList codes;
    for (const Course &course : courses)
        codes << course.code();
    return QLatin1Char('{') + codes.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// After a successful sign-in: the interface sheet when the interface is in the learning
// language, then the notice about the account's courses that this application does not teach.
QCoro::Task<void> afterLoginSync(SignInHost host, QPointer<ProviderContainer> container, SpecializedAppsInfo unserved)
{
    try {
        if (uiLanguageCode(container->read(appLocaleProvider)) == container->read(courseProvider).language &&
            host.showIncompatibleInterfaceSheet) {
            auto showing = host.showIncompatibleInterfaceSheet();
            co_await std::move(showing);
        }
        // The notice needs a live container, a mounted host and a dialog hook. With nothing
        // unserved there is nothing to tell.
        if (unserved.isNone() || !container || !host.isMounted() || !host.notices.dialog)
            co_return;
        const auto store = container->read(globalParamStoreProvider);
        // The seen and mark hooks capture the store read here rather than the container, and they
        // key the notice's seen state in the global parameter store.
        NoticeSeen seen = [store](QString key) { return store->specializedNoticeSeen(std::move(key)); };
        NoticeMark mark = [store](QString key) { return store->markSpecializedNoticeSeen(std::move(key)); };
        auto noticing = showSpecializedAppNotice(host.notices, container.data(), unserved, seen, mark);
        co_await std::move(noticing);
    } catch (...) {
        // A sheet or notice that fails does not undo the sign-in.
    }
}

} // namespace

QCoro::Task<bool> loginWithAccountLanguage(SignInHost host, ProviderContainer *container, QString email,
                                           QString password, std::optional<QString> authMethod)
{
    // The container may go away while a step is awaited. The guard is checked before each use of
    // the container that follows an await, and a dead guard ends the sign-in with false.
    QPointer<ProviderContainer> guard(container);
    SyncController &controller = container->readNotifier(syncControllerProvider);
    const QString accountEmail = accountEmailFor(email, authMethod);

    AccountTargetDecision decided;
    std::exception_ptr early;
    try {
        auto deciding = controller.accountTargetDecision(authMethod, accountEmail, password);
        decided = co_await std::move(deciding);
        if (!guard)
            co_return false;
        std::optional<QList<Course>> allowed;
        // AutoSwitch applies its one course directly. Ask shows the account's courses and allows
        // any of them. AskAny lets the learner pick any course and fails the sign-in when none is
        // picked. A decision of any other kind leaves allowed empty, so the check below is
        // skipped.
        if (const auto *autoSwitch = std::get_if<AutoSwitchTarget>(&decided.decision)) {
            allowed = QList<Course>{autoSwitch->course};
            auto applying = applyAccountLanguage(guard.data(), autoSwitch->course, autoSwitch->source);
            co_await std::move(applying);
        } else if (const auto *ask = std::get_if<AskTarget>(&decided.decision)) {
            allowed = QList<Course>{};
            for (const OwnedCourse &owned : ask->courses)
                allowed->append(owned.course);
            if (host.isMounted() && host.showAccountLanguageSheet) {
                auto asking = host.showAccountLanguageSheet(ask->courses);
                co_await std::move(asking);
            }
        } else if (const auto *any = std::get_if<AskAnyTarget>(&decided.decision)) {
            std::optional<Course> chosen;
            if (host.isMounted() && host.showAnyCourseSheet) {
                auto asking = host.showAnyCourseSheet(any->hidden);
                chosen = co_await std::move(asking);
            }
            if (!guard)
                co_return false;
            if (!chosen) {
                // This path reports the failure itself and returns. It does not throw, so the
                // catch below does not report it a second time.
                guard->readNotifier(syncControllerProvider).failLoginBeforeSync(std::make_exception_ptr(any->failure));
                co_return false;
            }
            allowed = QList<Course>{*chosen};
        }
        if (!guard)
            co_return false;
        // The sheets may or may not have switched the course. Example: a current course fr with
        // allowed {en} throws "target not applied: fr ∉ {en}", and the catch routes that error to
        // failLoginBeforeSync.
        const Course current = guard->read(courseProvider);
        if (allowed && !allowed->contains(current))
            throw StateError(QStringLiteral("target not applied: ") + current.code() + QStringLiteral(" ∉ ") +
                             courseSetText(*allowed));
    } catch (...) {
        early = std::current_exception();
    }
    // Any failure before the connection, including one in the decision itself, ends the sign-in
    // with false. The controller is told only while the container still lives.
    if (early) {
        if (guard)
            guard->readNotifier(syncControllerProvider).failLoginBeforeSync(early);
        co_return false;
    }

    auto connecting = guard->readNotifier(syncControllerProvider).connectAndRestore(email, password, authMethod);
    const bool ok = co_await std::move(connecting);
    // The follow-up sheets run only after a successful connection, with a live container and a
    // mounted host. afterLoginSync swallows its own errors, so the returned result stays ok.
    if (ok && guard && host.isMounted()) {
        auto after = afterLoginSync(host, guard, decided.unserved);
        co_await std::move(after);
    }
    co_return ok;
}

void reportUserAppsFailure(const UserAppsFailure &failure, bool freshInstall, const std::optional<QString> &method)
{
    // A refused password, flagged by auth for a 401 or 403 answer, is not a fetch fault and is
    // neither logged nor reported.
    if (failure.auth())
        return;
    // Guarded so that a failing log or analytics call never reaches the sign-in.
    try {
        logWarn(signInTag, QStringLiteral("getUserAppsInfo failed at sign-in: ") + failure.text());
        Analytics::instance().logLoginCoursesFetchFailed(userAppsFailureCause(failure.kind()), freshInstall,
                                                         method.value_or(QStringLiteral("email")), failure.status(),
                                                         failure.bodyExcerpt());
    } catch (...) {
        logWarn(signInTag, QStringLiteral("report getUserAppsInfo failure failed: ") + describeError(std::current_exception()).text);
    }
}

void reportSpecializedApps(const SpecializedAppsInfo &info)
{
    // Nothing is reported for an account without specialised codes. The count sent is the number
    // of distinct codes.
    if (info.codes.isEmpty())
        return;
    try {
        logInfo(signInTag, QStringLiteral("compte avec app(s) spécialisée(s) : ") + info.toString());
        Analytics::instance().logSpecializedAppDetected(info.codes, info.languages, int(info.codes.size()));
    } catch (...) {
        logWarn(signInTag, QStringLiteral("report app spécialisée échoué: ") + describeError(std::current_exception()).text);
    }
}

// Builds the contact from the container's texts, interface language and course. Example: interface
// fr, a course code de and the suffix -lite give the tag fr-de-LITE followed by the fixed user
// suffix. The language label has its first letter upper-cased.
QCoro::Task<void> subscribeLearnerToNewsletter(ProviderContainer *container, QString email, QString firstName)
{
    try {
        const auto texts = container->read(appLocalizationsProvider);
        const QString ui = uiLanguageCode(container->read(appLocaleProvider));
        const Course course = container->read(courseProvider);
        QString languages = languageLabel(*texts, course.language).trimmed();
        if (!languages.isEmpty())
            languages[0] = languages[0].toUpper();
        // The edition word is the build's suffix without its dash ("-lite" gives "LITE").
        const QString edition = AppConfig::editionSuffix.mid(1).toUpper();
        NewsletterContact contact{texts->idMailingList().trimmed(), email,
                                  ui + QLatin1Char('-') + course.code() + QLatin1Char('-') + edition +
                                      QStringLiteral(" iOS User"),
                                  languages, firstName};
        auto subscribing = subscribeToNewsletter(std::move(contact), container->read(accountServersProvider));
        co_await std::move(subscribing);
    } catch (...) {
        logWarn(QStringLiteral("newsletter"),
                QStringLiteral("Inscription Brevo échouée : ") + describeError(std::current_exception()).text);
    }
}

} // namespace tolva
