#pragma once

// What a switch of course or of interface language does to the features above the languages:
// they hold what was read of the course's content, and the push topic follows the learning
// language. The languages cannot name those features; the shell, which knows them all, installs
// the hooks as an override (app/shell/composition.cpp). Without it they do nothing.

#include "core/state/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace tolva {

struct CourseSwitchHooks {
    // Awaited once a switch of course has stored its course, with the new learning language.
    // A failure fails the switch.
    std::function<QCoro::Task<void>(ProviderContainer &container, QString target)> followCourse;
    // After the course's database or its content changed: drops what was read of it, so that
    // the next reader reads the new content.
    std::function<void(ProviderContainer &container)> dropCourseContent;
};

extern const Provider<CourseSwitchHooks> courseSwitchHooksProvider;

} // namespace tolva
