#pragma once

// Stand-ins for the platform audio facilities: a player whose loads and plays succeed or fail
// as told and whose end comes when the test says; a speech engine and a recorder that record
// what they are given; a playback engine that answers per source.

#include "core/one_shot.h"
#include "features/audio/audio_controller.h"
#include "features/audio/audio_player.h"
#include "features/audio/tts_speech.h"
#include "features/audio/voice_recorder.h"

#include <QFile>
#include <QSet>
#include <QStringList>

#include <coroutine>
#include <memory>
#include <vector>

namespace tolva::test {

class FakeAudioPlayer final : public AudioPlayer {
    Q_OBJECT
public:
    // Sources whose load fails.
    QSet<QUrl> unplayable;
    QList<QUrl> loads;
    QStringList calls; // "stop", "load", "speed 1.5", "volume 0.5", "play", "pause"
    std::optional<std::chrono::microseconds> knownDuration;

    PlayerState state() const override { return _state; }
    std::optional<std::chrono::microseconds> duration() const override { return knownDuration; }

    QCoro::Task<void> load(QUrl source) override
    {
        calls << QStringLiteral("load");
        loads << source;
        if (unplayable.contains(source)) {
            setState({false, ProcessingState::idle});
            throw PlatformError(QStringLiteral("404"), QStringLiteral("unplayable"));
        }
        setState({_state.playing, ProcessingState::ready});
        co_return;
    }
    QCoro::Task<void> play() override
    {
        calls << QStringLiteral("play");
        setState({true, _state.processing});
        struct Awaiter {
            FakeAudioPlayer &p;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> h) { p._playWaiters.push_back(h); }
            void await_resume() const noexcept {}
        };
        co_await Awaiter{*this};
        if (_failure)
            std::rethrow_exception(std::exchange(_failure, nullptr));
    }
    void pause() override
    {
        calls << QStringLiteral("pause");
        setState({false, _state.processing});
        endPlay();
    }
    void stop() override
    {
        calls << QStringLiteral("stop");
        setState({false, ProcessingState::idle});
        endPlay();
    }
    void setSpeed(double rate) override { calls << QStringLiteral("speed %1").arg(rate); }
    void setVolume(double volume) override { calls << QStringLiteral("volume %1").arg(volume); }

    // The sound reaches its end.
    void complete()
    {
        setState({_state.playing, ProcessingState::completed});
        endPlay();
    }
    // The play operation fails later with this error.
    void failPlay(std::exception_ptr error)
    {
        _failure = error;
        endPlay();
    }
    void setState(PlayerState s)
    {
        _state = s;
        emit stateChanged(s);
    }
    int playsWaiting() const { return int(_playWaiters.size()); }

private:
    void endPlay()
    {
        for (auto h : std::exchange(_playWaiters, {}))
            h.resume();
    }
    PlayerState _state;
    std::vector<std::coroutine_handle<>> _playWaiters;
    std::exception_ptr _failure;
};

struct SpeechLog {
    QStringList calls; // "await true", "volume 1", "language fr-FR", "rate 0.5", "speak text", "stop"
    int engines = 0;
    bool failSpeak = false;
    bool failCreate = false;
};

class FakeSpeechEngine final : public SpeechEngine {
public:
    explicit FakeSpeechEngine(std::shared_ptr<SpeechLog> log)
        : _log(std::move(log))
    {
    }
    void setAwaitSpeakCompletion(bool await) override { _log->calls << QStringLiteral("await %1").arg(await ? "true" : "false"); }
    void setVolume(double volume) override { _log->calls << QStringLiteral("volume %1").arg(volume); }
    void setLanguage(const QString &locale) override { _log->calls << QStringLiteral("language ") + locale; }
    void setSpeechRate(double rate) override { _log->calls << QStringLiteral("rate %1").arg(rate); }
    QCoro::Task<void> speak(QString text) override
    {
        _log->calls << QStringLiteral("speak ") + text;
        if (_log->failSpeak)
            throw PlatformError(QStringLiteral("speech"), QStringLiteral("refused"));
        co_return;
    }
    void stop() override { _log->calls << QStringLiteral("stop"); }

private:
    std::shared_ptr<SpeechLog> _log;
};

inline SpeechEngineFactory fakeSpeechFactory(std::shared_ptr<SpeechLog> log)
{
    return [log]() -> std::unique_ptr<SpeechEngine> {
        if (log->failCreate)
            throw PlatformError(QStringLiteral("speech"), QStringLiteral("no engine"));
        ++log->engines;
        return std::make_unique<FakeSpeechEngine>(log);
    };
}

struct RecorderLog {
    bool permission = true;
    bool failStart = false;
    QStringList calls; // "start <path>", "stop", "dispose"
    std::optional<RecordingFormat> format;
    QString lastPath;
};

class FakeAudioRecorder final : public AudioRecorder {
public:
    explicit FakeAudioRecorder(std::shared_ptr<RecorderLog> log)
        : _log(std::move(log))
    {
    }
    QCoro::Task<bool> hasPermission() override { co_return _log->permission; }
    QCoro::Task<void> start(RecordingFormat format, QString path) override
    {
        _log->calls << QStringLiteral("start ") + path;
        if (_log->failStart)
            throw PlatformError(QStringLiteral("record"), QStringLiteral("busy"));
        _log->format = format;
        _log->lastPath = path;
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        _log->calls << QStringLiteral("stop");
        co_return _log->lastPath.isEmpty() ? std::nullopt : std::optional(_log->lastPath);
    }
    void dispose() override { _log->calls << QStringLiteral("dispose"); }

private:
    std::shared_ptr<RecorderLog> _log;
};

