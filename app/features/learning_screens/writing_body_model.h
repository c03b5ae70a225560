#pragma once

// The writing body: one exercise per card (built from the back text at the first sight of the
// card), key taps that turn the card by themselves when the last blank is filled, backspace,
// the hint, and the verdict that swipes the card out once and moves the practice list on.

#include "features/learning_screens/learn_body_model.h"
#include "features/learning_screens/writing_exercise_model.h"

#include <optional>
#include <QtQml/qqmlregistration.h>

namespace tolva {

class WritingBodyModel : public tolva::LearnBodyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tolva::WritingExerciseModel *exercise READ exercise CONSTANT)
    Q_PROPERTY(bool hasExercise READ hasExercise NOTIFY exerciseChanged)
    // The deck's card identity: the card and the number of answers given from this body.
    Q_PROPERTY(QString deckCardId READ deckCardId NOTIFY exerciseChanged)
public:
    explicit WritingBodyModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    WritingExerciseModel *exercise() { return &_exercise; }
    bool hasExercise() const { return _exercise.valid(); }
    QString deckCardId() const;

    Q_INVOKABLE void tapKey(int index);
    Q_INVOKABLE void backspace() override;
    // A character of the physical keyboard, as a tap on its key; false when it stands for none.
    Q_INVOKABLE bool typeText(const QString &text) override;
    Q_INVOKABLE void useHint();
    Q_INVOKABLE void turnCard() override;
    // A verdict: the card leaves with it (left for again, sendAnswer), then finishAnswer(again)
    // moves on. Ignored while a card is leaving.
    Q_INVOKABLE void verdict(bool again);
    using LearnBodyModel::finishAnswer;
    void finishAnswer(bool again);
    // Without an exercise the verdict moves on at once.
    Q_INVOKABLE void answerWithoutExercise(bool again);

signals:
    void exerciseChanged();

private:
    bool takesKeys() const override { return hasExercise() && !flipped(); }
    void syncExercise();

    WritingExerciseModel _exercise;
    std::optional<qint64> _exerciseCardId;
    int _attempt = 0;
    bool _leaving = false;
};

} // namespace tolva
