#pragma once

// What the start-up restores of the learner's languages, text size and course.

#include "features/product/current_course.h"
#include "features/product/course.h"
#include "features/device_settings/global_param_store.h"
#include "features/localization/app_locale.h"
#include "features/settings/text_scale.h"

namespace tolva {

// A stored interface language that the course does not allow becomes the course's first one.
QCoro::Task<void> repairCourseInterface(const GlobalParamStore &store, Course course);
// The language in which the course content is installed.
QCoro::Task<QString> bootTranslationLanguage(const GlobalParamStore &store, QString learningLanguage);
QCoro::Task<void> restoreUiLocale(const GlobalParamStore &store, AppLocale &appLocale);
QCoro::Task<void> restoreTextScale(const GlobalParamStore &store, TextScaleNotifier &textScale);
QCoro::Task<void> restoreCourse(const GlobalParamStore &store, CurrentCourse &course);

} // namespace tolva
