/*
 * Maps path steps to learn routes and session modes, and picks the step to resume or run next. A
 * step runs as a pushed /learn page, and its outcome is read from the shared session provider once
 * the page has closed.
 */
#include "features/learning_screens/learning_path.h"

#include "core/async.h"
#include "features/learning_screens/learning_session.h"
#include "features/learning/learning_stack.h"
#include "core/routing/router.h"

#include <algorithm>

namespace tolva {

QString learnModeTextFor(LearningStep step)
{
    switch (step) {
    case LearningStep::listenRepeat:
        return QStringLiteral("listen");
    case LearningStep::memorize:
        return QStringLiteral("memorize");
    case LearningStep::write:
        return QStringLiteral("write");
    case LearningStep::evaluate:
        return QStringLiteral("learn");
    }
    return {};
}

SessionMode sessionModeFor(LearningStep step)
{
    switch (step) {
    case LearningStep::listenRepeat:
        return SessionMode::listenRepeat;
    case LearningStep::memorize:
        return SessionMode::memorize;
    case LearningStep::write:
        return SessionMode::write;
    case LearningStep::evaluate:
        return SessionMode::learnNewCards;
    }
    return SessionMode::learnNewCards;
}

LearningStep resumedStep(const std::vector<LearningStep> &steps, LearningStep stored)
{
    if (steps.empty())
        return stored;
    if (std::find(steps.begin(), steps.end(), stored) != steps.end())
        return stored;
    // Uses LearningStep's enum order as the path order: a stored step the course lacks resumes at
    // the first later step, or else at the course's last step.
    const auto later = std::find_if(steps.begin(), steps.end(), [stored](LearningStep s) { return int(s) > int(stored); });
    return later != steps.end() ? *later : steps.back();
}

LearningStep stepAfter(const std::vector<LearningStep> &steps, LearningStep step)
{
    const auto at = std::find(steps.begin(), steps.end(), step);
    if (at == steps.end())
        return steps.empty() ? step : steps.front();
    // For {listenRepeat, memorize, evaluate}: after memorize comes evaluate, evaluate stays
    // evaluate, and the absent write gives listenRepeat. An empty list returns the step unchanged.
    return at + 1 == steps.end() ? step : *(at + 1);
}

QCoro::Task<bool> runLearningStep(QPointer<ProviderContainer> container, LearningStep step)
{
    if (!container)
        co_return false;
    const RouterPtr router = container->read(routerProvider);
    if (step == LearningStep::evaluate)
        router->go(QStringLiteral("/"));
    // The session that the page runs is dropped when nothing watches it: keep it until its
    // page closed and its end was read.
    ProviderSubscription session = container->listen(learningSessionProvider, [](const LearningSessionState &) {});
    co_await router->push(QStringLiteral("/learn?mode=") + learnModeTextFor(step) + QStringLiteral("&stack=1"));
    // The container may be gone once the page closes, and then the step reports no completion.
    if (!container)
        co_return false;
    // Read before the subscription is closed, since closing it may drop the session.
    const LearningSessionState ended = container->read(learningSessionProvider);
    session.close();
    // A session left before its end does not move the path.
    if (!ended.done || ended.mode != sessionModeFor(step))
        co_return false;
    if (step == LearningStep::evaluate) {
        // Only after a complete evaluation. The clearing of the resume point is started without
        // being awaited.
        startDetached(container->readNotifier(learningResumeProvider).clear());
        container->invalidate(learningStackProvider);
    }
    co_return true;
}

const Provider<std::shared_ptr<LearningPathPages>> learningPathPagesProvider(
    QStringLiteral("learningPathPagesProvider"), [](Ref &) { return std::make_shared<LearningPathPages>(); });

} // namespace tolva
