#pragma once

// What the learning bodies (writing, listen and repeat) show of the session and what they ask
// of it: the current card's faces, turned or not, cards left, and the session's moves and the
// card sounds. The body's QML lays out and animates; the rules stay here.

#include "core/state/provider_scope.h"
#include "features/audio/audio_controller.h"
#include "features/learning_screens/learning_session.h"

#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tolva {

class LearnBodyModel : public tolva::ProviderModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(LearnBodyModel)
    QML_UNCREATABLE("each learning body makes its own")
    // Shows a card given by showPreview instead of the session's (render tool, QML tests).
    Q_PROPERTY(bool standalone READ standalone WRITE setStandalone NOTIFY stateChanged)
    Q_PROPERTY(bool hasCard READ hasCard NOTIFY stateChanged)
    // A number to QML (its numbers are doubles); 0 without a card.
    Q_PROPERTY(double cardId READ cardIdNumber NOTIFY stateChanged)
    Q_PROPERTY(bool flipped READ flipped NOTIFY stateChanged)
    Q_PROPERTY(int remaining READ remaining NOTIFY stateChanged)
    Q_PROPERTY(bool done READ done NOTIFY stateChanged)
    // Given by the page: the card is shown the other way round.
    Q_PROPERTY(bool reversed READ reversed WRITE setReversed NOTIFY stateChanged)
    Q_PROPERTY(QString front READ front NOTIFY stateChanged)
    Q_PROPERTY(QString frontExample READ frontExample NOTIFY stateChanged)
    Q_PROPERTY(QString back READ back NOTIFY stateChanged)
    Q_PROPERTY(QString backExample READ backExample NOTIFY stateChanged)
    // The examples exist (possibly empty).
    Q_PROPERTY(bool hasFrontExample READ hasFrontExample NOTIFY stateChanged)
    Q_PROPERTY(bool hasBackExample READ hasBackExample NOTIFY stateChanged)
    Q_PROPERTY(QString transOriginal READ transOriginal NOTIFY stateChanged)
    Q_PROPERTY(QString transTxtOriginal READ transTxtOriginal NOTIFY stateChanged)
    Q_PROPERTY(bool teacherPlaying READ teacherPlaying NOTIFY teacherPlayingChanged)
public:
    explicit LearnBodyModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    // Follows the session, unless standalone. Called by QML once the properties are set.
    void classBegin() override {}
    void componentComplete() override;
    void attach();
    bool standalone() const { return _standalone; }
    void setStandalone(bool standalone);

    bool hasCard() const { return _state.current.has_value(); }
    qint64 cardId() const { return hasCard() ? _state.current->card.id : 0; }
    double cardIdNumber() const { return static_cast<double>(cardId()); }
    bool flipped() const { return _state.flipped; }
    int remaining() const { return _state.remaining; }
    bool done() const { return _state.done; }
    bool reversed() const { return _reversed; }
    void setReversed(bool reversed);
    QString front() const;
    QString frontExample() const;
    QString back() const;
    QString backExample() const;
    bool hasFrontExample() const { return !frontExample().isNull(); }
    bool hasBackExample() const { return !backExample().isNull(); }
    QString transOriginal() const;
    QString transTxtOriginal() const;
    bool teacherPlaying() const { return _teacherPlaying; }

    Q_INVOKABLE void flip();
    Q_INVOKABLE void answerPractice(bool again);
    // A key of the physical keyboard (the page passes its keys on) while the card takes a typed
    // answer: a letter as a tap on its key, Backspace takes the last one back, Enter checks.
    // False when the key is not the answer's.
    Q_INVOKABLE bool typeKey(int key, const QString &text);
    // The card has left after swipeRequested (or could not swipe): the learner's answer goes to
    // the session. Nothing when no answer is on its way.
    Q_INVOKABLE void finishAnswer();
    // The current card's sound (nothing without a card).
    Q_INVOKABLE void playCard();
    Q_INVOKABLE void playPageFlip();
    // Speech synthesis of the back example, without its markup.
    Q_INVOKABLE void speakExample();
    // The corner actions of the back: the card's page, or its editor.
    Q_INVOKABLE void openCard(bool edit);

    // Without a session (render tool, QML tests): shows the card {id, original, translation,
    // txtOriginal, txtTranslation, transOriginal, transTxtOriginal}, turned or not, with
    // `remaining` cards left; flip() then turns it.
    Q_INVOKABLE void showPreview(const QVariantMap &card, bool flipped, int remaining);

signals:
    void stateChanged();
    void teacherPlayingChanged();
    // A short notice for the learner (the page shows it in a snack bar).
    void noticeRequested(const QString &text);
    // The card leaves with an answer towards `direction` (+1 right, -1 left): the view swipes it
    // out, then calls finishAnswer.
    void swipeRequested(int direction);

protected:
    const LearningSessionState &state() const { return _state; }
    AudioControllerPtr audio() const;
    // A recording that could not start (no microphone, refused): said, never silent.
    void tellRecordingUnavailable();
    // The card takes typed keys now, and what they do (the bodies that type override them).
    virtual bool takesKeys() const { return false; }
    virtual void backspace() {}
    virtual bool typeText(const QString &) { return false; }
    virtual void turnCard() {}
    // The learner answered: a haptic (retry when the card goes left), the page sound, and the
    // card leaves; `handOver` gives the answer to the session in finishAnswer.
    void sendAnswer(int direction, std::function<void()> handOver);

private:
    LearningSessionState _state;
    bool _reversed = false;
    bool _standalone = false;
    bool _attached = false;
    bool _teacherPlaying = false;
    std::function<void()> _handOver;
};

} // namespace tolva
