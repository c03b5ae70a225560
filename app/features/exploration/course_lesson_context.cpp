/*
 * Builds the LessonContext in which lesson and help pages are drawn for the current course. Both
 * public overloads read the same four values (target language, interface texts, course
 * specialisation and progress counters), one from a ProviderContainer and one through a screen's
 * ProviderModel. They hand these to lessonContextOf, which switches the texts to the page's
 * language when needed and fills in the replacement variables.
 */
#include "features/exploration/course_lesson_context.h"

#include "features/product/current_course.h"
#include "features/localization/locale_providers.h"
#include "features/progress/progress_providers.h"
#include "l10n/app_localizations_provider.h"
#include "l10n/language_labels.h"

namespace tolva {

namespace {
LessonContext lessonContextOf(const QString &target, std::shared_ptr<const AppLocalizations> texts, const QString &spec,
                              const AsyncValue<ProgressCounters> &counters, const std::optional<QString> &pageLanguage)
{
    // Only the part of the locale name before "_" is compared, so texts for "fr_CA" already match
    // a page in "fr" and no lookup is made. When lookupAppLocalizations throws, `texts` keeps the
    // interface localizations.
    if (pageLanguage && texts->localeName().section(QLatin1Char('_'), 0, 0) != *pageLanguage) {
        try {
            texts = lookupAppLocalizations(*pageLanguage);
        } catch (const std::exception &) {
            // A language without texts of its own: the interface's name it.
        }
    }
    LessonContext context;
    context.original = target;
    // An empty specialisation leaves typeVersion at its default instead of setting it to an empty
    // string.
    if (!spec.isEmpty())
        context.typeVersion = spec;
    const QString name = languageLabel(*texts, target);
    context.replacements = {{QStringLiteral("originalLngName"), name}, {QStringLiteral("originalLngNameUpper"), name.toUpper()}};
    // The two card counts are added only once the counters hold a value. While they are still
    // loading or have failed, the page gets only the two language-name variables.
    if (counters.hasValue()) {
        context.replacements.emplace_back(QStringLiteral("nbCardKnown"), QString::number(counters.value().known));
        context.replacements.emplace_back(QStringLiteral("nbCardMature"), QString::number(counters.value().mature));
    }
    return context;
}
} // namespace

LessonContext currentLessonContext(ProviderContainer &container, const std::optional<QString> &pageLanguage)
{
    return lessonContextOf(container.read(targetLanguageProvider), container.read(appLocalizationsProvider),
                           container.read(courseProvider).specialization, container.read(progressCountersProvider), pageLanguage);
}

LessonContext currentLessonContext(const ProviderModel &model, const std::optional<QString> &pageLanguage)
{
    return lessonContextOf(model.read(targetLanguageProvider), modelTexts(model), model.read(courseProvider).specialization,
                           model.read(progressCountersProvider), pageLanguage);
}

} // namespace tolva
