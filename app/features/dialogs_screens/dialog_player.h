#pragma once

// The player of a dialogue's listening steps: plays the lines one after another, then shows
// the hand-off card whose ten-second countdown starts the next step by itself.
//
// Every start, stop and disposal increases the generation; a running play-through stops as
// soon as the generation is not its own, so an older play-through never moves the screen or
// starts another sound. The countdown is one 100 ms timer (injectable timers), cancelled on
// every start, stop, advance, replay and disposal.

#include "features/audio/audio_controller.h"
#include "core/clock.h"
#include "features/dialogs_screens/dialog_line.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolva {

class HandoffCountdown {
public:
    static constexpr std::chrono::microseconds kTotal{10'000'000};
    static constexpr std::chrono::microseconds kTick{100'000};

    // True once the time is up; a paused countdown does not move.
    bool tick();
    void reset();
    void togglePause() { _paused = !_paused; }
    bool paused() const { return _paused; }
    std::chrono::microseconds remaining() const { return _remaining; }
    // 1.0 full, 0.0 empty.
    double fraction() const;

private:
    std::chrono::microseconds _remaining = kTotal;
    bool _paused = false;
};

// The step after `mode`; none after `finished`.
std::optional<DialogMode> dialogStepAfter(DialogMode mode);

class DialogPlayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its screen")
    Q_PROPERTY(int lineIndex READ lineIndex NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool finished READ finished NOTIFY changed)
    Q_PROPERTY(bool paused READ paused NOTIFY changed)
    // The play/pause button shows pause.
    Q_PROPERTY(bool showsPause READ showsPause NOTIFY changed)
    Q_PROPERTY(double countdownFraction READ countdownFraction NOTIFY changed)
    Q_PROPERTY(bool countdownPaused READ countdownPaused NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
public:
    using Advance = std::function<void(DialogMode next)>;

    DialogPlayer(AudioControllerPtr audio, QObject *parent = nullptr);
    // Disposal: ends the play-through, the countdown and the sound.
    ~DialogPlayer() override;

    void setLines(std::vector<DialogLine> lines) { _lines = std::move(lines); }
    void setAdvance(Advance advance) { _advance = std::move(advance); }
    DialogMode step() const { return _step; }
    // Plays from the first line after the next frame.
    void begin(DialogMode step);
    // The page moved to another step: the hand-off ends, and a listening step plays anew after
    // the next frame.
    void setStep(DialogMode step);

    Q_INVOKABLE void playPause();
    Q_INVOKABLE void replay();
    Q_INVOKABLE void toggleCountdownPause();
    Q_INVOKABLE void startNow();
    // Ends the play-through, the sound and the hand-off; the page then leaves the step.
    void stop();

    int lineIndex() const { return _lineIndex; }
    bool playing() const { return _playing; }
    bool finished() const { return _finished; }
    bool paused() const { return _paused; }
    bool showsPause() const { return _playing && !_paused; }
    double countdownFraction() const { return _countdown.fraction(); }
    bool countdownPaused() const { return _countdown.paused(); }
    // Of the line being played: (line + 1) / lines.
    double progress() const;
    int generation() const { return _generation; }
    bool countdownRunning() const { return _timer != nullptr; }

signals:
    void changed();

private:
    static QCoro::Task<void> playFrom(QPointer<DialogPlayer> self, int start);
    void playLater();
    void startHandoff();
    void scheduleTick();
    void onTick();
    void cancelHandoff();
    void advance();

    AudioControllerPtr _audio;
    std::vector<DialogLine> _lines;
    Advance _advance;
    DialogMode _step = DialogMode::audio;
    int _lineIndex = 0;
    bool _playing = false;
    bool _finished = false;
    bool _paused = false;
    int _generation = 0;
    HandoffCountdown _countdown;
    std::shared_ptr<TimerHandle> _timer;
};

} // namespace tolva
