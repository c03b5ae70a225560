/*
 * Holds the one process-wide recorder and keeps events only while collection is on.
 */
#include "core/analytics/event_recorder.h"

namespace tolva {

EventRecorder &EventRecorder::instance()
{
    static EventRecorder recorder;
    return recorder;
}

void EventRecorder::logEvent(const QString &name, nlohmann::ordered_json params)
{
    if (_collectionEnabled)
        _events.push_back({name, std::move(params)});
}

void EventRecorder::reset()
{
    *this = EventRecorder{};
}

} // namespace tolva
