#pragma once

// One platform audio player as the playback engine sees it: load a source, play, pause, stop,
// speed and volume, and a state of (playing, processing). `play()` completes only when playback
// ends, pauses or stops, as the platform's own play operation does; callers that must not wait
// start it with playDetached.

#include "core/errors.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <optional>

namespace tolva {

enum class ProcessingState { idle, loading, buffering, ready, completed };

struct PlayerState {
    bool playing = false;
    ProcessingState processing = ProcessingState::idle;
    bool operator==(const PlayerState &) const = default;
};

// The system took the audio away (another application, a call); not a failure of ours.
TOLVA_ERROR_TYPE(PlaybackInterrupted, TolvaError)

class AudioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual PlayerState state() const = 0;
    // None while the player does not know it.
    virtual std::optional<std::chrono::microseconds> duration() const = 0;

    // Loads a "qrc:", "file:" or "http(s):" source; throws PlatformError when it cannot be played
    // (missing, unreachable, not audio) or when another load or a stop replaced it.
    virtual QCoro::Task<void> load(QUrl source) = 0;
    // Completes when playback ends, pauses or stops; throws PlatformError on a platform failure
    // and PlaybackInterrupted when the system took the audio away.
    virtual QCoro::Task<void> play() = 0;
    virtual void pause() = 0;
    // Back to idle: the source is released.
    virtual void stop() = 0;
    virtual void setSpeed(double rate) = 0;
    virtual void setVolume(double volume) = 0;
    // Stops and frees what the platform holds for playing (the next load makes it again).
    virtual void release() {}

signals:
    void stateChanged(tolva::PlayerState state);
};

} // namespace tolva
