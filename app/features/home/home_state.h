#pragma once

// The home screen's next-step state, as the shell reads it in the next-step prototype. For
// now the provider stays loading unless set; the home screen completes it.

#include "core/state/provider_container.h"

#include <optional>

namespace tolva {

struct HomeState {
    enum class Kind { firstLaunch, resume, reviewsDue, backlog, sessionDone, allDone };
    Kind kind = Kind::firstLaunch;
    int cardCount = 0; // the cards the state carries (resume, reviews due, backlog, session done)

    bool isReviewStep() const { return kind == Kind::reviewsDue || kind == Kind::backlog || kind == Kind::sessionDone; }
    std::optional<int> nextSessionSize() const
    {
        if (kind == Kind::firstLaunch)
            return 5;
        if (kind == Kind::allDone)
            return std::nullopt;
        return cardCount;
    }
    bool operator==(const HomeState &) const = default;
};

class HomeStateNotifier : public AsyncNotifier<HomeState> {
public:
    QCoro::Task<HomeState> build() override;
    void set(HomeState state) { setData(state); }
};

extern const AsyncNotifierProvider<HomeStateNotifier> homeStateProvider;

} // namespace tolva
