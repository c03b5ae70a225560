/*
 * Default hooks: following a course completes at once and dropping content does nothing, until an
 * override replaces them.
 */
#include "features/languages/course_switch_hooks.h"

namespace tolva {

const Provider<CourseSwitchHooks> courseSwitchHooksProvider(QStringLiteral("courseSwitchHooksProvider"), [](Ref &) {
    CourseSwitchHooks hooks;
    hooks.followCourse = [](ProviderContainer &, QString) -> QCoro::Task<void> { co_return; };
    hooks.dropCourseContent = [](ProviderContainer &) {};
    return hooks;
});

} // namespace tolva
