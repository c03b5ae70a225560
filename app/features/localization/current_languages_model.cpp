/*
 * Mirrors the learning language, translation language and current course code into QML properties
 * and lets a screen switch the course.
 */
#include "features/localization/current_languages_model.h"

#include "features/product/current_course.h"
#include "features/localization/app_locale.h"

namespace tolva {

CurrentLanguagesModel::CurrentLanguagesModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // Without a container nothing is watched and the three properties stay empty.
    if (!hasContainer())
        return;
    watch(targetLanguageProvider, [this](const QString &v) {
        // std::exchange stores the new value and returns the old one, so the signal fires only on
        // a real change.
        if (std::exchange(_target, v) != v)
            emit targetLanguageChanged();
    });
    watch(translationLanguageProvider, [this](const QString &v) {
        if (std::exchange(_translation, v) != v)
            emit translationLanguageChanged();
    });
    watch(courseProvider, [this](const Course &c) {
        if (std::exchange(_courseCode, c.code()) != c.code())
            emit courseCodeChanged();
    });
}

void CurrentLanguagesModel::chooseCourse(const QString &language)
{
    // When no course notifier can be read, the call does nothing.
    if (auto *course = readNotifier(courseProvider))
        course->set(Course(language));
}

} // namespace tolva
