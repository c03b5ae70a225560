#pragma once

// A question that a screen model puts to its view (a confirmation dialog) and awaits. The view
// answers it once; when the view cannot show it, or the model goes away first, it is answered
// with "no" so that nothing waits for ever (a sign-out waiting for its confirmation holds the
// course database).

#include "core/one_shot.h"

#include <optional>
#include <utility>

namespace tolva {

class ViewQuestion {
public:
    ViewQuestion() = default;
    ViewQuestion(const ViewQuestion &) = delete;
    ViewQuestion &operator=(const ViewQuestion &) = delete;
    ~ViewQuestion() { answer(false); }

    // A new question; one still pending is answered "no" first.
    OneShot<bool> ask()
    {
        answer(false);
        _pending = OneShot<bool>();
        return *_pending;
    }
    void answer(bool yes)
    {
        if (_pending)
            std::exchange(_pending, std::nullopt)->set(yes);
    }
    bool pending() const { return _pending.has_value(); }

private:
    std::optional<OneShot<bool>> _pending;
};

} // namespace tolva
