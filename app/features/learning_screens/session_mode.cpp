/*
 * Maps each SessionMode to its route name and its analytics name through a single table.
 */
#include "features/learning_screens/session_mode.h"

#include <utility>

namespace tolva {

namespace {
struct SessionModeNames {
    SessionMode mode;
    const char *name;
    const char *analytics;
};
// sessionModeName and sessionModeAnalyticsName index this table with int(mode), so its rows must
// follow the enum's declaration order.
constexpr SessionModeNames kSessionModeNames[] = {
    {SessionMode::learnNewCards, "learnNewCards", "learn"},
    {SessionMode::review, "review", "review"},
    {SessionMode::memorize, "memorize", "memorize"},
    {SessionMode::write, "write", "write"},
    {SessionMode::listenRepeat, "listenRepeat", "listen"},
};
} // namespace

// The comparison is exact and case-sensitive, and any unlisted name gives nullopt.
std::optional<SessionMode> sessionModeFromName(const QString &name)
{
    for (const auto &m : kSessionModeNames) {
        if (name == QLatin1String(m.name))
            return m.mode;
    }
    return std::nullopt;
}

QString sessionModeName(SessionMode mode)
{
    return QString::fromLatin1(kSessionModeNames[int(mode)].name);
}

QString sessionModeAnalyticsName(SessionMode mode)
{
    return QString::fromLatin1(kSessionModeNames[int(mode)].analytics);
}

} // namespace tolva
