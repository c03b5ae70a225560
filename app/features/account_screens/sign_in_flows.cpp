/*
 * Signs a device in to an existing account in two stages. First the account's target decision
 * picks the course: it is applied directly, chosen through the account-language sheet, or picked
 * from any course. Then the sync controller connects and restores. A failure in the first stage
 * goes to failLoginBeforeSync, and the function returns false without synchronising. After a
 * successful synchronisation, afterLoginSync offers the interface sheet and the notice about
 * courses this application does not serve. The container is held through a QPointer and rechecked
 * after the awaits that can outlive it.
 */
#include "features/account_screens/sign_in_flows.h"

#include "core/analytics/analytics.h"
#include "features/product/current_course.h"
#include "core/log.h"
#include "features/device_settings/global_param_store.h"
#include "features/account/account_server_calls.h"
#include "features/languages/language_providers.h"
#include "features/languages/language_sheet_model.h"
#include "features/localization/app_locale.h"
#include "features/sync/account_flows.h"
#include "features/account/account_session.h"
#include "l10n/language_labels.h"
#include "features/localization/locale_providers.h"
#include "features/sync/sync_controller.h"
#include "l10n/app_localizations_provider.h"

#include <QPointer>

namespace tolva {

namespace {

// Formats course codes for the StateError message: courses with codes "en" and "es" give "{en,
// es}", and an empty list gives "{}".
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
            co_await host.showIncompatibleInterfaceSheet();
        }
        // Stops in four cases: the account has no unserved courses, the container went while the
        // interface sheet was open, the screen is no longer shown, or the host has no dialog to
        // show the notice with.
        if (unserved.isNone() || !container || !host.isMounted() || !host.notices.dialog)
            co_return;
        // The same parameter store backs both the seen check and the mark handed to the notice.
        const auto store = container->read(globalParamStoreProvider);
        co_await showSpecializedAppNotice(host.notices, container.data(), unserved, deviceNoticeSeen(store), deviceNoticeMark(store));
    } catch (...) {
        // A sheet or notice that fails does not undo the sign-in.
    }
}

} // namespace

QCoro::Task<bool> loginWithAccountLanguage(SignInHost host, ProviderContainer *container, QString email,
                                           QString password, std::optional<QString> authMethod)
{
    // Becomes null if the container is destroyed during an await, so later steps check it rather
    // than touching the raw pointer.
    QPointer<ProviderContainer> guard(container);
    const QString accountEmail = accountEmailFor(email, authMethod);

    // Declared outside the try so that its unserved courses still reach afterLoginSync after the
    // synchronisation.
    AccountTargetDecision decided;
    // Holds an exception thrown by the decision or by the state check below, so the failure path
    // runs once, outside the handler.
    std::exception_ptr early;
    try {
        decided = co_await accountTargetDecision(*container, authMethod, accountEmail, password);
        if (!guard)
            co_return false;
        // The set the current course must belong to once the decision is applied; left without a
        // value for any other decision kind, which skips the check.
        std::optional<QList<Course>> allowed;
        if (const auto *autoSwitch = std::get_if<AutoSwitchTarget>(&decided.decision)) {
            allowed = QList<Course>{autoSwitch->course};
            co_await applyAccountLanguage(guard.data(), autoSwitch->course, autoSwitch->source);
        } else if (const auto *ask = std::get_if<AskTarget>(&decided.decision)) {
            // Each course the account owns is acceptable, since the sheet switches to whichever
            // one the learner picks. If the sheet is not shown, the current course must already be
            // one of them.
            allowed = QList<Course>{};
            for (const OwnedCourse &owned : ask->courses)
                allowed->append(owned.course);
            if (host.isMounted() && host.showAccountLanguageSheet) {
                co_await host.showAccountLanguageSheet(ask->courses);
            }
        } else if (const auto *any = std::get_if<AskAnyTarget>(&decided.decision)) {
            std::optional<Course> chosen;
            if (host.isMounted() && host.showAnyCourseSheet) {
                chosen = co_await host.showAnyCourseSheet(any->hidden);
            }
            if (!guard)
                co_return false;
            // A dismissed sheet, or no sheet at all because the screen is gone, fails the sign-in
            // with the decision's own failure.
            if (!chosen) {
                failLoginBeforeSync(*guard, std::make_exception_ptr(any->failure));
                co_return false;
            }
            allowed = QList<Course>{*chosen};
        }
        if (!guard)
            co_return false;
        // Confirms that the switch took effect before syncing. For example, an allowed set {de}
        // with current course fr throws StateError, and the catch below turns that into a failed
        // sign-in.
        const Course current = guard->read(courseProvider);
        if (allowed && !allowed->contains(current))
            throw StateError(QStringLiteral("target not applied: ") + current.code() + QStringLiteral(" ∉ ") +
                             courseSetText(*allowed));
    } catch (...) {
        early = std::current_exception();
    }
    if (early) {
        if (guard)
            failLoginBeforeSync(*guard, early);
        co_return false;
    }

    // Runs outside the try, so its errors do not go through failLoginBeforeSync. It receives the
    // typed email, while accountEmail served only for the target decision.
    const bool ok = co_await guard->readNotifier(syncControllerProvider).connectAndRestore(email, password, authMethod);
    // The post-sign-in sheets are offered only when the synchronisation succeeded and the screen
    // is still shown.
    if (ok && guard && host.isMounted()) {
        co_await afterLoginSync(host, guard, decided.unserved);
    }
    co_return ok;
}

} // namespace tolva
