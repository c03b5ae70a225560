#pragma once

// The learning stack and learning path screens over a real course database, with the router's
// gate open and the device-wide settings in memory. Tests stand in for the learn page: they
// read the location it was opened at, run its session and close it.

#include "features/device_settings/global_param_store.h"
#include "core/storage/keychain.h"
#include "features/course_database/settings_repository.h"
#include "features/learning_screens/learning_session.h"
#include "features/learning/learning_stack.h"
#include "features/learning_screens/session_fixture.h"
#include "features/onboarding_screens/onboarding_providers.h"
#include "features/privacy/privacy_provider.h"
#include "navigation/app_router.h"

namespace tolva::test {

class StackPathTest : public SessionTest {
protected:
    ProviderContainer &openApp(std::vector<Override> extra = {})
    {
        extra.push_back(globalParamStoreProvider.overrideWithValue(
            std::make_shared<GlobalParamStore>(std::make_shared<MemoryKeychain>())));
        auto &c = makeContainer(false, std::move(extra));
        c.readNotifier(privacyProvider).set(PrivacyChoice{});
        c.readNotifier(onboardingDoneProvider).set(true);
        router()->go(QStringLiteral("/stack"));
        return c;
    }
    AppRouterPtr router() { return container->read(appRouterProvider); }
    QString location() { return router()->location(); }

    // Cards from..to at `level`, never seen.
    void addNewCards(int from, int to, qint64 level = 1)
    {
        std::vector<CardSpec> cards;
        for (int id = from; id <= to; ++id)
            cards.push_back(card(id).level(level).original(QStringLiteral("w%1").arg(id)));
        addCards(cards);
    }
    // Cards chosen to learn, the higher id chosen more recently.
    void chooseToLearn(int from, int to)
    {
        std::vector<StatSpec> stats;
        for (int id = from; id <= to; ++id)
            stats.push_back(stat(id, tstate::toLearn).firstViewTime(1000 + id));
        addStats(stats);
    }

    // The learn page's part: the session of its mode over the chosen cards, run to its end
    // (or not), then the page closes.
    void runSession(SessionMode mode, bool toTheEnd = true)
    {
        auto &session = container->readNotifier(learningSessionProvider);
        await(session.start(mode, container->readNotifier(sessionCardsProvider).cards()));
        while (toTheEnd && !container->read(learningSessionProvider).done) {
            if (isSchedulerMode(mode))
                await(session.answer(3));
            else
                session.answerPractice();
        }
        router()->pop();
        processEvents();
    }
};

} // namespace tolva::test
