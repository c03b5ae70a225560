/*
 * Builds the override lists that give the container its feature implementations.
 * applicationOverrides supplies the router, the course switch hooks, the help page opener, the web
 * session purge, the attribution switch and the error time writer. startOverrides adds the
 * foreground counting rule and the content recovery context. Overrides that take a Ref read what
 * they need through it, from the container they were added to. The recovery context keeps only a
 * guarded pointer to that container, and each of its callbacks checks that pointer before use.
 */
#include "shell/composition.h"

#include "features/account/web_session.h"
#include "core/error_marks.h"
#include "core/routing/help_page_opener.h"
#include "features/attribution/attribution_service.h"
#include "features/content/missing_content_recovery.h"
#include "features/review_prompt/review_prompt_repository.h"
#include "features/exploration/exploration_providers.h"
#include "features/help/help_page.h"
#include "features/languages/course_switch_hooks.h"
#include "features/languages/language_providers.h"
#include "features/learning/learning_repository.h"
#include "features/localization/app_locale.h"
#include "features/notifications/push_service.h"
#include "features/privacy/privacy_provider.h"
#include "features/progress/progress_providers.h"
#include "features/web_platforms/authenticated_web_view.h"
#include "navigation/app_router.h"
#include "navigation/launch_gate.h"

#include <QPointer>

namespace tolva {

namespace {

CourseSwitchHooks courseSwitchHooks()
{
    CourseSwitchHooks hooks;
    // followCourse returns whatever the push service's topic sync returns, so the caller can wait
    // on it; the target string is moved in.
    hooks.followCourse = [](ProviderContainer &c, QString target) { return c.read(pushServiceProvider)->syncLanguageTopic(std::move(target)); };
    // The learning repository first, then the course content's.
    hooks.dropCourseContent = [](ProviderContainer &c) {
        c.invalidate(learningRepositoryProvider);
        c.invalidate(explorationRepositoryProvider);
    };
    return hooks;
}

} // namespace

std::vector<Override> applicationOverrides()
{
    std::vector<Override> overrides;
    // The screens change location through core's router interface; the route table's router
    // carries it out.
    overrides.push_back(appRouterOverride());
    overrides.push_back(courseSwitchHooksProvider.overrideWith([](Ref &) { return courseSwitchHooks(); }));
    overrides.push_back(helpPageOpenerProvider.overrideWith([](Ref &ref) { return helpPagesOpener(ref.container()); }));
    // A fixed value rather than a factory: it wraps the web view cookie purge function and needs
    // nothing from the container.
    overrides.push_back(webSessionPurgeProvider.overrideWithValue(WebSessionPurge(purgeWebViewCookies)));
    overrides.push_back(attributionSwitchProvider.overrideWith(
        [](Ref &ref) { return attributionSwitchOf(ref.read(attributionServiceProvider)); }));
    // The errors shown are marked for the review prompt in the device settings.
    overrides.push_back(errorTimeWriterProvider.overrideWith([](Ref &ref) {
        // The prompt repository is read once, when the writer is built, and captured. Each call
        // turns milliseconds since the epoch into a QDateTime (0 becomes the epoch itself) and
        // returns the repository's result.
        return ErrorTimeWriter([review = ref.read(reviewPromptRepositoryProvider)](qint64 ms) {
            return review->recordErrorAt(QDateTime::fromMSecsSinceEpoch(ms));
        });
    }));
    return overrides;
}

std::vector<Override> startOverrides()
{
    std::vector<Override> overrides;
    // The launch gate is watched, not read, so the counting flag follows it; the flag is true only
    // while the gate is LaunchGate::open.
    overrides.push_back(
        foregroundCountingProvider.overrideWith([](Ref &ref) { return ref.watch(launchGateProvider) == LaunchGate::open; }));
    overrides.push_back(contentRecoveryContextProvider.overrideWith([](Ref &ref) {
        const ProviderContainer *c = &ref.container();
        // QPointer needs a non-const pointer, hence the cast. The pointer turns null once the
        // container is destroyed, so callbacks that outlive it do nothing or return defaults.
        QPointer<ProviderContainer> container(const_cast<ProviderContainer *>(c));
        ContentRecoveryContext context;
        // Recovered content reads anew as after a course switch.
        context.onRecovered = [container] {
            if (container)
                courseSwitchHooks().dropCourseContent(*container);
        };
        context.switchInProgress = [container] {
            // With no container, no switch counts as in progress; otherwise any phase other than
            // idle does.
            return container && container->read(languageSwitchProgressProvider).phase != LanguageSwitchPhase::idle;
        };
        context.translationLanguage = [container] {
            // Once the container is gone, the language falls back to the literal "fr".
            return container ? container->read(translationLanguageProvider) : QStringLiteral("fr");
        };
        return context;
    }));
    return overrides;
}

} // namespace tolva
