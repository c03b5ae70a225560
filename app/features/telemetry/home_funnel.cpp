/*
 * Implements the home-to-first-card funnel with three fields: viewed and acted set them, and
 * consumeFirstCard clears them.
 */
#include "features/telemetry/home_funnel.h"

namespace tolva {

namespace {
// 30 minutes in milliseconds: 30 × 60 × 1000 = 1,800,000.
constexpr qint64 kMaxElapsedMs = 30 * 60 * 1000;
} // namespace

void HomeFunnel::viewed(const QString &state, const QDateTime &at)
{
    _viewedAt = at;
    _state = state;
    _acted = false;
}

void HomeFunnel::acted()
{
    if (_viewedAt)
        _acted = true;
}

std::optional<HomeFunnel::FirstCard> HomeFunnel::consumeFirstCard(const QDateTime &now)
{
    // All three fields are cleared before any check, so every call empties the funnel even when it
    // returns nothing.
    const auto viewedAt = std::exchange(_viewedAt, std::nullopt);
    const auto state = std::exchange(_state, std::nullopt);
    const bool acted = std::exchange(_acted, false);
    if (!acted || !viewedAt || !state)
        return std::nullopt;
    const qint64 elapsedMs = viewedAt->msecsTo(now);
    if (elapsedMs < 0 || elapsedMs > kMaxElapsedMs)
        return std::nullopt;
    // Whole seconds, rounded down: 95,600 ms gives 95. A clock set back gives a negative span,
    // which is rejected above.
    return FirstCard{int(elapsedMs / 1000), *state};
}

const Provider<std::shared_ptr<HomeFunnel>> homeFunnelProvider(QStringLiteral("homeFunnelProvider"),
                                                               [](Ref &) { return std::make_shared<HomeFunnel>(); });

} // namespace tolva
