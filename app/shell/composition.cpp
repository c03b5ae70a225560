#include "shell/composition.h"

#include "features/account_data/web_session.h"
#include "core/navigation/help_page_opener.h"
#include "features/attribution/attribution_service.h"
#include "features/exploration/exploration_providers.h"
#include "features/help/help_page.h"
#include "features/languages/course_switch_hooks.h"
#include "features/learning_data/learning_repository.h"
#include "features/notifications/push_service.h"
#include "features/privacy/privacy_provider.h"
#include "features/web_platforms/authenticated_web_view.h"
#include "navigation/app_router.h"

namespace tolva {

namespace {

CourseSwitchHooks courseSwitchHooks()
{
    CourseSwitchHooks hooks;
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
    overrides.push_back(webSessionPurgeProvider.overrideWithValue(WebSessionPurge(purgeWebViewCookies)));
    overrides.push_back(attributionSwitchProvider.overrideWith(
        [](Ref &ref) { return attributionSwitchOf(ref.read(attributionServiceProvider)); }));
    return overrides;
}

} // namespace tolva
