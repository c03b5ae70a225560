#pragma once

// The playback engine: a card player, an interface-sound player that never interrupts it, and
// speech synthesis.

#include "features/audio/audio_controller.h"
#include "features/audio/audio_player.h"
#include "features/audio/tts_speech.h"

#include <memory>

namespace tolva {

class PlatformAudioPlayback final : public AudioPlayback, public std::enable_shared_from_this<PlatformAudioPlayback> {
    Q_OBJECT
public:
    // Without players: QtMultimedia players.
    explicit PlatformAudioPlayback(std::shared_ptr<TtsSpeech> speech, std::unique_ptr<AudioPlayer> cardPlayer = {},
                                   std::unique_ptr<AudioPlayer> uiPlayer = {});
    ~PlatformAudioPlayback() override;

    QCoro::Task<bool> playUrl(QString url, double rate, bool awaitEnd) override;
    QCoro::Task<bool> playAsset(QString assetPath, double rate, bool awaitEnd) override;
    QCoro::Task<void> playUiAsset(QString assetPath) override;
    QCoro::Task<bool> speak(QString text, double speed, bool awaitEnd, std::optional<QString> languageCode) override;
    void setVolume(double volume) override;
    void stop() override;
    void pause() override;
    void resume() override;
    void release() override;
    // The platform's speech asks speech-dispatcher (speechServiceAnswer) on a thread of its own.
    void prepare() override;
    bool playing() const override { return _playing; }
    std::optional<std::chrono::microseconds> currentDuration() const override { return _cardPlayer->duration(); }

    AudioPlayer &cardPlayer() const { return *_cardPlayer; }
    AudioPlayer &uiPlayer() const { return *_uiPlayer; }
    TtsSpeech &speech() const { return *_speech; }

private:
    QCoro::Task<bool> tryPlay(QUrl source, double rate, bool awaitEnd);

    std::shared_ptr<TtsSpeech> _speech;
    std::unique_ptr<AudioPlayer> _cardPlayer;
    std::unique_ptr<AudioPlayer> _uiPlayer;
    bool _playing = false;
};

// Waits until the player's processing state is one of `states` (repeated states ignored);
// completes at once when it already is. Throws StateError when the player goes away.
QCoro::Task<void> untilProcessing(QPointer<AudioPlayer> player, std::vector<ProcessingState> states);

} // namespace tolva
