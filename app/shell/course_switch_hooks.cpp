/*
 * Defines the default course switch hooks: following a course syncs the push service's language
 * topic with the target, and dropping course content invalidates the learning repository and then
 * the exploration repository in the container passed in.
 */
#include "features/languages/course_switch_hooks.h"

#include "features/exploration/exploration_providers.h"
#include "features/learning_data/learning_repository.h"
#include "features/notifications/push_service.h"

namespace tolva {

const Provider<CourseSwitchHooks> courseSwitchHooksProvider(QStringLiteral("courseSwitchHooksProvider"), [](Ref &) {
    CourseSwitchHooks hooks;
    hooks.followCourse = [](ProviderContainer &c, QString target) { return c.read(pushServiceProvider)->syncLanguageTopic(std::move(target)); };
    // The learning repository first, then the course content's.
    hooks.dropCourseContent = [](ProviderContainer &c) {
        c.invalidate(learningRepositoryProvider);
        c.invalidate(explorationRepositoryProvider);
    };
    return hooks;
});

} // namespace tolva
