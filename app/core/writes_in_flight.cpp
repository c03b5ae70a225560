/*
 * Counts writes in progress through move-only tokens that end their count when destroyed or
 * assigned over; settled() waits until the count is zero.
 */
#include "core/writes_in_flight.h"

namespace tolva {

WritesInFlight::Token &WritesInFlight::Token::operator=(Token &&other) noexcept
{
    if (this != &other) {
        if (_owner)
            _owner->end();
        _owner = std::move(other._owner);
    }
    return *this;
}

WritesInFlight::Token::~Token()
{
    if (_owner)
        _owner->end();
}

WritesInFlight::Token WritesInFlight::begin()
{
    // Leaving zero replaces the signal with an unset one for settled() to await.
    if (_running++ == 0)
        _idle = OneShot<>();
    return Token(shared_from_this());
}

void WritesInFlight::end()
{
    if (--_running == 0)
        _idle.set();
}

QCoro::Task<void> WritesInFlight::settled()
{
    const auto self = shared_from_this();
    while (self->_running > 0) {
        // Awaits a copy, since begin() may replace _idle meanwhile; the loop rechecks for writes
        // begun before it resumes.
        const OneShot<> idle = self->_idle;
        co_await idle.ready();
    }
}

const Provider<WritesInFlightPtr> writesInFlightProvider(QStringLiteral("writesInFlightProvider"),
                                                         [](Ref &) { return std::make_shared<WritesInFlight>(); });

} // namespace tolva
