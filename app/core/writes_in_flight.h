#pragma once

// Writes that a quit must not cut short: each holds a token while it runs, and the exit waits,
// within its time limit, until none is left. UI thread only.
//
//   const WritesInFlight::Token writing = container.read(writesInFlightProvider)->begin();
//   co_await saveTheAnswer();   // the token goes with the coroutine's frame
//
//   co_await withTimeout(container.read(writesInFlightProvider)->settled(), limitMs);

#include "core/one_shot.h"
#include "core/state/provider_container.h"

#include <QCoroTask>

#include <memory>

namespace tolva {

class WritesInFlight : public std::enable_shared_from_this<WritesInFlight> {
public:
    // Counts one write until it is destroyed; a default-made or moved-from token counts none.
    class Token {
    public:
        Token() = default;
        Token(Token &&other) noexcept = default;
        Token &operator=(Token &&other) noexcept;
        ~Token();

    private:
        friend class WritesInFlight;
        explicit Token(std::shared_ptr<WritesInFlight> owner)
            : _owner(std::move(owner))
        {
        }
        std::shared_ptr<WritesInFlight> _owner;
    };

    Token begin();
    int running() const { return _running; }
    // Ends once no write runs, those begun while it waits included; at once when none runs.
    QCoro::Task<void> settled();

private:
    void end();

    int _running = 0;
    // Set when the count comes back to zero.
    OneShot<> _idle;
};

using WritesInFlightPtr = std::shared_ptr<WritesInFlight>;

// One per container: the exit waits on the same one that the writes count on.
extern const Provider<WritesInFlightPtr> writesInFlightProvider;

} // namespace tolva
