#pragma once

// The learn page: starts the session of its mode once, says which body shows the current
// card (or the end view), its title with the cards left, whether the card is shown the other
// way round and its category, asks before leaving an unfinished session, and opens the step's
// help. The page closes itself when a practice step is over.

#include "core/state/provider_scope.h"
#include "core/view_question.h"
#include "features/audio/audio_controller.h"
#include "features/learning_screens/learning_session.h"
#include "features/learning_screens/session_mode.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tolva {

// A card answered wrongly more than 70 % of at least four times.
bool isCardTooDifficult(int nbKO, int reponseNb);
// The card is shown the other way round: reverse learning is on from a level the card reached.
bool isCardReversed(bool enabled, int fromLevel, const CardRow &card);

class LearnSessionModel : public tolva::ProviderModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The route's mode ("learnNewCards", "review", "memorize", "write", "listenRepeat").
    Q_PROPERTY(QString mode READ modeName WRITE setModeName NOTIFY modeChanged)
    Q_PROPERTY(bool fromStack MEMBER _fromStack NOTIFY modeChanged)
    // The session runs in the page's mode (until then the page shows a spinner).
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    Q_PROPERTY(bool showsEnd READ showsEnd NOTIFY stateChanged)
    // "flashcard", "writing" or "listen".
    Q_PROPERTY(QString body READ body NOTIFY modeChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    // Changes with each answer: a body is built afresh for every card shown.
    Q_PROPERTY(QString presentationKey READ presentationKey NOTIFY stateChanged)
    Q_PROPERTY(bool reversed READ reversed NOTIFY stateChanged)
    Q_PROPERTY(QString categoryName READ categoryName NOTIFY stateChanged)
public:
    explicit LearnSessionModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    ~LearnSessionModel() override;

    void classBegin() override {}
    void componentComplete() override;

    QString modeName() const { return sessionModeName(_mode); }
    void setModeName(const QString &name);
    SessionMode mode() const { return _mode; }
    bool ready() const { return _state.mode == _mode; }
    bool showsEnd() const { return ready() && (_state.done || !_state.current); }
    QString body() const;
    QString title() const;
    QString countLabel() const;
    QString presentationKey() const;
    bool reversed() const;
    QString categoryName() const { return _categoryName; }
    bool confirmsOnQuit() const { return _mode != SessionMode::review && !_state.done; }
    QString helpPageId() const;

    // The back button and the system's back: asks first in an unfinished session other than a
    // review, else closes at once.
    Q_INVOKABLE void quit();
    // The answer of quit dialog `question`: true, false or null; only true closes the page.
    Q_INVOKABLE void answerQuit(const QVariant &answer, int question = 0);
    Q_INVOKABLE void openHelp();

signals:
    void modeChanged();
    void stateChanged();
    // The view shows the dialog and gives its answer to answerQuit with the question's number.
    void confirmQuitRequested(const QString &title, const QString &content, const QString &confirmLabel,
                              const QString &cancelLabel, int question);
    void closed();

private:
    void start();
    static QCoro::Task<void> confirmQuit(QPointer<LearnSessionModel> self);
    void onSession(const LearningSessionState &s);
    void followCategory();
    void close();
    QString text(const char *key) const;

    SessionMode _mode = SessionMode::learnNewCards;
    bool _fromStack = false;
    bool _started = false;
    bool _closed = false;
    LearningSessionState _state;
    std::optional<LearningSessionState> _previous;
    int _cap = 50;
    bool _reverseEnabled = false;
    int _reverseFromLevel = -1;
    QString _category;
    QString _categoryName;
    ProviderSubscription _categorySubscription;
    AudioControllerPtr _audio;
    // Where the screen's objects live, for the memory relief after it closes.
    QPointer<QQmlEngine> _engine;
    ViewQuestion _quitQuestion;
};

} // namespace tolva
