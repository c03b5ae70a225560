#pragma once

// Running the steps of the learning path. A step is a learning session over the chosen cards,
// opened above the path page; the evaluation first goes home. The evaluation's completion
// (clear the resume point, reload the stack) belongs to the run, not to the page: going home
// removes the path page, and the completion must happen all the same.

#include "core/state/provider_container.h"
#include "features/learning_screens/learning_resume.h"
#include "features/learning_screens/session_mode.h"

#include <QCoroTask>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolva {

// The mode text of "/learn?mode=": listen, memorize, write, and learn for the evaluation.
QString learnModeTextFor(LearningStep step);
// The session mode a step runs.
SessionMode sessionModeFor(LearningStep step);

// Where a path opened to resume a stored step starts: that step when the course has it, else
// the next step the course has, else its last step.
LearningStep resumedStep(const std::vector<LearningStep> &steps, LearningStep stored);
// The step after `step` in `steps`; the first step when `step` is not one of them.
LearningStep stepAfter(const std::vector<LearningStep> &steps, LearningStep step);

// Runs one step: opens its session and waits until the session page closes. True when the
// session ended complete in the step's mode. After a complete evaluation it clears the resume
// point and reloads the learning stack. Holds nothing of the page that started it.
QCoro::Task<bool> runLearningStep(QPointer<ProviderContainer> container, LearningStep step);

// The step each path page shows, by the router's page key. Our shell rebuilds a tab's pages
// when the tab is shown again; the page that comes back must not start over (it would store
// the first step over the point reached). An entry goes when its page leaves the router.
struct LearningPathPages {
    std::map<QString, LearningStep> current;
};
extern const Provider<std::shared_ptr<LearningPathPages>> learningPathPagesProvider;

} // namespace tolva
