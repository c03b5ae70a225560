/*
 * Runs the listening steps of one dialogue page. A play-through coroutine walks the lines and has
 * the audio controller play each card in turn. When all lines are done, a countdown ticks every
 * 100 ms and, at zero, asks the page through the advance callback to move to the next step. Each
 * play-through keeps the generation it took at start and returns as soon as the player's
 * generation differs or the player is gone. Every state change is reported through the single
 * changed signal.
 */
#include "features/dialogs_screens/dialog_player.h"

#include "core/async.h"

#include <QTimer>

#include <algorithm>

namespace tolva {

bool HandoffCountdown::tick()
{
    if (_paused)
        return false;
    // Each tick takes 100 ms off, so a full 10 s countdown ends on the hundredth unpaused tick.
    _remaining -= kTick;
    if (_remaining > std::chrono::microseconds::zero())
        return false;
    // Clamped at zero, so neither fraction nor remaining can go negative.
    _remaining = std::chrono::microseconds::zero();
    return true;
}

void HandoffCountdown::reset()
{
    _remaining = kTotal;
    _paused = false;
}

double HandoffCountdown::fraction() const
{
    // Milliseconds over the 10 000 of kTotal: 4.5 s left gives 0.45.
    return double(std::chrono::duration_cast<std::chrono::milliseconds>(_remaining).count()) / 10000.0;
}

std::optional<DialogMode> dialogStepAfter(DialogMode mode)
{
    switch (mode) {
    case DialogMode::audio:
        return DialogMode::audioOst;
    case DialogMode::audioOst:
        return DialogMode::audioTrad;
    case DialogMode::audioTrad:
        return DialogMode::chooseCard;
    case DialogMode::chooseCard:
        return DialogMode::finished;
    case DialogMode::finished:
        return std::nullopt;
    }
    return std::nullopt;
}

DialogPlayer::DialogPlayer(AudioControllerPtr audio, QObject *parent)
    : QObject(parent)
    , _audio(std::move(audio))
{
}

DialogPlayer::~DialogPlayer()
{
    // Raising the generation makes the stale check handed to playCard true for any play-through
    // still waiting on a sound.
    ++_generation;
    if (_timer)
        _timer->cancel();
    if (_audio)
        _audio->stop();
}

double DialogPlayer::progress() const
{
    if (_lines.empty())
        return 0.0;
    // The index is clamped in case it was left over from a longer list. For example, index 1 of 4
    // lines gives (1 + 1) / 4 = 0.5.
    return double(std::clamp(_lineIndex, 0, int(_lines.size()) - 1) + 1) / double(_lines.size());
}

void DialogPlayer::begin(DialogMode step)
{
    _step = step;
    playLater();
}

void DialogPlayer::setStep(DialogMode step)
{
    if (step == _step)
        return;
    _step = step;
    cancelHandoff();
    // chooseCard has nothing to listen to, so changing to it only ends the hand-off.
    if (step != DialogMode::chooseCard)
        playLater();
    emit changed();
}

void DialogPlayer::playLater()
{
    // The zero timer starts the play after the current event has been handled. The QPointer makes
    // a player deleted in the meantime come through as null.
    QTimer::singleShot(0, this, [this] { startDetached(playFrom(QPointer<DialogPlayer>(this), 0)); });
}

QCoro::Task<void> DialogPlayer::playFrom(QPointer<DialogPlayer> self, int start)
{
    // A static coroutine that holds the player only through a QPointer, since the player may be
    // gone after any suspension.
    if (!self || self->_lines.empty())
        co_return;
    self->cancelHandoff();
    // Taking a new generation turns every earlier play-through stale.
    const int g = ++self->_generation;
    // Lines and controller are copied, so a setLines call during play does not change the vector
    // being walked.
    const std::vector<DialogLine> lines = self->_lines;
    const AudioControllerPtr audio = self->_audio;
    // An out-of-range start is clamped: start 7 with 5 lines plays only index 4.
    const int first = std::clamp(start, 0, int(lines.size()) - 1);
    self->_lineIndex = first;
    self->_playing = true;
    self->_finished = false;
    self->_paused = false;
    emit self->changed();

    // True once the player is gone, or once a later start, stop or disposal has taken a newer
    // generation.
    const auto stale = [self, g] { return !self || self->_generation != g; };
    for (int i = first; i < int(lines.size()); ++i) {
        if (stale())
            co_return;
        self->_lineIndex = i;
        emit self->changed();
        if (audio) {
            // Without an audio controller the loop passes every line at once and goes straight to
            // the hand-off.
            co_await audio->playCard(lines[std::size_t(i)].card.card, true, stale);
        }
        if (stale())
            co_return;
    }
    self->_playing = false;
    self->_finished = true;
    emit self->changed();
    // Only a play-through that reached the end starts the countdown; a stale one has already
    // returned.
    self->startHandoff();
}

void DialogPlayer::startHandoff()
{
    if (_timer)
        _timer->cancel();
    _countdown.reset();
    scheduleTick();
}

void DialogPlayer::scheduleTick()
{
    QPointer<DialogPlayer> self(this);
    _timer = Timers::instance().start(std::chrono::duration_cast<std::chrono::milliseconds>(HandoffCountdown::kTick).count(),
                                      [self] {
                                          if (self)
                                              self->onTick();
                                      });
}

void DialogPlayer::onTick()
{
    // Periodic: the next tick is due whatever this one does, unless it ends the countdown.
    scheduleTick();
    // At zero, advance cancels the hand-off, which includes the tick that was just scheduled.
    if (_countdown.tick()) {
        advance();
        return;
    }
    // A paused countdown has not changed, so no signal is sent.
    if (!_countdown.paused())
        emit changed();
}

void DialogPlayer::cancelHandoff()
{
    // Clearing _timer first makes countdownRunning false at once.
    if (auto timer = std::exchange(_timer, nullptr))
        timer->cancel();
    _countdown.reset();
}

void DialogPlayer::advance()
{
    cancelHandoff();
    const auto next = dialogStepAfter(_step);
    if (!next || _step == DialogMode::finished)
        return;
    // The callback belongs to the page, which records the step and calls setStep back on this
    // player.
    if (_advance)
        _advance(*next);
}

void DialogPlayer::playPause()
{
    // While playing and not paused, the sound is paused and the line position is kept.
    if (showsPause()) {
        _paused = true;
        if (_audio)
            _audio->pause();
        emit changed();
        return;
    }
    // When paused, the sound resumes where it stopped.
    if (_paused) {
        _paused = false;
        if (_audio)
            _audio->resume();
        emit changed();
        return;
    }
    // When the play has ended or been stopped, a new play-through starts from the current line;
    // after a full play-through that is the last line.
    startDetached(playFrom(QPointer<DialogPlayer>(this), _lineIndex));
}

void DialogPlayer::replay()
{
    cancelHandoff();
    startDetached(playFrom(QPointer<DialogPlayer>(this), 0));
}

void DialogPlayer::toggleCountdownPause()
{
    _countdown.togglePause();
    emit changed();
}

void DialogPlayer::startNow()
{
    advance();
}

void DialogPlayer::stop()
{
    ++_generation;
    if (_audio)
        _audio->stop();
    cancelHandoff();
    _playing = false;
    _paused = false;
    emit changed();
}

} // namespace tolva
