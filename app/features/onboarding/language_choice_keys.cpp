/*
 * Keeps this device's language choices as string parameters in GlobalParamStore under four keys:
 * the interface language, a JSON object of interface language per target, the learning language,
 * and a "language:specialisation" pair. Per-target entries are read by parsing the whole object
 * and written by rewriting it. currentCourse joins the last two keys and checks the result against
 * the offered-course predicate given at construction.
 */
#include "features/onboarding/language_choice_keys.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tolva {

namespace {
const QString kUiLocale = QStringLiteral("ui_locale");
const QString kUiByTarget = QStringLiteral("ui_locale_by_target");
const QString kLearningLang = QStringLiteral("current_learning_lang");
const QString kCourseSpec = QStringLiteral("current_course_specialization");
} // namespace

LanguageChoiceKeys::LanguageChoiceKeys(GlobalParamStore params, OfferedCourse isOffered)
    : _params(std::move(params))
    , _isOffered(std::move(isOffered))
{
}

QCoro::Task<std::optional<QString>> LanguageChoiceKeys::uiLanguage() const
{
    co_return co_await _params.readNonEmpty(kUiLocale);
}

QCoro::Task<void> LanguageChoiceKeys::setUiLanguage(QString code) const
{
    co_await _params.write(kUiLocale, code);
}

QCoro::Task<void> LanguageChoiceKeys::clearUiLanguage() const
{
    // The local copy lives in the coroutine frame, so the writes after the first suspension do not
    // rely on this object still existing.
    const GlobalParamStore params = _params;
    co_await params.write(kUiLocale, QString());
    // Both are written empty; uiByTarget reads an empty value as no entries.
    co_await params.write(kUiByTarget, QString());
}

QCoro::Task<std::vector<std::pair<QString, QString>>> LanguageChoiceKeys::uiByTarget() const
{
    std::vector<std::pair<QString, QString>> map;
    const auto raw = co_await _params.read(kUiByTarget);
    if (!raw || raw->isEmpty())
        co_return map;
    // With exceptions off, malformed text yields a discarded value that is not an object, giving
    // an empty map; ordered_json keeps the stored key order.
    const auto json = nlohmann::ordered_json::parse(raw->toStdString(), nullptr, false);
    if (!json.is_object())
        co_return map;
    for (const auto &[k, v] : json.items())
        if (v.is_string())
            map.emplace_back(QString::fromStdString(k), QString::fromStdString(v.get<std::string>()));
    co_return map;
}

QCoro::Task<std::optional<QString>> LanguageChoiceKeys::uiForTarget(QString target) const
{
    const auto map = co_await uiByTarget();
    for (const auto &[k, v] : map)
        if (k == target)
            co_return v;
    co_return std::nullopt;
}

QCoro::Task<void> LanguageChoiceKeys::setUiForTarget(QString target, QString ui) const
{
    const GlobalParamStore params = _params;
    auto map = co_await uiByTarget();
    auto it = std::find_if(map.begin(), map.end(), [&](const auto &e) { return e.first == target; });
    if (it != map.end()) {
        // An unchanged value causes no write.
        if (it->second == ui)
            co_return;
        it->second = ui;
    } else {
        map.emplace_back(target, ui);
    }
    // The whole object is rebuilt from the map, so entries skipped for non-string values disappear
    // from storage on the next change.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto &[k, v] : map)
        json[k.toStdString()] = v.toStdString();
    co_await params.write(kUiByTarget, QString::fromStdString(json.dump()));
}

QCoro::Task<void> seedUiForTargetFromExplicit(GlobalParamStore store, QString target)
{
    const LanguageChoiceKeys keys(std::move(store));
    const auto ui = co_await keys.uiLanguage();
    if (!ui)
        co_return;
    const auto forTarget = co_await keys.uiForTarget(target);
    // An existing entry is kept even when it differs from the interface language.
    if (!forTarget) {
        co_await keys.setUiForTarget(target, *ui);
    }
}

QCoro::Task<std::optional<QString>> LanguageChoiceKeys::currentLearningLanguage() const
{
    co_return co_await _params.read(kLearningLang);
}

QCoro::Task<void> LanguageChoiceKeys::setCurrentLearningLanguage(QString code) const
{
    co_await _params.write(kLearningLang, code);
}

QCoro::Task<std::optional<Course>> LanguageChoiceKeys::currentCourse() const
{
    const GlobalParamStore params = _params;
    const auto isOffered = _isOffered;
    const auto language = co_await params.read(kLearningLang);
    if (!language)
        co_return std::nullopt;
    const QString pair = (co_await params.read(kCourseSpec)).value_or(QString());
    const QString prefix = *language + QLatin1Char(':');
    // The pair counts only for the same language: with learning language "fr" and a stored pair
    // starting "en:", the specialisation is empty.
    const QString spec = pair.startsWith(prefix) ? pair.mid(prefix.size()) : QString();
    Course course(*language, spec);
    if (isOffered(course))
        co_return course;
    // Falls back to the language alone when the joined course is not offered.
    co_return Course(*language);
}

QCoro::Task<void> LanguageChoiceKeys::setCurrentCourse(Course course) const
{
    const GlobalParamStore params = _params;
    // The pair is written first; if the language write does not follow, currentCourse ignores a
    // pair whose language differs from the stored one.
    co_await params.write(kCourseSpec, course.language + QLatin1Char(':') + course.specialization);
    co_await params.write(kLearningLang, course.language);
}

} // namespace tolva
