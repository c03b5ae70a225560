/*
 * Implements the listen-and-repeat body on top of LearnBodyModel, with a LearnerRecording child
 * holding the learner's take and relaying its recording, playing and unavailable signals. Each new
 * card id seen on stateChanged renews the recording and clears the leaving flag. Turning the card
 * and moving on both wait for a running recording to finish before flipping or sending the answer,
 * and a QPointer guards against the model being destroyed during that wait.
 */
#include "features/learning_screens/listen_repeat_model.h"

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
    , _take(new LearnerRecording(std::move(makeRecorder), this))
    , _cardDuration(std::move(cardDuration))
{
    connect(_take, &LearnerRecording::recordingChanged, this, &ListenRepeatModel::recordingChanged);
    connect(_take, &LearnerRecording::playingChanged, this, &ListenRepeatModel::takePlayingChanged);
    connect(_take, &LearnerRecording::unavailable, this, &ListenRepeatModel::tellRecordingUnavailable);
    // With no duration supplied, the card length is the audio's last card duration, or none when
    // there is no audio.
    if (!_cardDuration) {
        _cardDuration = [this]() -> std::optional<std::chrono::microseconds> {
            const auto a = audio();
            return a ? a->lastCardDuration() : std::nullopt;
        };
    }
    startCard();
    connect(this, &LearnBodyModel::stateChanged, this, [this] {
        // Only a changed card id restarts; the first id is just recorded, because the constructor
        // already started a card.
        if (hasCard() && _cardId != cardId()) {
            const bool first = !_cardId;
            _cardId = cardId();
            if (!first)
                startCard();
        }
    });
}

void ListenRepeatModel::startCard()
{
    _leaving = false;
    _take->renew();
}

// The auto-stop timer is cancelled and the recorder and its player released with the card (by
// the recording, a child).
ListenRepeatModel::~ListenRepeatModel() = default;

void ListenRepeatModel::toggleRecording()
{
    // The card length is read on each toggle, so the automatic stop follows the current card's
    // sound.
    startDetached(_take->toggle(_cardDuration()));
}

void ListenRepeatModel::playTake()
{
    _take->play();
}

void ListenRepeatModel::turnCard()
{
    startDetached(turnCardTask());
}

QCoro::Task<void> ListenRepeatModel::turnCardTask()
{
    // The model may be destroyed while the recording finishes; the flip runs only if it still
    // exists.
    QPointer<ListenRepeatModel> self(this);
    TolvaHaptics::instance().flip();
    co_await _take->finishIfActive();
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
    // _leaving blocks repeated taps until startCard clears it for the next card.
    if (done() || _leaving)
        return;
    _leaving = true;
    startDetached(nextTask());
}

QCoro::Task<void> ListenRepeatModel::nextTask()
{
    QPointer<ListenRepeatModel> self(this);
    co_await _take->finishIfActive();
    if (!self)
        co_return;
    sendAnswer(+1, [this] { answerPractice(false); });
}

} // namespace tolva
