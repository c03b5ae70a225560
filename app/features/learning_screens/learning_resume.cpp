/*
 * Keeps the learning path's resume point as a JSON record of step and card ids in a local setting.
 * build() decodes it and keeps only the cards still to learn. save() and clear() set the
 * provider's value first, then persist it, and only log a failed write. cards() turns the current
 * record back into full cards.
 */
#include "features/learning_screens/learning_resume.h"

#include "core/errors.h"
#include "core/log.h"
#include "features/course_database/settings_repository.h"
#include "features/learning/learning_counters.h"

#include <nlohmann/json.hpp>

namespace tolva {

namespace {
using json = nlohmann::ordered_json;

// A card of the path is still to learn while it has no state row or a state below "learnt".
QCoro::Task<std::vector<LearningCard>> stillToLearn(LearningRepositoryPtr repo, std::vector<qint64> ids)
{
    std::vector<LearningCard> cards;
    for (const qint64 id : ids) {
        // Ids whose card is no longer found are dropped without notice.
        std::optional<LearningCard> card = co_await repo->findCard(id);
        if (card && (!card->hasStatRow() || card->stat->tState < 0))
            cards.push_back(std::move(*card));
    }
    co_return cards;
}
} // namespace

QString learningStepName(LearningStep step)
{
    switch (step) {
    case LearningStep::listenRepeat:
        return QStringLiteral("listenRepeat");
    case LearningStep::memorize:
        return QStringLiteral("memorize");
    case LearningStep::write:
        return QStringLiteral("write");
    case LearningStep::evaluate:
        return QStringLiteral("evaluate");
    }
    return {};
}

std::optional<LearningStep> learningStepFromName(const QString &name)
{
    // Inverse of learningStepName; any other text, including a different letter case, gives no
    // step.
    for (const LearningStep step : {LearningStep::listenRepeat, LearningStep::memorize, LearningStep::write, LearningStep::evaluate}) {
        if (learningStepName(step) == name)
            return step;
    }
    return std::nullopt;
}

std::vector<LearningStep> learningStepsFor(const QString &languageCode)
{
    // Courses with code "ar" skip the write step.
    if (languageCode == QStringLiteral("ar"))
        return {LearningStep::listenRepeat, LearningStep::memorize, LearningStep::evaluate};
    return {LearningStep::listenRepeat, LearningStep::memorize, LearningStep::write, LearningStep::evaluate};
}

QString encodeLearningResume(const LearningResume &record)
{
    // ordered_json keeps insertion order: memorize with cards 12 and 34 gives
    // {"step":"memorize","cards":[12,34]}.
    json object = json::object();
    object["step"] = learningStepName(record.step).toStdString();
    json cards = json::array();
    for (const qint64 id : record.cards)
        cards.push_back(id);
    object["cards"] = std::move(cards);
    return QString::fromStdString(object.dump());
}

std::optional<LearningResume> decodeLearningResume(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    // Parses without exceptions: bad JSON comes back discarded and reads as no record.
    const json parsed = json::parse(text->toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    const auto cards = parsed.find("cards");
    if (cards == parsed.end() || !cards->is_array())
        return std::nullopt;
    const auto stepMember = parsed.find("step");
    if (stepMember == parsed.end() || !stepMember->is_string())
        return std::nullopt;
    const auto step = learningStepFromName(QString::fromStdString(stepMember->get<std::string>()));
    if (!step)
        return std::nullopt;
    LearningResume record;
    record.step = *step;
    for (const auto &element : *cards) {
        // Non-integer entries are skipped: [12,"x",34] keeps 12 and 34.
        if (element.is_number_integer())
            record.cards.push_back(element.get<qint64>());
    }
    // A record without cards counts as none, and that is also how an empty save reads back.
    if (record.cards.empty())
        return std::nullopt;
    return record;
}

QCoro::Task<std::optional<LearningResume>> LearningResumeStore::build()
{
    // Watched only as a dependency; its value is not used.
    ref().watch(cardStatRevisionProvider);
    const SettingsRepositoryPtr settings = ref().watch(settingsRepositoryProvider);
    const LearningRepositoryPtr repo = ref().watch(learningRepositoryProvider);
    const std::optional<QString> stored = co_await settings->localParam(settings_keys::learningResume);
    const auto record = decodeLearningResume(stored);
    if (!record)
        co_return std::nullopt;
    const std::vector<LearningCard> remaining = co_await stillToLearn(repo, record->cards);
    // Every stored card is learnt, so the setting is removed and nothing is left to resume.
    if (remaining.empty()) {
        co_await settings->removeLocalParam(settings_keys::learningResume);
        co_return std::nullopt;
    }
    // Keeps the stored step with only the ids still to learn; the stored setting is not rewritten.
    LearningResume result;
    result.step = record->step;
    for (const auto &c : remaining)
        result.cards.push_back(c.card.id);
    co_return result;
}

QCoro::Task<void> LearningResumeStore::save(LearningStep step, std::vector<LearningCard> cards)
{
    LearningResume record;
    record.step = step;
    for (const auto &c : cards)
        record.cards.push_back(c.card.id);
    // An empty card list sets the value to none, yet the empty record is still written, and it
    // decodes as none.
    if (record.cards.empty())
        setData(std::nullopt);
    else
        setData(record);
    const SettingsRepositoryPtr settings = ref().read(settingsRepositoryProvider);
    try {
        // A failed write is only logged; the in-memory value set above stays.
        co_await settings->setLocalParam(settings_keys::learningResume, encodeLearningResume(record));
    } catch (...) {
        logWarn(QStringLiteral("learning"), QStringLiteral("reprise du parcours non persistée : ") + describeError(std::current_exception()).text);
    }
}

QCoro::Task<void> LearningResumeStore::clear()
{
    setData(std::nullopt);
    const SettingsRepositoryPtr settings = ref().read(settingsRepositoryProvider);
    try {
        co_await settings->removeLocalParam(settings_keys::learningResume);
    } catch (...) {
        logWarn(QStringLiteral("learning"), QStringLiteral("reprise du parcours non effacée : ") + describeError(std::current_exception()).text);
    }
}

QCoro::Task<std::vector<LearningCard>> LearningResumeStore::cards()
{
    const LearningRepositoryPtr repo = ref().read(learningRepositoryProvider);
    // Waits for the current record, then reloads each card, leaving out learnt ones again.
    const std::optional<LearningResume> record = co_await ref().container().readFuture(learningResumeProvider);
    std::vector<LearningCard> none;
    if (!record)
        co_return none;
    co_return co_await stillToLearn(repo, record->cards);
}

const AsyncNotifierProvider<LearningResumeStore> learningResumeProvider(QStringLiteral("learningResumeProvider"));

} // namespace tolva
