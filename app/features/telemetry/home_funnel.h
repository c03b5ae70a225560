#pragma once

// Time from the home screen to the first card: the home screen records the state it shows and
// whether the learner acted on it; the learning session asks once, when it starts.

#include "core/state/provider_container.h"

#include <QDateTime>

#include <memory>
#include <optional>
#include <utility>

namespace tolva {

class HomeFunnel {
public:
    struct FirstCard {
        int seconds;
        QString state;
        bool operator==(const FirstCard &) const = default;
    };

    void viewed(const QString &state, const QDateTime &at);
    void acted();
    // Reads and clears the funnel. Something only when the learner acted after a recorded
    // view at most 30 minutes ago.
    std::optional<FirstCard> consumeFirstCard(const QDateTime &now);

private:
    std::optional<QDateTime> _viewedAt;
    std::optional<QString> _state;
    bool _acted = false;
};

// One funnel per state container.
extern const Provider<std::shared_ptr<HomeFunnel>> homeFunnelProvider;

} // namespace tolva
