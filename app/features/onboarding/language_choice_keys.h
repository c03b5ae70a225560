#pragma once

// The course and the interface languages chosen on this device, in the device-wide settings.

#include "features/device_settings/global_param_store.h"
#include "features/product/course.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tolva {

class LanguageChoiceKeys {
public:
    using OfferedCourse = std::function<bool(const Course &)>;

    explicit LanguageChoiceKeys(GlobalParamStore params, OfferedCourse isOffered = isOfferedCourse);

    // Interface language.
    QCoro::Task<std::optional<QString>> uiLanguage() const;
    QCoro::Task<void> setUiLanguage(QString code) const;
    // Forgets the interface language and its choice per target.
    QCoro::Task<void> clearUiLanguage() const;
    QCoro::Task<std::vector<std::pair<QString, QString>>> uiByTarget() const;
    QCoro::Task<std::optional<QString>> uiForTarget(QString target) const;
    QCoro::Task<void> setUiForTarget(QString target, QString ui) const;

    // Current course.
    QCoro::Task<std::optional<QString>> currentLearningLanguage() const;
    QCoro::Task<void> setCurrentLearningLanguage(QString code) const;
    // The stored specialisation counts only while it is offered.
    QCoro::Task<std::optional<Course>> currentCourse() const;
    QCoro::Task<void> setCurrentCourse(Course course) const;

private:
    GlobalParamStore _params;
    OfferedCourse _isOffered;
};

// When an interface language is stored and the target has no entry yet, remembers it for the
// target.
QCoro::Task<void> seedUiForTargetFromExplicit(GlobalParamStore store, QString target);

} // namespace tolva
