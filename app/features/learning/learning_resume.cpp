/*
 * Keeps a learning path that can be resumed: the step reached and the ids of its cards, stored as
 * a small JSON text in a local setting. encodeLearningResume and decodeLearningResume convert
 * between the record and that text. LearningResumeStore builds its state by decoding the setting
 * and keeping only the cards still to learn. save and clear set the state at once, then write or
 * remove the setting. Both build and cards look each card up again in the course database, so
 * cards learnt in the meantime drop out.
 */
#include "features/learning/learning_resume.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/storage/settings_repository.h"
#include "features/learning_data/learning_counters.h"

#include <nlohmann/json.hpp>

namespace tolva {

namespace {
using json = nlohmann::ordered_json;

// A card of the path is still to learn while it has no state row or a state below "learnt".
QCoro::Task<std::vector<LearningCard>> stillToLearn(LearningRepositoryPtr repo, std::vector<qint64> ids)
{
    // Cards are looked up one at a time in the path's order. An id no longer in the database is
    // dropped, and so is a card whose row holds any state from 0 upwards.
    std::vector<LearningCard> cards;
    for (const qint64 id : ids) {
        auto finding = repo->findCard(id);
        std::optional<LearningCard> card = co_await std::move(finding);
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
    // Reached only for a value outside the four steps; this empty name matches no step when
    // decoding.
    return {};
}

std::optional<LearningStep> learningStepFromName(const QString &name)
{
    // Works as the inverse of learningStepName by trying each of the four steps in turn; an
    // unknown name gives no step.
    for (const LearningStep step : {LearningStep::listenRepeat, LearningStep::memorize, LearningStep::write, LearningStep::evaluate}) {
        if (learningStepName(step) == name)
            return step;
    }
    return std::nullopt;
}

std::vector<LearningStep> learningStepsFor(const QString &languageCode)
{
    // For Arabic the write step is left out, so the path runs listenRepeat, memorize, evaluate.
    if (languageCode == QStringLiteral("ar"))
        return {LearningStep::listenRepeat, LearningStep::memorize, LearningStep::evaluate};
    return {LearningStep::listenRepeat, LearningStep::memorize, LearningStep::write, LearningStep::evaluate};
}

QString encodeLearningResume(const LearningResume &record)
{
    // ordered_json keeps the members in insertion order: a memorize step over cards 12 and 40
    // gives {"step":"memorize","cards":[12,40]}.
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
    // Parsing without exceptions makes malformed text yield a discarded value, so every bad input
    // ends as no record rather than as a thrown error.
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
    // Entries that are not integers are skipped: {"step":"write","cards":[3,"x",5]} gives cards 3
    // and 5. A list left empty makes the whole record absent.
    for (const auto &element : *cards) {
        if (element.is_number_integer())
            record.cards.push_back(element.get<qint64>());
    }
    if (record.cards.empty())
        return std::nullopt;
    return record;
}

QCoro::Task<std::optional<LearningResume>> LearningResumeStore::build()
{
    // Watching the card_stat revision rebuilds the record whenever a card's state is saved, so
    // cards learnt meanwhile drop out.
    ref().watch(cardStatRevisionProvider);
    const SettingsRepositoryPtr settings = ref().watch(settingsRepositoryProvider);
    const LearningRepositoryPtr repo = ref().watch(learningRepositoryProvider);
    auto reading = settings->localParam(settings_keys::learningResume);
    const std::optional<QString> stored = co_await std::move(reading);
    const auto record = decodeLearningResume(stored);
    if (!record)
        co_return std::nullopt;
    auto filtering = stillToLearn(repo, record->cards);
    const std::vector<LearningCard> remaining = co_await std::move(filtering);
    // Once every card is learnt or gone, the setting is removed so that the finished path is not
    // offered again.
    if (remaining.empty()) {
        auto removing = settings->removeLocalParam(settings_keys::learningResume);
        co_await std::move(removing);
        co_return std::nullopt;
    }
    // Only the remaining ids are returned, in stored order; the setting itself keeps the full list
    // until the next save.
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
    // The state changes before the write, so watchers see the new path at once. An empty list is
    // still written, and decodeLearningResume reads it back as no record.
    if (record.cards.empty())
        setData(std::nullopt);
    else
        setData(record);
    const SettingsRepositoryPtr settings = ref().read(settingsRepositoryProvider);
    try {
        auto writing = settings->setLocalParam(settings_keys::learningResume, encodeLearningResume(record));
        co_await std::move(writing);
    } catch (...) {
        logWarn(QStringLiteral("learning"), QStringLiteral("reprise du parcours non persistée : ") + describeError(std::current_exception()).text);
    }
}

QCoro::Task<void> LearningResumeStore::clear()
{
    setData(std::nullopt);
    const SettingsRepositoryPtr settings = ref().read(settingsRepositoryProvider);
    try {
        auto removing = settings->removeLocalParam(settings_keys::learningResume);
        co_await std::move(removing);
    } catch (...) {
        logWarn(QStringLiteral("learning"), QStringLiteral("reprise du parcours non effacée : ") + describeError(std::current_exception()).text);
    }
}

QCoro::Task<std::vector<LearningCard>> LearningResumeStore::cards()
{
    const LearningRepositoryPtr repo = ref().read(learningRepositoryProvider);
    // Waits for the provider's built value, then checks the cards again against the current
    // database, since states may have changed since the record was built.
    auto waiting = ref().container().readFuture(learningResumeProvider);
    const std::optional<LearningResume> record = co_await std::move(waiting);
    std::vector<LearningCard> none;
    if (!record)
        co_return none;
    auto filtering = stillToLearn(repo, record->cards);
    co_return co_await std::move(filtering);
}

const AsyncNotifierProvider<LearningResumeStore> learningResumeProvider(QStringLiteral("learningResumeProvider"));

} // namespace tolva
