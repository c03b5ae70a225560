#pragma once

// The steps of the learning path and the stored point the learner can resume it from (local
// parameter learningResume, e.g. {"step":"write","cards":[1042,1043,1077]}).

#include "core/state/provider_container.h"
#include "features/learning/learning_repository.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace tolva {

enum class LearningStep { listenRepeat, memorize, write, evaluate };

QString learningStepName(LearningStep step);
std::optional<LearningStep> learningStepFromName(const QString &name);
// The path's steps; Arabic has no writing step.
std::vector<LearningStep> learningStepsFor(const QString &languageCode);

struct LearningResume {
    std::vector<qint64> cards; // in path order
    LearningStep step = LearningStep::listenRepeat;
    bool operator==(const LearningResume &) const = default;
};

// Compact JSON, "step" then "cards".
QString encodeLearningResume(const LearningResume &record);
// None for no text, text that is not such an object, an unknown step or no integer id.
std::optional<LearningResume> decodeLearningResume(const std::optional<QString> &text);

// The resume point; recomputed after every change of card_stat, and dropped (with the stored
// value) once every card of it has been learnt.
class LearningResumeStore : public AsyncNotifier<std::optional<LearningResume>> {
public:
    QCoro::Task<std::optional<LearningResume>> build() override;
    // Never fails: a failed write is logged.
    QCoro::Task<void> save(LearningStep step, std::vector<LearningCard> cards);
    QCoro::Task<void> clear();
    // The cards of the resume point still to learn, in path order.
    QCoro::Task<std::vector<LearningCard>> cards();
};
extern const AsyncNotifierProvider<LearningResumeStore> learningResumeProvider;

} // namespace tolva
