#pragma once

// What the audio backend module (libquendrel-media.so, beside the executables) gives the
// application: thin objects over QtMultimedia and QtTextToSpeech. The module alone links them,
// and it is opened at the first sound, recording or speech (media_module.h), so that a start
// maps none of their libraries (the sound server's client, the codecs): a learner who opens the
// application and plays nothing never pays for them.
//
// Header only, plain virtual classes: the module needs no symbol of the executable. Events are
// callbacks, called on the thread that made the object, inside the platform's signal (the
// caller defers what must not run there). Everything that is the application's own (states,
// waiters, time limits, fallbacks, errors, logs) stays on the application's side.

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace tolva::media {

// Raised whenever a class below changes; a module of another version is not used.
inline constexpr int kInterfaceVersion = 1;
// The module's one exported function, an Entry.
inline constexpr char kEntryName[] = "tolva_media_backend";

// QMediaPlayer's statuses and states.
enum class MediaStatus { noMedia, loading, loaded, stalled, buffering, buffered, endOfMedia, invalid };
enum class PlaybackState { stopped, playing, paused };

// A player with QMediaPlayer's statuses and states: local MP3 files are decoded by the module and
// played through the sound server's client, other sources by a QMediaPlayer with its
// QAudioOutput. Destroying it disconnects the events, stops, lets the backend take the source
// apart while the player is whole, and deletes the Qt objects from the event loop (the backend
// may still be inside one of their calls).
class Player {
public:
    struct Events {
        // The media status or the playback state changed.
        std::function<void()> changed;
        std::function<void(qint64 ms)> durationChanged;
        // QMediaPlayer::Error as a number (0 is no error) and its text.
        std::function<void(int error, const QString &text)> failed;
    };

    virtual ~Player() = default;
    virtual void setSource(const QUrl &source) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void setPlaybackRate(double rate) = 0;
    virtual void setVolume(float volume) = 0;
    virtual MediaStatus mediaStatus() const = 0;
    virtual PlaybackState playbackState() const = 0;
    virtual qint64 durationMs() const = 0;
    virtual QString errorString() const = 0;
};

// A capture session with a QMediaRecorder on the default audio input. Destroying it stops the
// recorder and frees the session.
class Recorder {
public:
    enum class State { stopped, recording, paused };
    // AAC at a constant bit rate in an MPEG-4 audio file.
    struct Format {
        int bitRate = 0;
        int sampleRate = 0;
        int channels = 0;
    };

    virtual ~Recorder() = default;
    virtual void record(const Format &format, const QUrl &output) = 0;
    virtual void stop() = 0;
    virtual State state() const = 0;
    // QMediaRecorder::Error as a number (0 is no error).
    virtual int error() const = 0;
    virtual QString errorString() const = 0;
    virtual QUrl actualLocation() const = 0;
};

// A QTextToSpeech of one engine ("speechd", "flite"). Destroying it does not stop it.
class Speech {
public:
    enum class State { ready, speaking, paused, error };

    virtual ~Speech() = default;
    // Told each state change; an empty function tells nothing more.
    virtual void setStateChanged(std::function<void(State)> told) = 0;
    virtual State state() const = 0;
    virtual bool hasLocales() const = 0;
    virtual QString errorString() const = 0;
    virtual void setVolume(double volume) = 0;
    virtual void setLocale(const QLocale &locale) = 0;
    // QTextToSpeech's scale: -1 to 1, 0 the normal speed.
    virtual void setRate(double rate) = 0;
    virtual void say(const QString &text) = 0;
    virtual void stop() = 0;
};

// The module's entry point; it lives until the process ends.
class Backend {
public:
    // Readies what the first sound needs; once per run, before the first player or capture
    // session. GStreamer itself is set up (see the module) by the first source that needs it:
    // local MP3 files, the card sounds, play without it.
    virtual void prepare() = 0;
    virtual std::unique_ptr<Player> makePlayer(Player::Events events) = 0;
    virtual bool hasAudioInput() = 0;
    // Told each state change of the recorder.
    virtual std::unique_ptr<Recorder> makeRecorder(std::function<void()> stateChanged) = 0;
    virtual QStringList speechEngines() = 0;
    virtual std::unique_ptr<Speech> makeSpeech(const QString &engine) = 0;

protected:
    ~Backend() = default;
};

// Null when the module was built for another interface version.
using Entry = Backend *(*)(int interfaceVersion);

} // namespace tolva::media
