#pragma once

// The current course and its learning language, as every screen watches them: courseProvider
// (the course the learner has chosen; the build's default until then) and
// targetLanguageProvider (that course's language).

#include "core/state/provider_container.h"
#include "features/product/course.h"

namespace tolva {

class CurrentCourse : public Notifier<Course> {
public:
    Course build() override;
    void set(const Course &course) { setState(course); }
};
extern const NotifierProvider<CurrentCourse> courseProvider;

class TargetLanguage : public Notifier<QString> {
public:
    QString build() override;
    void set(const QString &language) { setState(language); }
};
extern const NotifierProvider<TargetLanguage> targetLanguageProvider;

// The interface language (zh and ja mapped to cn and jp), unless it is the learning language
// itself; then French.
QString resolveTranslationLanguage(const QString &target, const QString &ui);

} // namespace tolva
