#pragma once

// The one way the screens play card sounds, speak texts and play interface sounds. A card's
// sound comes from the sound cache, the shipped files, the remote store or speech synthesis, in
// that order; a remote sound that plays is copied into the cache in the background.

#include "features/course_database/settings_repository.h"
#include "features/audio/audio_source.h"
#include "features/audio/sound_cache.h"
#include "features/audio/sound_locator.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolva {

// The playback engine under the controller: the card player, the interface-sound player and
// speech synthesis. Reports failures by false, never by throwing.
class AudioPlayback : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A "https:" (streamed) or "file:" address on the card player.
    virtual QCoro::Task<bool> playUrl(QString url, double rate, bool awaitEnd) = 0;
    // The shipped file "assets/" + path on the card player.
    virtual QCoro::Task<bool> playAsset(QString assetPath, double rate, bool awaitEnd) = 0;
    // The shipped file "assets/" + path on the interface-sound player; never fails.
    virtual QCoro::Task<void> playUiAsset(QString assetPath) = 0;
    virtual QCoro::Task<bool> speak(QString text, double speed, bool awaitEnd, std::optional<QString> languageCode) = 0;
    // The card player's volume, then the speech volume.
    virtual void setVolume(double volume) = 0;
    // Speech, then the card player.
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Stops everything and frees the players until the next sound.
    virtual void release() { stop(); }
    // A screen that plays card sounds opened: starts finding out what its first sound needs,
    // without waiting for it.
    virtual void prepare() {}
    virtual bool playing() const = 0;
    // Of the source loaded in the card player; none while not known.
    virtual std::optional<std::chrono::microseconds> currentDuration() const = 0;

signals:
    // True while the card player plays a sound; repeated values are not sent.
    void playingChanged(bool playing);
};

using IsCancelled = std::function<bool()>;

class AudioController : public QObject, public std::enable_shared_from_this<AudioController> {
    Q_OBJECT
public:
    AudioController(SoundLocator locator, std::shared_ptr<AudioPlayback> playback, SettingsRepositoryPtr settings,
                    std::shared_ptr<SoundCache> cache);
    ~AudioController() override;

    const SoundLocator &locator() const { return _locator; }
    AudioPlayback &playback() const { return *_playback; }

    // The source that played, or none (nothing could be played, or the caller cancelled).
    QCoro::Task<std::optional<AudioSource>> playCard(CardRow card, bool awaitEnd = false, IsCancelled isCancelled = {});
    // A text that is empty once trimmed does nothing.
    QCoro::Task<void> speakText(QString text, bool awaitEnd = false, IsCancelled isCancelled = {},
                                std::optional<QString> languageCode = std::nullopt);
    // Downloads the sounds of these cards into the cache, one at a time; one prefetch at a time.
    QCoro::Task<void> prefetch(std::vector<CardRow> cards);

    void pause() { _playback->pause(); }
    void resume() { _playback->resume(); }
    void stop() { _playback->stop(); }
    // The screen that played sounds went away: the players are freed until the next sound.
    void release() { _playback->release(); }
    // A screen that plays card sounds (a session, hands-free, a dialogue) opened; nothing waits.
    void prepare() { _playback->prepare(); }

    QCoro::Task<void> playUiSound(QString fileName);
    QCoro::Task<void> playPageFlip() { return playUiSound(QStringLiteral("pageflipping.mp3")); }
    QCoro::Task<void> playBonusUnlocked() { return playUiSound(QStringLiteral("bonusunlocked.mp3")); }

    // Read from the settings on every use; 1.0 when missing or not a number. The playback rate is
    // brought within the speeds the settings offer (a positive one), 1.0 when not above 0.
    QCoro::Task<double> playbackRate() const;
    QCoro::Task<double> playbackVolume() const;
    QCoro::Task<double> speechSpeed() const;

    std::optional<std::chrono::microseconds> lastCardDuration() const { return _playback->currentDuration(); }
    bool playing() const { return _playback->playing(); }
    bool prefetchRunning() const { return _prefetchRunning; }
    // Whether the next failure of a remote sound may announce that recordings are unreachable.
    bool offlineNoticeArmed() const { return _offlineNoticeArmed; }

signals:
    // The playing stream: true while the card player plays.
    void playingChanged(bool playing);
    // A card's recording could not be reached (no connection) and was spoken instead; at most
    // one per run of remote failures.
    void recordingUnavailable();

private:
    QCoro::Task<bool> speakWith(QString text, bool awaitEnd, IsCancelled isCancelled, std::optional<QString> languageCode);
    QCoro::Task<void> noticeIfOffline(QString url);

    SoundLocator _locator;
    std::shared_ptr<AudioPlayback> _playback;
    SettingsRepositoryPtr _settings;
    std::shared_ptr<SoundCache> _cache;
    bool _offlineNoticeArmed = true;
    bool _prefetchRunning = false;
};

using AudioControllerPtr = std::shared_ptr<AudioController>;

// A settings text as a number: none when missing, not a number, or not finite.
std::optional<double> parseSettingNumber(const std::optional<QString> &text);

} // namespace tolva
