#pragma once

// On the home tab, at most once: the notice that the course of the previous application
// updated in place is not offered. For now it is skipped (no such course is detected); the
// course switcher completes it. Also the coach's picture for a course.

#include "core/course.h"
#include "core/state/provider_container.h"

namespace tolva {

QCoro::Task<void> maybeShowInPlaceCourseNotice(ProviderContainer *container);
int inPlaceCourseNoticeChecks();

// The picture of the coach of the course's tutorials.
QString courseCoachAvatarAsset(const Course &course);

} // namespace tolva
