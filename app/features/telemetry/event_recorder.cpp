/*
 * Implements the recorder's switch-gated logging and its full reset on one process-wide instance.
 */
#include "features/telemetry/event_recorder.h"

namespace tolva {

EventRecorder &EventRecorder::instance()
{
    static EventRecorder recorder;
    return recorder;
}

void EventRecorder::logEvent(const QString &name, nlohmann::ordered_json params)
{
    // Blocked calls are only counted, so tests can check how many the switch stopped.
    if (_collectionEnabled)
        _events.push_back({name, std::move(params)});
    else
        ++_dropped;
}

void EventRecorder::logScreenView(const QString &screenName)
{
    if (_collectionEnabled)
        _screenViews.append(screenName);
    else
        ++_dropped;
}

void EventRecorder::setUserProperty(const QString &name, const QString &value)
{
    _userProperties[name.toStdString()] = value.toStdString();
}

// Assigning a default-constructed recorder clears consent, records and properties, and turns
// collection off.
void EventRecorder::reset()
{
    *this = EventRecorder{};
}

} // namespace tolva
