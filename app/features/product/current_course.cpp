/*
 * Defines the course notifier, seeded from the configuration's defaults, and the learning-language
 * notifier, which watches the course and takes its language.
 */
#include "features/product/current_course.h"

#include "features/product/app_config_providers.h"

namespace tolva {

Course CurrentCourse::build()
{
    const auto &config = ref().watch(appConfigProvider);
    return Course(config.defaultTargetLanguage, config.defaultSpecialization);
}

const NotifierProvider<CurrentCourse> courseProvider(QStringLiteral("courseProvider"));

QString TargetLanguage::build()
{
    return ref().watch(courseProvider).language;
}

const NotifierProvider<TargetLanguage> targetLanguageProvider(QStringLiteral("targetLanguageProvider"));

QString resolveTranslationLanguage(const QString &target, const QString &ui)
{
    const QString mappedUi = contentLanguageCode(ui);
    // Example: target "zh" and interface "zh" both map to "cn", so the result is "fr".
    return mappedUi == contentLanguageCode(target) ? QStringLiteral("fr") : mappedUi;
}

} // namespace tolva