// A sound cache that holds nothing and downloads nothing; it records what it was asked to store.
class FakeSoundCache final : public SoundCache {
public:
    QStringList stored;
    std::optional<QString> cachedFileUrl(const QString &) const override { return std::nullopt; }
    QCoro::Task<bool> store(QString url, QString) override
    {
        stored << url;
        co_return false;
    }
    bool isDownloading(const QString &) const override { return false; }
    QCoro::Task<std::optional<bool>> remoteExists(QString) override { co_return std::nullopt; }
    void evict(const QString &) override {}
};

// A playback engine that answers per source: playable shipped paths and URLs are listed; the
// rest fail. Records every call.
class FakePlayback final : public AudioPlayback {
    Q_OBJECT
public:
    QSet<QString> playableAssets;
    QSet<QString> playableUrls;
    // "file:" addresses play when the file is there.
    bool filesPlay = true;
    bool speechWorks = true;
    QStringList calls; // "url <u> 1.5 await", "asset <p> 1 now", "ui <p>", "speak <t> 1", "volume 0.5", "stop", ...
    std::optional<std::chrono::microseconds> duration;

    QCoro::Task<bool> playUrl(QString url, double rate, bool awaitEnd) override
    {
        calls << QStringLiteral("url %1 %2 %3").arg(url).arg(rate).arg(awaitEnd ? "await" : "now");
        co_return playableUrls.contains(url) ||
            (filesPlay && QUrl(url).isLocalFile() && QFile::exists(QUrl(url).toLocalFile()));
    }
    QCoro::Task<bool> playAsset(QString assetPath, double rate, bool awaitEnd) override
    {
        calls << QStringLiteral("asset %1 %2 %3").arg(assetPath).arg(rate).arg(awaitEnd ? "await" : "now");
        co_return playableAssets.contains(assetPath);
    }
    QCoro::Task<void> playUiAsset(QString assetPath) override
    {
        calls << QStringLiteral("ui ") + assetPath;
        co_return;
    }
    QCoro::Task<bool> speak(QString text, double speed, bool, std::optional<QString> languageCode) override
    {
        calls << QStringLiteral("speak %1 %2%3").arg(text).arg(speed).arg(languageCode ? QLatin1Char(' ') + *languageCode : QString());
        co_return speechWorks;
    }
    void setVolume(double volume) override { calls << QStringLiteral("volume %1").arg(volume); }
    void stop() override { calls << QStringLiteral("stop"); }
    void pause() override { calls << QStringLiteral("pause"); }
    void resume() override { calls << QStringLiteral("resume"); }
    bool playing() const override { return false; }
    std::optional<std::chrono::microseconds> currentDuration() const override { return duration; }

    QStringList callsStarting(const QString &prefix) const
    {
        QStringList out;
        for (const auto &c : calls)
            if (c.startsWith(prefix))
                out << c;
        return out;
    }
};

// A playback engine whose awaited sounds and speech last until the test ends them (`finish`),
// or until stop ends them all, as the platform player does. Pausing ends nothing. Records every
// call: "asset <path>", "url <url>", "speak <text> <language>", "stop", "pause", "resume".
class HeldPlayback final : public AudioPlayback {
    Q_OBJECT
public:
    QStringList calls;

    QCoro::Task<bool> playUrl(QString url, double, bool awaitEnd) override { return hold(QStringLiteral("url ") + url, awaitEnd); }
    QCoro::Task<bool> playAsset(QString assetPath, double, bool awaitEnd) override
    {
        return hold(QStringLiteral("asset ") + assetPath, awaitEnd);
    }
    QCoro::Task<void> playUiAsset(QString) override { co_return; }
    QCoro::Task<bool> speak(QString text, double, bool awaitEnd, std::optional<QString> languageCode) override
    {
        return hold(QStringLiteral("speak %1 %2").arg(text, languageCode.value_or(QStringLiteral("-"))), awaitEnd);
    }
    void setVolume(double) override {}
    void stop() override
    {
        calls << QStringLiteral("stop");
        for (auto &sound : std::exchange(_pending, {}))
            sound.set(true);
    }
    void pause() override { calls << QStringLiteral("pause"); }
    void resume() override { calls << QStringLiteral("resume"); }
    bool playing() const override { return !_pending.empty(); }
    std::optional<std::chrono::microseconds> currentDuration() const override { return std::nullopt; }

    int pending() const { return int(_pending.size()); }
    // The oldest sound reaches its end.
    void finish()
    {
        if (_pending.empty())
            return;
        OneShot<bool> sound = _pending.front();
        _pending.erase(_pending.begin());
        sound.set(true);
    }
    // The calls that started a sound or speech, in order.
    QStringList sounds() const
    {
        QStringList out;
        for (const auto &c : calls)
            if (c.startsWith(QLatin1String("asset ")) || c.startsWith(QLatin1String("url ")) || c.startsWith(QLatin1String("speak ")))
                out << c;
        return out;
    }

private:
    QCoro::Task<bool> hold(QString call, bool awaitEnd)
    {
        calls << call;
        if (!awaitEnd)
            co_return true;
        OneShot<bool> sound;
        _pending.push_back(sound);
        co_await sound.ready();
        co_return true;
    }
    std::vector<OneShot<bool>> _pending;
};

} // namespace tolva::test
