/*
 * Looks a course code or an objective up in small fixed tables of message keys, falling back to
 * the language title or to the varied objective.
 */
#include "features/languages/course_labels.h"

#include "features/localization/language_labels.h"

#include <utility>

namespace tolva {

QString courseLabel(const AppLocalizations &texts, const Course &course)
{
    // Only these three codes get a long name, and it is trimmed, so whitespace around the
    // translated text never shows.
    static const std::pair<const char *, const char *> specialised[] = {
        {"en-varco", "lngNameLong_en_varco"}, {"en-sanvo", "lngNameLong_en_sanvo"}, {"es-varco", "lngNameLong_es_varco"}};
    const QString code = course.code();
    for (const auto &[courseCode, key] : specialised) {
        if (code == QLatin1String(courseCode))
            return texts.message(QString::fromLatin1(key)).trimmed();
    }
    return languageTitle(texts, course.language);
}

QString objectiveLabel(const AppLocalizations &texts, const QString &objective)
{
    static const std::pair<const char *, const char *> labels[] = {
        {"travel", "objectiveTravel"}, {"speak", "objectiveSpeak"}, {"business", "objectiveBusiness"},
        {"study", "objectiveStudy"},   {"exam", "objectiveExam"},   {"medic", "objectiveMedic"}};
    for (const auto &[key, message] : labels) {
        if (objective == QLatin1String(key))
            return texts.message(QString::fromLatin1(message));
    }
    // Empty or unknown objectives, such as "fun", land here.
    return texts.message(QStringLiteral("objectiveVaried"));
}

} // namespace tolva
