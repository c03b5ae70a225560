/*
 * Runs the writing exercise on top of LearnBodyModel. Whenever the base state shows a new card,
 * the exercise is rebuilt from that card's back. Taps and typed text feed the exercise, and
 * completing it flips the card. verdict sends the answer, and finishAnswer moves on to a new
 * attempt.
 */
#include "features/learning_screens/writing_body_model.h"

#include "design_system/tolva_haptics.h"

namespace tolva {

WritingBodyModel::WritingBodyModel(QObject *parent, ProviderContainer *container)
    : LearnBodyModel(parent, container)
{
    connect(this, &LearnBodyModel::stateChanged, this, &WritingBodyModel::syncExercise);
    syncExercise();
}

void WritingBodyModel::syncExercise()
{
    // The same card is not rebuilt, so the exercise keeps its progress through other state
    // changes.
    if (!hasCard() || _exerciseCardId == cardId())
        return;
    _exerciseCardId = cardId();
    _exercise.build(back());
    emit exerciseChanged();
}

QString WritingBodyModel::deckCardId() const
{
    // For example, card 17 on its third attempt gives "17#2", so a card that comes back gets a new
    // id.
    return QStringLiteral("%1#%2").arg(cardId()).arg(_attempt);
}

void WritingBodyModel::tapKey(int index)
{
    _exercise.tapKey(index);
    // Only the first completion flips the card; later taps just give the select feedback.
    if (_exercise.isComplete() && !flipped()) {
        TolvaHaptics::instance().flip();
        flip();
    } else {
        TolvaHaptics::instance().select();
    }
}

bool WritingBodyModel::typeText(const QString &text)
{
    if (flipped())
        return false;
    // A negative key means the typed text matches no key, and nothing happens.
    const int key = _exercise.keyForTyped(text);
    if (key >= 0)
        tapKey(key);
    return key >= 0;
}

void WritingBodyModel::backspace()
{
    TolvaHaptics::instance().select();
    _exercise.undo();
}

void WritingBodyModel::useHint()
{
    TolvaHaptics::instance().select();
    _exercise.hint();
}

void WritingBodyModel::turnCard()
{
    TolvaHaptics::instance().flip();
    flip();
}

void WritingBodyModel::verdict(bool again)
{
    // _leaving blocks a second verdict while the answer is being sent.
    if (done() || _leaving)
        return;
    _leaving = true;
    sendAnswer(again ? -1 : +1, [this, again] { finishAnswer(again); });
}

void WritingBodyModel::finishAnswer(bool again)
{
    _leaving = false;
    ++_attempt;
    // Clearing the id forces syncExercise to rebuild even when the same card returns.
    _exerciseCardId.reset();
    answerPractice(again);
    // A card answered again may come straight back (last one left): build it anew.
    syncExercise();
    emit exerciseChanged();
}

void WritingBodyModel::answerWithoutExercise(bool again)
{
    answerPractice(again);
}

} // namespace tolva
