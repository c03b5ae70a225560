#pragma once

// A question that a screen model puts to its view (a confirmation dialog) and awaits. The view
// answers it once; when the view cannot show it, or the model goes away first, it is answered
// with "no" so that nothing waits for ever (a sign-out waiting for its confirmation holds the
// course database). Every screen model that asks its view a yes/no dialog does it this way: the
// model emits its request signal after ask(), declining at once when nothing listens to it, and
// gives the question's number with it; the view answers with that number, so that the late
// answer of a dialog that a newer question replaced never answers the newer one.

#include "core/one_shot.h"

#include <QVariant>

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
        ++_number;
        return *_pending;
    }
    // The number of the question asked last, for the view to give back.
    int number() const { return _number; }
    // Answers question `number`, or whichever is pending for 0; an answer to another question
    // (one already replaced) is ignored.
    void answer(bool yes, int number = 0)
    {
        if (number != 0 && number != _number)
            return;
        if (_pending)
            std::exchange(_pending, std::nullopt)->set(yes);
    }
    // A view dialog's answer: true, false, or nothing when it was dismissed. Only true is yes.
    void answer(const QVariant &reply, int number = 0)
    {
        answer(reply.typeId() == QMetaType::Bool && reply.toBool(), number);
    }
    bool pending() const { return _pending.has_value(); }

private:
    std::optional<OneShot<bool>> _pending;
    int _number = 0;
};

} // namespace tolva
