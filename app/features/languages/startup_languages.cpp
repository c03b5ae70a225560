/*
 * Start-up steps that bring back the learner's saved choices from the global parameter store: the
 * interface language, the translation language to install, the text scale and the current course.
 * Each step builds its own key reader over the store and awaits one stored value. A stored
 * interface code counts only when it is a supported UI language; otherwise the device locale is
 * used, or nothing is set.
 */
#include "features/languages/startup_languages.h"

#include "features/onboarding/language_choice_keys.h"
#include "features/localization/locale_providers.h"

namespace tolva {

namespace {
// Passes a code through only when it is present and listed among the supported UI language codes;
// anything else becomes empty.
std::optional<QString> supported(const std::optional<QString> &code)
{
    if (code && supportedUiLanguageCodes().contains(*code))
        return code;
    return std::nullopt;
}
} // namespace

QCoro::Task<void> repairCourseInterface(const GlobalParamStore &store, Course course)
{
    const LanguageChoiceKeys keys(store);
    const auto stored = co_await keys.uiLanguage();
    // Nothing to repair when no language is stored, when the course has no interface list, or when
    // the stored language is already valid for it.
    if (!stored || !courseInterfaces(course) || isValidUiForCourse(*stored, course))
        co_return;
    const auto selectable = selectableUiLocalesFor(course);
    // With no selectable locale for the course the stored value is left as it is.
    if (selectable.isEmpty())
        co_return;
    co_await keys.setUiLanguage(uiLanguageCode(selectable.front()));
}

QCoro::Task<QString> bootTranslationLanguage(const GlobalParamStore &store, QString learningLanguage)
{
    const LanguageChoiceKeys keys(store);
    const auto stored = supported(co_await keys.uiLanguage());
    // An absent or unsupported stored code falls back to the device's UI language before the
    // translation language is resolved.
    const QString ui = stored ? *stored : uiLanguageCode(deviceUiLocale());
    co_return resolveTranslationLanguage(learningLanguage, ui);
}

QCoro::Task<void> restoreUiLocale(const GlobalParamStore &store, AppLocale &appLocale)
{
    const LanguageChoiceKeys keys(store);
    if (const auto stored = supported(co_await keys.uiLanguage()))
        appLocale.set(QLocale(*stored));
}

QCoro::Task<void> restoreTextScale(const GlobalParamStore &store, TextScaleNotifier &textScale)
{
    const TextScaleKeys keys(store);
    auto reading = keys.textScale();
    textScale.restore(co_await std::move(reading));
}

QCoro::Task<void> restoreCourse(const GlobalParamStore &store, CurrentCourse &course)
{
    const LanguageChoiceKeys keys(store);
    if (const auto stored = co_await keys.currentCourse())
        course.set(*stored);
}

} // namespace tolva
