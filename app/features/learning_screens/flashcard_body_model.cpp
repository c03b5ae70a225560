/*
 * Drives one flashcard on the learning screen between the session and the view. For learnNewCards
 * and review it builds a typing exercise from the back text and feeds taps and physical keys into
 * it. In review it also manages the learner's recording, which is finished before the card turns.
 * A verdict is taken once, the card is swiped out through LearnBodyModel::sendAnswer, and after
 * the swipe the answer goes to the session, or to answerPractice in memorize. Coach-mark tutorials
 * are chosen after the tutorial repository replies, held in _pendingTutorial, and started only
 * once the card is turned and their target exists.
 */
#include "features/learning_screens/flashcard_body_model.h"

#include "features/product/current_course.h"
#include "core/async.h"
#include "core/log.h"
#include "core/utils/html_text.h"
#include "core/utils/text_graphemes.h"
#include "design_system/tolva_haptics.h"
#include "features/onboarding/course_catalog.h"
#include "features/learning_screens/learn_session_model.h"
#include "features/settings/settings_provider.h"
#include "features/tutorial/tutorial_repository.h"
#include "features/tutorial/tutorial_runner.h"
#include "l10n/app_localizations_provider.h"

#include <QTimer>

namespace tolva {

QList<QStringList> spelledLetters(const QString &text)
{
    QList<QStringList> words;
    for (const QString &word : whiteSpaceSeparatedWords(text))
        words << graphemeClusters(word);
    return words;
}

// Without a container the body only previews; a real VoiceRecorder is still supplied for the
// recording.
FlashcardBodyModel::FlashcardBodyModel(QObject *parent)
    : FlashcardBodyModel(parent, nullptr, [] { return std::make_shared<VoiceRecorder>(); })
{
}

FlashcardBodyModel::FlashcardBodyModel(QObject *parent, ProviderContainer *container, RecorderFactory makeRecorder)
    : LearnBodyModel(parent, container)
    , _take(new LearnerRecording(std::move(makeRecorder), this))
{
    // Playback changes also notify recordingChanged, which is the NOTIFY signal of
    // recordingPlaying.
    connect(_take, &LearnerRecording::recordingChanged, this, &FlashcardBodyModel::recordingChanged);
    connect(_take, &LearnerRecording::playingChanged, this, &FlashcardBodyModel::recordingChanged);
    connect(_take, &LearnerRecording::unavailable, this, &FlashcardBodyModel::tellRecordingUnavailable);
    // Every session update may bring the first card, which builds the exercise, or the turned card
    // that a pending tutorial waits for.
    connect(this, &LearnBodyModel::stateChanged, this, &FlashcardBodyModel::syncExercise);
    connect(this, &LearnBodyModel::stateChanged, this, &FlashcardBodyModel::startPendingTutorial);
    connect(this, &FlashcardBodyModel::cornerTargetChanged, this, &FlashcardBodyModel::startPendingTutorial);
    connect(&_exercise, &WritingExerciseModel::changed, this, &FlashcardBodyModel::typingChanged);
}

// The recorder and its player are released with the body (by the recording, a child).
FlashcardBodyModel::~FlashcardBodyModel() = default;

void FlashcardBodyModel::componentComplete()
{
    LearnBodyModel::componentComplete();
    // The base attaches to the session first; a standalone or container-less body watches no
    // settings and gets no recorder.
    if (standalone() || !hasContainer())
        return;
    // Only review records, and an existing recorder is kept.
    if (canRecord() && !_take->hasRecorder())
        _take->renew();
    // Cannot be unwatched before the body goes: kept with the model's other subscriptions.
    watch(settingsProvider, [this](const AsyncValue<AppSettings> &v) {
        const AppSettings *s = v.valueOrNull();
        // While settings have no value, the example stays on the front; settingsChanged fires only
        // when the value changes.
        const bool onFront = !s || s->exampleOnFront;
        if (std::exchange(_exampleOnFront, onFront) != onFront)
            emit settingsChanged();
    });
}

void FlashcardBodyModel::setModeName(const QString &name)
{
    // An unknown name falls back to learnNewCards; typingChanged also fires because typing and
    // canType depend on the mode.
    const SessionMode mode = sessionModeFromName(name).value_or(SessionMode::learnNewCards);
    if (std::exchange(_mode, mode) != mode) {
        emit modeChanged();
        emit typingChanged();
    }
}

// Built once, for the first card the body shows.
void FlashcardBodyModel::syncExercise()
{
    // Runs on each stateChanged, but builds only when a card is shown in a typing mode, and then
    // never again for this body.
    if (_exerciseBuilt || !hasCard() || !canType())
        return;
    _exerciseBuilt = true;
    _exercise.build(back());
    emit typingChanged();
}

QVariant FlashcardBodyModel::typedCheck() const
{
    // An invalid QVariant reaches QML as null.
    if (!canType() || !_typed || !_exercise.valid())
        return QVariant();
    return _exercise.isCorrect();
}

QVariantMap FlashcardBodyModel::imageCard() const
{
    if (!hasCard())
        return {};
    const CardRow &card = state().current->card;
    // The id is always present; "image" only when the card has one.
    QVariantMap map{{QStringLiteral("id"), card.id}};
    if (card.image)
        map.insert(QStringLiteral("image"), *card.image);
    return map;
}

QString FlashcardBodyModel::phon() const
{
    return hasCard() ? state().current->card.phon.value_or(QString()) : QString();
}

bool FlashcardBodyModel::showsPhon() const
{
    // The phonetics belong to the original text, so they are hidden when the faces are reversed.
    return _mode != SessionMode::memorize && !reversed() && hasCard() && state().current->card.phon.has_value();
}

QVariantList FlashcardBodyModel::letterSpelling() const
{
    // Letters appear only after the first key tap sets _typed, and never in memorize or reversed.
    if (_mode == SessionMode::memorize || reversed() || !_typed || !hasCard())
        return {};
    QVariantList out;
    for (const QStringList &word : spelledLetters(stripHtml(state().current->card.original.value_or(QString()))))
        out << QVariant(word);
    return out;
}

bool FlashcardBodyModel::cardTooDifficult() const
{
    // Without a card_stat row there are no counts to judge, so the card is never too difficult.
    if (!hasCard() || !state().current->hasStatRow())
        return false;
    const SrsCard &stat = *state().current->stat;
    return isCardTooDifficult(int(stat.nbKO), int(stat.reponseNb));
}

void FlashcardBodyModel::toggleKeyboard()
{
    _keyboardOpen = !_keyboardOpen;
    emit typingChanged();
}

void FlashcardBodyModel::tapKey(int index)
{
    TolvaHaptics::instance().select();
    _exercise.tapKey(index);
    // Marks the answer as typed, which switches on typedCheck and letterSpelling.
    _typed = true;
    emit typingChanged();
}

bool FlashcardBodyModel::typeText(const QString &text)
{
    // Keys only count on the front while the exercise keyboard is shown; a negative key means the
    // character matches none.
    if (!typing() || flipped())
        return false;
    const int key = _exercise.keyForTyped(text);
    if (key >= 0)
        tapKey(key);
    return key >= 0;
}

void FlashcardBodyModel::backspace()
{
    TolvaHaptics::instance().select();
    _exercise.undo();
}

void FlashcardBodyModel::useHint()
{
    TolvaHaptics::instance().select();
    _exercise.hint();
}

void FlashcardBodyModel::turnCard()
{
    startDetached(turnCardTask());
}

QCoro::Task<void> FlashcardBodyModel::turnCardTask()
{
    QPointer<FlashcardBodyModel> self(this);
    TolvaHaptics::instance().flip();
    // The body may be destroyed while the recording finishes, hence the check before touching
    // members again.
    co_await _take->finishIfActive();
    if (!self)
        co_return;
    _take->stopPlayback();
    flip();
}

void FlashcardBodyModel::verdict(int answer, int direction)
{
    // A stored _answer blocks any later verdict until answerTask resets it after a failure.
    if (done() || !hasCard() || _answer)
        return;
    _answer = answer;
    // The answer is handed over only when the base runs this callback through finishAnswer, after
    // the swipe.
    sendAnswer(direction, [this] { handOverAnswer(); });
}

void FlashcardBodyModel::practiceVerdict(bool again)
{
    _practiceAgain = again;
    // "Again" is thrown to the left as verdict 1, otherwise to the right as verdict 3.
    verdict(again ? 1 : 3, again ? -1 : +1);
}

void FlashcardBodyModel::handOverAnswer()
{
    if (!_answer)
        return;
    // Memorize changes no stored data: the practice answer goes to the session with the flag kept
    // by practiceVerdict.
    if (_mode == SessionMode::memorize) {
        answerPractice(_practiceAgain);
        return;
    }
    startDetached(answerTask());
}

QCoro::Task<void> FlashcardBodyModel::answerTask()
{
    QPointer<FlashcardBodyModel> self(this);
    if (standalone() || !hasContainer())
        co_return;
    std::exception_ptr failure;
    try {
        auto *session = readNotifier(learningSessionProvider);
        if (!session)
            co_return;
        // A throw from the session is caught below, logged, and turned into answerFailed.
        co_await session->answer(*_answer);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    logError(QStringLiteral("learning"), QStringLiteral("Réponse non enregistrée"), failure);
    if (self) {
        // Clearing the answer lets the learner give the verdict again for the same card.
        self->_answer.reset();
        emit self->answerFailed();
    }
}

void FlashcardBodyModel::toggleRecording()
{
    // At most the minimal recording time: no card sound length is given.
    startDetached(_take->toggle(std::nullopt));
}

void FlashcardBodyModel::playRecording()
{
    _take->play();
}

void FlashcardBodyModel::scheduleFlipTutorial()
{
    // At most one tutorial run per body, and only in the typing modes with a session.
    if (_tutorialScheduled || !canType() || standalone() || !hasContainer())
        return;
    _tutorialScheduled = true;
    // After the current frame, so that the targets are laid out.
    QTimer::singleShot(0, this, [this] { startDetached(runFlipTutorial()); });
}

QCoro::Task<void> FlashcardBodyModel::runFlipTutorial()
{
    QPointer<FlashcardBodyModel> self(this);
    ProviderContainer *c = containerHandle();
    const auto tutorials = read(tutorialRepositoryProvider);
    if (!c || !tutorials)
        co_return;
    const QString avatar = QStringLiteral("qrc:/") + courseCoachAvatarAsset(read(courseProvider));
    const bool learning = _mode == SessionMode::learnNewCards;
    const QString id = learning ? QStringLiteral("flashcard_eval") : QStringLiteral("flashcard_review");
    bool seen = false;
    try {
        // A failing lookup drops the tutorial without telling the screen.
        seen = co_await tutorials->hasSeen(id);
    } catch (...) {
        co_return; // a tutorial never breaks its screen
    }
    if (!self)
        co_return;
    const auto table = modelTexts(*this);
    const auto stepOver = [](QPointer<QObject> target, QString message) {
        CoachMarkStep step;
        step.targetKey = target;
        step.message = stripHtml(message);
        step.shape = CoachMarkShape::RoundedRect;
        step.placement = CoachMarkPlacement::Above;
        step.padding = 8;
        step.radius = 12;
        return std::vector<CoachMarkStep>{step};
    };
    TutorialRun run;
    run.host = _tutorialHost;
    run.avatarAsset = avatar;
    // An unseen verdict tutorial points at the row of verdicts, with an id per mode; once it was
    // seen, a too-difficult card gets the corner tutorial instead; otherwise nothing is shown.
    if (!seen) {
        run.id = id;
        const QString text = table->message(learning ? QStringLiteral("tooltipLearningEvaluationAftersolution")
                                                      : QStringLiteral("tooltipLearningReviewAftersolution"));
        run.buildSteps = [stepOver, target = QPointer<QObject>(_answerRowTarget), text] { return stepOver(target, text); };
    } else if (cardTooDifficult()) {
        run.id = QStringLiteral("card_too_difficult");
        const QString text = table->message(QStringLiteral("tooltipReviewTooDifficult"));
        // The corner is on the back, made when the card turns: read when the steps are built.
        run.buildSteps = [stepOver, self, text] { return stepOver(self ? self->_cornerTarget : QPointer<QObject>(), text); };
        _pendingNeedsCorner = true;
    } else {
        co_return;
    }
    // Its target is the row of verdicts or the back's corner: shown once the card is turned.
    _pendingTutorial = std::move(run);
    startPendingTutorial();
}

void FlashcardBodyModel::startPendingTutorial()
{
    // Called by runFlipTutorial, on every stateChanged and when the corner appears; it waits while
    // the card is unturned or the needed corner is missing.
    if (!_pendingTutorial || !flipped() || (_pendingNeedsCorner && !_cornerTarget))
        return;
    // After the frame that lays out the turned card's targets.
    QTimer::singleShot(0, this, [this, run = *std::exchange(_pendingTutorial, std::nullopt)]() mutable {
        startDetached(maybeRunTutorial(containerHandle(), std::move(run)));
    });
}

} // namespace tolva
