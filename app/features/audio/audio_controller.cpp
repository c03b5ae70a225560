/*
 * Plays a card's sound, spoken text and interface sounds through an AudioPlayback, reading rate
 * and volume from settings before each play. playCard tries a cached copy first. It then tries
 * each source the locator resolves, in the order given, and stops at the first that plays. A
 * remote source that plays is also stored in the cache in the background. A failed remote followed
 * by speech can raise one recordingUnavailable notice, which is rearmed by a later remote success
 * or by the store answering that the file does not exist. Each coroutine first locks a strong
 * reference to the controller so it stays alive across its awaits.
 */
#include "features/audio/audio_controller.h"

#include "core/async.h"
#include "features/settings/playback_rate.h"

#include <algorithm>
#include <cmath>

namespace tolva {

namespace {
bool cancelled(const IsCancelled &isCancelled)
{
    // A missing callback means never cancelled.
    return isCancelled && isCancelled();
}
} // namespace

std::optional<double> parseSettingNumber(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Surrounding spaces are allowed, so " 1.5 " gives 1.5. Text that is not a number, or an
    // infinite or NaN result, gives no value.
    const double value = text->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

AudioController::AudioController(SoundLocator locator, std::shared_ptr<AudioPlayback> playback,
                                 SettingsRepositoryPtr settings, std::shared_ptr<SoundCache> cache)
    : _locator(std::move(locator))
    , _playback(std::move(playback))
    , _settings(std::move(settings))
    , _cache(std::move(cache))
{
    connect(_playback.get(), &AudioPlayback::playingChanged, this, &AudioController::playingChanged);
}

AudioController::~AudioController()
{
    // Cuts the playback's connections to this controller, since the shared playback can outlive
    // it.
    _playback->disconnect(this);
}

QCoro::Task<double> AudioController::playbackRate() const
{
    const auto rate = parseSettingNumber(co_await _settings->localParam(settings_keys::playbackRate));
    // Within the speeds the settings offer: a rate of 0 or below never reaches the end of a sound
    // (an awaited play would hang), a tiny one asks the time stretch for terabytes.
    co_return rate ? offeredPlaybackRate(*rate).value_or(1.0) : 1.0;
}

QCoro::Task<double> AudioController::playbackVolume() const
{
    const auto volume = parseSettingNumber(co_await _settings->localParam(settings_keys::playbackVolume));
    // For example, a stored 1.4 plays at volume 1.0, and a missing or unreadable value also gives
    // 1.0.
    co_return volume ? std::clamp(*volume, 0.0, 1.0) : 1.0;
}

QCoro::Task<double> AudioController::speechSpeed() const
{
    const auto speed = parseSettingNumber(co_await _settings->getVariable(settings_keys::speechSpeed));
    // Unlike rate and volume, the speech speed is not limited here.
    co_return speed.value_or(1.0);
}

QCoro::Task<std::optional<AudioSource>> AudioController::playCard(CardRow card, bool awaitEnd, IsCancelled isCancelled)
{
    // Kept alive until the end: a course switch may drop the controller meanwhile.
    const auto self = weak_from_this().lock();
    const double rate = co_await playbackRate();
    const double volume = co_await playbackVolume();
    // Set once before any source is tried, so it applies to every attempt below.
    _playback->setVolume(volume);

    // Only a card with a recording has a cache file name; without one the cache is neither read
    // nor filled.
    const std::optional<QString> fileName =
        SoundLocator::hasRecording(card) ? std::optional(_locator.soundFileName(card.id)) : std::nullopt;

    if (fileName) {
        if (const auto cached = _cache->cachedFileUrl(*fileName)) {
            // Checked only after the two settings awaits have completed.
            if (cancelled(isCancelled))
                co_return std::nullopt;
            // On success the reported source is the cached URL, not one of the locator's sources.
            if (co_await _playback->playUrl(*cached, rate, awaitEnd))
                co_return AudioSource::cachedSound(*cached);
            // A damaged or unreadable copy is thrown away.
            if (!cancelled(isCancelled))
                _cache->evict(*fileName);
        }
    }

    std::optional<QString> failedRemote;
    // Tries each resolved source in turn; when every one fails or is skipped, no value is
    // returned.
    for (const AudioSource &source : _locator.resolve(card)) {
        if (cancelled(isCancelled))
            co_return std::nullopt;
        bool ok = false;
        switch (source.kind) {
        case AudioSource::Kind::bundled: {
            ok = co_await _playback->playAsset(source.value, rate, awaitEnd);
            break;
        }
        case AudioSource::Kind::remote: {
            auto playing = _playback->playUrl(source.value, rate, awaitEnd);
            ok = co_await std::move(playing);
            if (ok) {
                // A remote that plays rearms the offline notice.
                _offlineNoticeArmed = true;
                // Cached while it plays; playing never waits for the download.
                if (fileName && !_cache->isDownloading(*fileName))
                    startDetached(_cache->store(source.value, *fileName));
            } else {
                // Remembered so that a following speech source can check whether this remote
                // failed for lack of connection.
                failedRemote = source.value;
            }
            break;
        }
        case AudioSource::Kind::tts: {
            // The check runs at most once until rearmed, and in the background, so speech starts
            // without waiting for it.
            if (failedRemote && _offlineNoticeArmed) {
                _offlineNoticeArmed = false;
                startDetached(noticeIfOffline(*failedRemote));
            }
            ok = co_await speakWith(source.value, awaitEnd, isCancelled, std::nullopt);
            break;
        }
        // A cached source coming from the locator plays nothing, and the loop moves on.
        case AudioSource::Kind::cached:
            break;
        }
        if (ok)
            co_return source;
    }
    co_return std::nullopt;
}

QCoro::Task<bool> AudioController::speakWith(QString text, bool awaitEnd, IsCancelled isCancelled,
                                             std::optional<QString> languageCode)
{
    const auto self = weak_from_this().lock();
    const double speed = co_await speechSpeed();
    if (cancelled(isCancelled))
        co_return false;
    co_return co_await _playback->speak(text, speed, awaitEnd, languageCode);
}

QCoro::Task<void> AudioController::noticeIfOffline(QString url)
{
    const auto self = weak_from_this().lock();
    const std::optional<bool> exists = co_await _cache->remoteExists(url);
    // Only a definite no from the store skips the notice. No answer, or a yes (the file exists yet
    // failed to play), raises it.
    if (exists == false) {
        // The store answered and the file is not there: no connection problem.
        _offlineNoticeArmed = true;
        co_return;
    }
    emit recordingUnavailable();
}

QCoro::Task<void> AudioController::speakText(QString text, bool awaitEnd, IsCancelled isCancelled,
                                             std::optional<QString> languageCode)
{
    const auto self = weak_from_this().lock();
    // Blank or whitespace-only text speaks nothing.
    if (text.trimmed().isEmpty())
        co_return;
    co_await speakWith(text, awaitEnd, std::move(isCancelled), std::move(languageCode));
}

QCoro::Task<void> AudioController::prefetch(std::vector<CardRow> cards)
{
    const auto self = weak_from_this().lock();
    // One prefetch at a time: a call while one runs returns at once and its cards are not queued.
    if (_prefetchRunning)
        co_return;
    _prefetchRunning = true;
    std::exception_ptr failure;
    try {
        int failures = 0;
        for (const CardRow &card : cards) {
            if (!SoundLocator::hasRecording(card))
                continue;
            const QString fileName = _locator.soundFileName(card.id);
            if (_cache->cachedFileUrl(fileName))
                continue;
            // Downloads from the locator's store URL. A success resets the count of consecutive
            // failures.
            if (co_await _cache->store(_locator.s3SoundUrl(card.id), fileName)) {
                failures = 0;
            } else if (++failures >= 3) {
                break; // an offline device does not try every card
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared before any exception is rethrown, so a later prefetch can still run.
    _prefetchRunning = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> AudioController::playUiSound(QString fileName)
{
    const auto self = weak_from_this().lock();
    // Interface sounds are skipped entirely when sound effects are off.
    if (!co_await _settings->soundEffectsEnabled())
        co_return;
    co_await _playback->playUiAsset(SoundLocator::uiSoundPath(fileName));
}

} // namespace tolva
