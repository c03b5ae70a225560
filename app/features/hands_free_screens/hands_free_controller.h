#pragma once

// The hands-free mode: for each card a prompt (the translation, spoken), a thinking pause, the
// answer (the card's recording), a short pause, with in-run repetitions from the playlist.
// The controller owns the three stored settings, chooses the cards and runs the play loop.
// Nothing of a run changes a card's learning state.
//
// Every operation that ends or replaces the loop (pause, open settings, start, previous,
// resume, disposal) increases the generation; a loop checks it after each wait and stops as
// soon as it is not its own. The audio controller's cancellation check ends a playing sound.

#include "core/one_shot.h"
#include "core/state/provider_container.h"
#include "features/audio/audio_controller.h"
#include "features/hands_free_screens/hands_free_playlist.h"
#include "features/learning/learning_counters.h"
#include "features/learning/learning_repository.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tolva {

enum class HandsFreePhase { settings, question, answer };

// The stored codes: 0 new cards, 1 learnt, 2 favourites.
enum class HandsFreeCardMode { learnt, favourite, newCards };

namespace hands_free_keys {
inline const QString cardCount = QStringLiteral("audio-mode-card-count");
inline const QString cardMode = QStringLiteral("audio-mode-choose-card-mode");
inline const QString thinkingTime = QStringLiteral("audio-mode-thinking-time");
} // namespace hands_free_keys

int handsFreeCardModeCode(HandsFreeCardMode mode);
std::optional<HandsFreeCardMode> handsFreeCardModeFromCode(int code);

// The stored texts as the controller reads them; none keeps the current value.
std::optional<int> readHandsFreeCardCount(const std::optional<QString> &text);   // clamped to 2..200
std::optional<int> readHandsFreeThinkingSeconds(const std::optional<QString> &text); // ms, rounded, 1..20

// Whether the prompt of `card` is its sound (and the answer its translation).
bool handsFreeReversed(const ReverseLearning &reverse, const LearningCard &card);

struct HandsFreeState {
    std::vector<LearningCard> cards;
    std::optional<LearningCard> current;
    double progress = 0.0;
    bool canPrevious = false;
    HandsFreePhase phase = HandsFreePhase::settings;
    bool playing = false;
    int cardCount = 50;
    HandsFreeCardMode cardMode = HandsFreeCardMode::learnt;
    int thinkingSeconds = 5;
    bool empty = false;
};

class HandsFreeController : public Notifier<HandsFreeState> {
public:
    // Generation and liveness, shared with running loops: the controller may be disposed while
    // one of them waits.
    struct Shared {
        int generation = 0;
        bool alive = true;
    };

    HandsFreeState build() override;

    QCoro::Task<void> start();
    QCoro::Task<void> pause();
    QCoro::Task<void> resume();
    void replay();
    QCoro::Task<void> previous();
    // Stops playback and returns to the settings. The shell relies on playback being stopped
    // and the settings shown when it completes.
    QCoro::Task<void> openSettings();
    QCoro::Task<void> setCardCount(int count);
    QCoro::Task<void> setCardMode(HandsFreeCardMode mode);
    QCoro::Task<void> setThinkingSeconds(int seconds);

    // Completes once the stored settings are in the state.
    QCoro::Task<void> settingsLoaded();
    const HandsFreePlaylist *playlist() const { return _playlist.get(); }
    int generation() const { return _shared->generation; }

private:
    static QCoro::Task<void> loadSettings(HandsFreeController *self, std::shared_ptr<Shared> shared,
                                          SettingsRepositoryPtr settings, OneShot<bool> loaded);
    static QCoro::Task<void> runStart(HandsFreeController *self, std::shared_ptr<Shared> shared, int g);
    static QCoro::Task<void> playLoop(HandsFreeController *self, std::shared_ptr<Shared> shared);
    static QCoro::Task<void> speakTranslation(AudioControllerPtr audio, LearningCard card, IsCancelled isCancelled,
                                              QString language);
    void update(const std::function<void(HandsFreeState &)> &change);
    QCoro::Task<void> stopAudio();

    std::shared_ptr<Shared> _shared = std::make_shared<Shared>();
    AudioControllerPtr _audio;
    SettingsRepositoryPtr _settings;
    OneShot<bool> _settingsLoaded;
    ReverseLearning _reverse;
    std::shared_ptr<HandsFreePlaylist> _playlist;
};

// Disposed once no screen watches it; disposal ends a running loop and stops the sound.
extern const NotifierProvider<HandsFreeController> handsFreeControllerProvider;

} // namespace tolva
