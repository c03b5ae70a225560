/*
 * Shows a tutorial's coach marks when the repository has not recorded its id and its host still
 * exists. It records the id once the coach marks end in any way other than a dismissal. Any
 * exception from reading, showing, waiting or recording is caught and only logged, so the returned
 * task never fails.
 */
#include "features/tutorial/tutorial_runner.h"

#include "core/errors.h"
#include "features/tutorial/tutorial_repository.h"
#include "l10n/app_localizations_provider.h"

#include <QDebug>

namespace tolva {

QCoro::Task<void> maybeRunTutorial(ProviderContainer *container, TutorialRun run)
{
    // Kept outside the try so the message is logged after the handler has finished.
    std::exception_ptr failure;
    try {
        const auto repository = container->read(tutorialRepositoryProvider);
        const bool seen = co_await repository->hasSeen(run.id);
        // A host that is gone shows nothing, and nothing is recorded, so the tutorial stays
        // unseen.
        if (!seen && run.host) {
            const auto table = container->read(appLocalizationsProvider);
            // Filled one by one: g++ 12 mishandles braced lists of strings in a coroutine.
            CoachMarkController::Labels labels;
            labels.next = table->message(QStringLiteral("next"));
            labels.done = table->message(QStringLiteral("done"));
            labels.skip = table->message(QStringLiteral("skipWizard"));
            auto *controller = CoachMark::show(run.host, run.buildSteps(), run.avatarAsset, labels, run.routeListenable,
                                               run.isHostRouteCurrent);
            // When show() returns no controller, the id is not recorded.
            if (controller) {
                const CoachMarkResult result = co_await controller->waitForResult();
                // Any result other than Dismissed marks the tutorial as seen, so only a dismissed
                // tutorial shows again on a later run.
                if (result != CoachMarkResult::Dismissed) {
                    co_await repository->markSeen(run.id);
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        qDebug().noquote() << QStringLiteral("Tutoriel \"") + run.id + QStringLiteral("\" ignoré (non bloquant) : ")
                                  + describeError(failure).text;
}

} // namespace tolva
