#include "features/tutorial/tutorial_runner.h"

#include "core/errors.h"
#include "features/tutorial/tutorial_repository.h"
#include "l10n/app_localizations_provider.h"

#include <QDebug>

namespace tolva {

QCoro::Task<void> maybeRunTutorial(ProviderContainer *container, TutorialRun run)
{
    std::exception_ptr failure;
    try {
        const auto repository = container->read(tutorialRepositoryProvider);
        auto reading = repository->hasSeen(run.id);
        const bool seen = co_await std::move(reading);
        if (!seen && run.host) {
            const auto table = container->read(appLocalizationsProvider);
            // Filled one by one: g++ 12 mishandles braced lists of strings in a coroutine.
            CoachMarkController::Labels labels;
            labels.next = table->message(QStringLiteral("next"));
            labels.done = table->message(QStringLiteral("done"));
            labels.skip = table->message(QStringLiteral("skipWizard"));
            auto *controller = CoachMark::show(run.host, run.buildSteps(), run.avatarAsset, labels, run.routeListenable,
                                               run.isHostRouteCurrent);
            if (controller) {
                auto waiting = controller->waitForResult();
                const CoachMarkResult result = co_await std::move(waiting);
                if (result != CoachMarkResult::Dismissed) {
                    auto marking = repository->markSeen(run.id);
                    co_await std::move(marking);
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
