#pragma once

// The configuration and the current course and languages, as every screen watches them.

#include "features/product/app_config.h"
#include "features/product/course.h"
#include "core/state/provider_container.h"

namespace tolva {

extern const Provider<AppConfig> appConfigProvider;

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
