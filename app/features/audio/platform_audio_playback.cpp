/*
 * Drives card sounds, interface sounds and speech. Card and UI sounds each go through their own
 * AudioPlayer, loaded and then started detached, while speech is forwarded to the shared
 * TtsSpeech. The card player's state changes fold into one playing flag that emits playingChanged
 * only when it changes. stop, pause and the card play calls never touch the UI player. Card play
 * calls resolve to false on a refused address, a failed load or a deleted player instead of
 * throwing.
 */
#include "features/audio/platform_audio_playback.h"

#include "core/network/url_policy.h"
#include "core/next_signal.h"
#include "core/utils/asset_path.h"
#include "features/audio/play_detached.h"
#include "features/audio/qt_audio_player.h"
#include "features/settings/playback_rate.h"

#include <QPointer>

#include <algorithm>

namespace tolva {

namespace {
bool playingOf(const PlayerState &s)
{
    // A player that reached the end or went idle does not count as playing, even while its playing
    // flag is still set.
    return s.playing && s.processing != ProcessingState::completed && s.processing != ProcessingState::idle;
}

bool contains(const std::vector<ProcessingState> &states, ProcessingState s)
{
    return std::find(states.begin(), states.end(), s) != states.end();
}
} // namespace

QCoro::Task<void> untilProcessing(QPointer<AudioPlayer> player, std::vector<ProcessingState> states)
{
    // The state is checked before each wait, so a matching state completes at once; the QPointer
    // turns null when the player is destroyed, which ends the loop.
    while (player && !contains(states, player->state().processing)) {
        NextSignal next{player.data(), &AudioPlayer::stateChanged};
        co_await next;
    }
    if (!player)
        throw StateError(QStringLiteral("The player was released"));
}

PlatformAudioPlayback::PlatformAudioPlayback(std::shared_ptr<TtsSpeech> speech, std::unique_ptr<AudioPlayer> cardPlayer,
                                             std::unique_ptr<AudioPlayer> uiPlayer)
    : _speech(std::move(speech))
    , _cardPlayer(cardPlayer ? std::move(cardPlayer) : std::make_unique<QtAudioPlayer>())
    , _uiPlayer(uiPlayer ? std::move(uiPlayer) : std::make_unique<QtAudioPlayer>())
{
    connect(_cardPlayer.get(), &AudioPlayer::stateChanged, this, [this](const PlayerState &state) {
        const bool now = playingOf(state);
        // std::exchange stores the new value and returns the old one, so only transitions emit:
        // going from ready to buffering while playing emits nothing.
        if (std::exchange(_playing, now) != now)
            emit playingChanged(now);
    });
}

PlatformAudioPlayback::~PlatformAudioPlayback()
{
    // The connection is removed before the members are destroyed, since the QObject base still
    // holds it while _cardPlayer is deleted.
    _cardPlayer->disconnect(this);
}

QCoro::Task<bool> PlatformAudioPlayback::tryPlay(QUrl source, double rate, bool awaitEnd)
{
    // Keeps the engine alive across the awaits; when it is not owned by a shared_ptr, lock()
    // yields null and nothing is held.
    const auto self = weak_from_this().lock();
    // A card sound opens the audio backend anyway: speech-dispatcher's answer is then ready for
    // the card that has to be spoken (a screen without a session never asked it).
    prepare();
    QPointer<AudioPlayer> player = _cardPlayer.get();
    try {
        player->stop();
        co_await player->load(source);
        if (!player)
            co_return false;
        // Within the offered speeds whoever asks; a rate that is no positive number plays at the
        // normal speed.
        player->setSpeed(offeredPlaybackRate(rate).value_or(1.0));
        playDetached(*player);
        if (awaitEnd) {
            // The wait ends at the end of the sound or when the player goes idle; a destroyed
            // player throws StateError, which the catch turns into false.
            co_await untilProcessing(player, {ProcessingState::completed, ProcessingState::idle});
        }
    } catch (...) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> PlatformAudioPlayback::playUrl(QString url, double rate, bool awaitEnd)
{
    const QUrl address(url);
    // Local copies by "file:"; remote addresses as the application allows them (https).
    if (!address.isLocalFile() && !isAllowedRequestUrl(address))
        return [](bool) -> QCoro::Task<bool> { co_return false; }(false);
    return tryPlay(address, rate, awaitEnd);
}

QCoro::Task<bool> PlatformAudioPlayback::playAsset(QString assetPath, double rate, bool awaitEnd)
{
    const QString url = assetUrl(assetPath);
    if (url.isEmpty())
        return [](bool) -> QCoro::Task<bool> { co_return false; }(false);
    return tryPlay(QUrl(url), rate, awaitEnd);
}

QCoro::Task<void> PlatformAudioPlayback::playUiAsset(QString assetPath)
{
    const auto self = weak_from_this().lock();
    const QString url = assetUrl(assetPath);
    if (url.isEmpty())
        co_return;
    // Uses the separate UI player, so the card sound and the playing flag stay untouched; load
    // failures are dropped because the task has no result.
    QPointer<AudioPlayer> player = _uiPlayer.get();
    try {
        player->stop();
        co_await player->load(QUrl(url));
        if (player)
            playDetached(*player);
    } catch (...) {
    }
}

QCoro::Task<bool> PlatformAudioPlayback::speak(QString text, double speed, bool awaitEnd, std::optional<QString> languageCode)
{
    // The wrapper is held by the task: it may outlive this engine.
    auto speech = _speech;
    co_return co_await speech->speak(text, speed, awaitEnd, languageCode);
}

void PlatformAudioPlayback::setVolume(double volume)
{
    // Only card sounds and speech follow the volume; the UI player keeps its own.
    _cardPlayer->setVolume(volume);
    _speech->setVolume(volume);
}

void PlatformAudioPlayback::stop()
{
    _speech->stop();
    _cardPlayer->stop();
}

void PlatformAudioPlayback::release()
{
    // The shared speech is stopped but not released; only the two owned players are released.
    stop();
    _cardPlayer->release();
    _uiPlayer->release();
}

void PlatformAudioPlayback::prepare()
{
    _speech->prepare();
}

void PlatformAudioPlayback::pause()
{
    _cardPlayer->pause();
}

void PlatformAudioPlayback::resume()
{
    // Resuming goes through playDetached, so a failure after the pause is logged rather than
    // reported to the caller.
    playDetached(*_cardPlayer);
}

} // namespace tolva
