#pragma once

// The listen-and-repeat body: the teacher's sound on arrival and on every turn to the back, the
// learner's recording (stops by itself after the card sound's length plus a third of the
// minimum, then plays back), and `next`, which ends a running recording without playing it
// before the card leaves. Each card gets a new model, so a new recorder.

#include "features/learning_screens/learn_body_model.h"
#include "features/learning_screens/learner_recording.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <QtQml/qqmlregistration.h>

namespace tolva {

class ListenRepeatModel : public tolva::LearnBodyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    // A recording exists and none is running.
    Q_PROPERTY(bool hasTake READ hasTake NOTIFY recordingChanged)
    Q_PROPERTY(bool hasRecording READ hasRecording NOTIFY recordingChanged)
    Q_PROPERTY(bool takePlaying READ takePlaying NOTIFY takePlayingChanged)
public:
    using CardDuration = std::function<std::optional<std::chrono::microseconds>()>;
    using RecorderFactory = LearnerRecording::RecorderFactory;

    explicit ListenRepeatModel(QObject *parent = nullptr);
    // A new recorder from `makeRecorder` for each card.
    ListenRepeatModel(QObject *parent, ProviderContainer *container, RecorderFactory makeRecorder,
                      CardDuration cardDuration);
    ~ListenRepeatModel() override;

    bool recording() const { return _take->recording(); }
    bool hasRecording() const { return _take->hasRecording(); }
    bool hasTake() const { return hasRecording() && !recording(); }
    bool takePlaying() const { return _take->playing(); }

    Q_INVOKABLE void toggleRecording();
    Q_INVOKABLE void playTake();
    // Turns the card to its back, ending a running recording first.
    Q_INVOKABLE void turnCard() override;
    // Turns the card back to its front; the session does not move on.
    Q_INVOKABLE void again();
    // Ends a running recording (without playing it), then the card leaves (sendAnswer) and
    // the practice answer follows. Once per card.
    Q_INVOKABLE void next();

signals:
    void recordingChanged();
    void takePlayingChanged();

private:
    QCoro::Task<void> turnCardTask();
    QCoro::Task<void> nextTask();
    // Each card starts afresh: a new recorder, not recording, free to leave.
    void startCard();

    LearnerRecording *_take;
    std::optional<qint64> _cardId;
    CardDuration _cardDuration;
    bool _leaving = false;
};

} // namespace tolva
