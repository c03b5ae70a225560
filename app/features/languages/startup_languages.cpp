#include "features/languages/startup_languages.h"

#include "features/localization/locale_providers.h"

namespace tolva {

namespace {
std::optional<QString> supported(const std::optional<QString> &code)
{
    if (code && supportedUiLanguageCodes().contains(*code))
        return code;
    return std::nullopt;
}
} // namespace

QCoro::Task<void> repairCourseInterface(const GlobalParamStore &store, Course course)
{
    auto reading = store.uiLanguage();
    const auto stored = co_await std::move(reading);
    if (!stored || !courseInterfaces(course) || isValidUiForCourse(*stored, course))
        co_return;
    const auto selectable = selectableUiLocalesFor(course);
    if (selectable.isEmpty())
        co_return;
    auto writing = store.setUiLanguage(uiLanguageCode(selectable.front()));
    co_await std::move(writing);
}

QCoro::Task<QString> bootTranslationLanguage(const GlobalParamStore &store, QString learningLanguage)
{
    auto reading = store.uiLanguage();
    const auto stored = supported(co_await std::move(reading));
    const QString ui = stored ? *stored : uiLanguageCode(deviceUiLocale());
    co_return resolveTranslationLanguage(learningLanguage, ui);
}

QCoro::Task<void> restoreUiLocale(const GlobalParamStore &store, AppLocale &appLocale)
{
    auto reading = store.uiLanguage();
    if (const auto stored = supported(co_await std::move(reading)))
        appLocale.set(QLocale(*stored));
}

QCoro::Task<void> restoreTextScale(const GlobalParamStore &store, TextScaleNotifier &textScale)
{
    auto reading = store.textScale();
    textScale.restore(co_await std::move(reading));
}

QCoro::Task<void> restoreCourse(const GlobalParamStore &store, CurrentCourse &course)
{
    auto reading = store.currentCourse();
    if (const auto stored = co_await std::move(reading))
        course.set(*stored);
}

} // namespace tolva
