/*
 * Drives the listen-and-repeat step: for each card it records the learner's take with a recorder
 * made by a factory, plays it back, and turns or leaves the card. Each new card disposes of the
 * previous recorder, makes a fresh one, and resets the recording, leaving and playing flags.
 * Coroutines keep a QPointer to the model and a copy of the recorder. After each await they go on
 * only if the model still exists and still holds that recorder, so results from an earlier card
 * are dropped.
 */
#include "features/learning/listen_repeat_model.h"

#include "core/async.h"
#include "design_system/tolva_haptics.h"

#include <QPointer>

namespace tolva {

ListenRepeatModel::ListenRepeatModel(QObject *parent)
    : ListenRepeatModel(parent, nullptr, [] { return std::make_shared<VoiceRecorder>(); }, {})
{
}

ListenRepeatModel::ListenRepeatModel(QObject *parent, ProviderContainer *container, RecorderFactory makeRecorder,
                                     CardDuration cardDuration)
    : LearnBodyModel(parent, container)
    , _makeRecorder(std::move(makeRecorder))
    , _cardDuration(std::move(cardDuration))
{
    if (!_cardDuration) {
        // Without a supplied duration, the last card duration from the audio is used, or none when
        // there is no audio. It is passed to the recorder's start together with the auto-stop
        // callback.
        _cardDuration = [this]() -> std::optional<std::chrono::microseconds> {
            const auto a = audio();
            return a ? a->lastCardDuration() : std::nullopt;
        };
    }
    startCard();
    connect(this, &LearnBodyModel::stateChanged, this, [this] {
        if (hasCard() && _cardId != cardId()) {
            // The constructor already made a recorder, so the first card id seen is only stored;
            // each later change of card starts a fresh recorder.
            const bool first = !_cardId;
            _cardId = cardId();
            if (!first)
                startCard();
        }
    });
}

void ListenRepeatModel::startCard()
{
    if (_recorder) {
        // Disconnecting first keeps a late playingChanged from the old recorder from touching the
        // new card's flags.
        _recorder->disconnect(this);
        _recorder->dispose();
    }
    _recorder = _makeRecorder();
    connect(_recorder.get(), &VoiceRecorder::playingChanged, this, [this](bool playing) {
        // std::exchange stores the new value, and the signal fires only when it differs from the
        // old one.
        if (std::exchange(_takePlaying, playing) != playing)
            emit takePlayingChanged();
    });
    _recording = false;
    _leaving = false;
    _takePlaying = false;
    emit recordingChanged();
    emit takePlayingChanged();
}

// The auto-stop timer is cancelled and the recorder and its player released with the card.
ListenRepeatModel::~ListenRepeatModel()
{
    // _recorder is always set here because the constructor calls startCard.
    _recorder->dispose();
}

void ListenRepeatModel::setRecording(bool recording)
{
    _recording = recording;
    emit recordingChanged();
}

void ListenRepeatModel::toggleRecording()
{
    startDetached(toggleRecordingTask());
}

void ListenRepeatModel::afterAutoStop()
{
    setRecording(false);
    startDetached(_recorder->play());
}

QCoro::Task<void> ListenRepeatModel::toggleRecordingTask()
{
    QPointer<ListenRepeatModel> self(this);
    const auto recorder = _recorder;
    // Still mounted and still on the same card.
    const auto current = [self, recorder] { return self && self->_recorder == recorder; };
    // The duration is read before any await, so it belongs to the card shown when the button was
    // pressed.
    const auto duration = _cardDuration();
    if (_recording) {
        co_await recorder->stop();
        if (!current())
            co_return;
        setRecording(false);
        // A stop by hand plays the take back, as afterAutoStop does after an automatic stop.
        co_await recorder->play();
        co_return;
    }
    const bool started = co_await recorder->start(
        [current, self] {
            if (current())
                self->afterAutoStop();
        },
        duration);
    if (!current())
        co_return;
    setRecording(started);
    // A recorder that could not start leaves the flag false and tells the learner.
    if (!started)
        tellRecordingUnavailable();
}

QCoro::Task<void> ListenRepeatModel::finishRecordingIfActive()
{
    // Used before turning or leaving so that a running take is stopped; unlike a stop by hand, it
    // does not play the take back.
    if (!_recording)
        co_return;
    QPointer<ListenRepeatModel> self(this);
    const auto recorder = _recorder;
    co_await recorder->stop();
    if (self && self->_recorder == recorder)
        self->setRecording(false);
}

void ListenRepeatModel::playTake()
{
    if (hasRecording())
        startDetached(_recorder->play());
}

void ListenRepeatModel::turnCard()
{
    startDetached(turnCardTask());
}

QCoro::Task<void> ListenRepeatModel::turnCardTask()
{
    QPointer<ListenRepeatModel> self(this);
    TolvaHaptics::instance().flip();
    co_await finishRecordingIfActive();
    if (self)
        self->flip();
}

void ListenRepeatModel::again()
{
    TolvaHaptics::instance().flip();
    flip();
}

void ListenRepeatModel::next()
{
    // _leaving is cleared only by startCard, so repeated taps send a single swipe until a new card
    // arrives.
    if (done() || _leaving)
        return;
    _leaving = true;
    startDetached(nextTask());
}

QCoro::Task<void> ListenRepeatModel::nextTask()
{
    QPointer<ListenRepeatModel> self(this);
    co_await finishRecordingIfActive();
    if (!self)
        co_return;
    TolvaHaptics::instance().flip();
    playPageFlip();
    // Asks the view to move forward by one card.
    emit swipeRequested(+1);
}

} // namespace tolva
