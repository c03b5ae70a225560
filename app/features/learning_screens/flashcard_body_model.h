#pragma once

// The flashcard body of the modes learnNewCards, review and memorize: the typed answer on the
// exercise keyboard (learning and review), the learner's recording (review), the verdicts that
// swipe the card out once and then answer, what the back shows after typing (the check, the
// correction, the letters), and the first-time tutorials. A new body is made for each card.

#include "features/learning_screens/learn_body_model.h"
#include "features/learning_screens/learner_recording.h"
#include "features/learning_screens/session_mode.h"
#include "features/learning_screens/writing_exercise_model.h"
#include "features/tutorial/tutorial_runner.h"

#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace tolva {

// The letters of a text, word by word: runs of white space split the words, and each word is
// cut into its grapheme clusters.
QList<QStringList> spelledLetters(const QString &text);

class FlashcardBodyModel : public tolva::LearnBodyModel {
    Q_OBJECT
    QML_ELEMENT
    // "learnNewCards", "review" or "memorize".
    Q_PROPERTY(QString mode READ modeName WRITE setModeName NOTIFY modeChanged)
    Q_PROPERTY(bool canType READ canType NOTIFY modeChanged)
    Q_PROPERTY(bool canRecord READ canRecord NOTIFY modeChanged)
    Q_PROPERTY(tolva::WritingExerciseModel *exercise READ exercise CONSTANT)
    Q_PROPERTY(bool keyboardOpen READ keyboardOpen NOTIFY typingChanged)
    // The front shows the exercise keyboard.
    Q_PROPERTY(bool typing READ typing NOTIFY typingChanged)
    // null before anything was typed (and in memorize), else whether the typed answer is right.
    Q_PROPERTY(QVariant typedCheck READ typedCheck NOTIFY typingChanged)
    Q_PROPERTY(bool canHint READ canHint NOTIFY typingChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(bool hasRecording READ hasRecording NOTIFY recordingChanged)
    Q_PROPERTY(bool recordingPlaying READ recordingPlaying NOTIFY recordingChanged)
    // Card row fields the faces show.
    Q_PROPERTY(QVariantMap imageCard READ imageCard NOTIFY stateChanged)
    Q_PROPERTY(QString phon READ phon NOTIFY stateChanged)
    Q_PROPERTY(bool showsPhon READ showsPhon NOTIFY stateChanged)
    // Lists of grapheme clusters, one per word of the back text, once the learner typed.
    Q_PROPERTY(QVariantList letterSpelling READ letterSpelling NOTIFY typingChanged)
    Q_PROPERTY(bool exampleOnFront READ exampleOnFront NOTIFY settingsChanged)
    // Coach-mark targets and host, set by the view.
    Q_PROPERTY(QObject *tutorialHost MEMBER _tutorialHost)
    Q_PROPERTY(QObject *answerRowTarget MEMBER _answerRowTarget)
    // The back's corner button: it exists once the card shows its back.
    Q_PROPERTY(QObject *cornerTarget MEMBER _cornerTarget NOTIFY cornerTargetChanged)
public:
    using RecorderFactory = LearnerRecording::RecorderFactory;

    explicit FlashcardBodyModel(QObject *parent = nullptr);
    FlashcardBodyModel(QObject *parent, ProviderContainer *container, RecorderFactory makeRecorder);
    ~FlashcardBodyModel() override;

    void componentComplete() override;

    QString modeName() const { return sessionModeName(_mode); }
    void setModeName(const QString &name);
    bool canType() const { return _mode == SessionMode::learnNewCards || _mode == SessionMode::review; }
    bool canRecord() const { return _mode == SessionMode::review; }
    WritingExerciseModel *exercise() { return &_exercise; }
    bool keyboardOpen() const { return _keyboardOpen; }
    bool typing() const { return canType() && _keyboardOpen && _exercise.valid(); }
    QVariant typedCheck() const;
    bool canHint() const { return typing() && _exercise.canHint(); }
    bool recording() const { return _take->recording(); }
    bool hasRecording() const { return _take->hasRecording(); }
    bool recordingPlaying() const { return _take->playing(); }
    QVariantMap imageCard() const;
    QString phon() const;
    bool showsPhon() const;
    QVariantList letterSpelling() const;
    bool exampleOnFront() const { return _exampleOnFront; }
    // The current card's statistics say it is too difficult.
    bool cardTooDifficult() const;

    Q_INVOKABLE void toggleKeyboard();
    Q_INVOKABLE void tapKey(int index);
    Q_INVOKABLE void backspace() override;
    // A character of the physical keyboard while typing, as a tap on its key; false when it
    // stands for none.
    Q_INVOKABLE bool typeText(const QString &text) override;
    Q_INVOKABLE void useHint();
    // Ends a running recording, stops its playback, then turns the card.
    Q_INVOKABLE void turnCard() override;
    // A scheduler verdict (1 again to 4 perfect) thrown towards `direction`, or a memorize
    // verdict: the card leaves with it (sendAnswer). Once per card: later verdicts are ignored.
    Q_INVOKABLE void verdict(int answer, int direction);
    Q_INVOKABLE void practiceVerdict(bool again);
    Q_INVOKABLE void toggleRecording();
    Q_INVOKABLE void playRecording();
    // Called while the card is not turned: arms the tutorial of the verdicts once per body.
    Q_INVOKABLE void scheduleFlipTutorial();

signals:
    void modeChanged();
    void typingChanged();
    void recordingChanged();
    void settingsChanged();
    // The answer could not be saved: the card stays; the view shows it again.
    void answerFailed();
    void cornerTargetChanged();

private:
    QCoro::Task<void> turnCardTask();
    bool takesKeys() const override { return typing() && !flipped(); }
    void handOverAnswer();
    QCoro::Task<void> answerTask();
    QCoro::Task<void> runFlipTutorial();
    void syncExercise();
    void startPendingTutorial();

    SessionMode _mode = SessionMode::learnNewCards;
    // Made with a recorder only in review, the mode that records.
    LearnerRecording *_take;
    WritingExerciseModel _exercise;
    bool _exerciseBuilt = false;
    bool _keyboardOpen = false;
    bool _typed = false;
    bool _tutorialScheduled = false;
    bool _exampleOnFront = true;
    // The verdict of the card, once given.
    std::optional<int> _answer;
    std::optional<TutorialRun> _pendingTutorial;
    // The pending tutorial points at the back's corner: it waits until that exists.
    bool _pendingNeedsCorner = false;
    bool _practiceAgain = false;
    QPointer<QObject> _tutorialHost;
    QPointer<QObject> _answerRowTarget;
    QPointer<QObject> _cornerTarget;
};

} // namespace tolva
