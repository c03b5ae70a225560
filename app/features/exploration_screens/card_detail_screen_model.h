#pragma once

// The card page ("/explore/card/<id>", "/card/<id>"): one card in full with its favourite and
// learning controls, sound, example, picture and credit, problem report and outside lookup
// links. A lesson page opens as the lesson screen instead: its HTML with the learner's
// variables, the page's actions and the cards it embeds (tile lists per tag).

#include "features/exploration/card_external_links.h"
#include "features/exploration/exploration_repository.h"
#include "features/exploration/explore_card_list.h"
#include "features/exploration/lesson_content_model.h"
#include "features/learning/learning_repository.h"
#include "features/sync/own_card_move.h"

#include <QPointer>

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <map>

namespace tolva {

// The card with its state, none for an unknown id.
extern const FutureFamily<std::optional<LearningCard>, qint64> &cardDetailProvider;
// (known, mature) from the statistics store; dropped with the lesson screen.
extern const FutureProvider<std::pair<int, int>> lessonStatsProvider;

// The label of the learning row for a state (-1000 when the card has no state row).
QString learningStateLabelKey(qint64 tState);
// The cards a lesson hands to its learning session: each card once (its first occurrence), in
// list order; a card without a state row gets a new card's default state.
std::vector<LearningCard> lessonSessionCards(const TaggedCards &lists);

class CardDetailScreenModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    // A number in QML, whose type files know no 64-bit integer; ids fit a double exactly.
    Q_PROPERTY(double cardId READ cardIdNumber WRITE setCardIdNumber NOTIFY changed)
    Q_PROPERTY(QString location READ location WRITE setLocation NOTIFY changed)
    Q_PROPERTY(int shown READ shown NOTIFY changed)
    Q_PROPERTY(bool notFound READ notFound NOTIFY changed)
    Q_PROPERTY(bool isLesson READ isLesson NOTIFY changed)
    Q_PROPERTY(QVariantMap card READ card NOTIFY changed)
    Q_PROPERTY(bool favourite READ favourite NOTIFY changed)
    Q_PROPERTY(bool learningRow READ learningRow NOTIFY changed)
    Q_PROPERTY(int stateValue READ stateValue NOTIFY changed)
    Q_PROPERTY(QString stateLabel READ stateLabel NOTIFY changed)
    Q_PROPERTY(QVariantList links READ links NOTIFY changed)
    // Lesson screen.
    Q_PROPERTY(QString lessonTitle READ lessonTitle NOTIFY changed)
    Q_PROPERTY(bool lessonLoading READ lessonLoading NOTIFY changed)
    // What the lesson's statistics and embedded cards show (TolvaAsyncViewState): the page once
    // both are there, the error view with retry when one of them failed.
    Q_PROPERTY(int lessonShown READ lessonShown NOTIFY changed)
    Q_PROPERTY(tolva::LessonContentModel *lesson READ lesson CONSTANT)
    Q_PROPERTY(bool hasEmbeddedCards READ hasEmbeddedCards NOTIFY changed)
public:
    explicit CardDetailScreenModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    ~CardDetailScreenModel() override;

    qint64 cardId() const { return _cardId; }
    void setCardId(qint64 id);
    double cardIdNumber() const { return static_cast<double>(_cardId); }
    void setCardIdNumber(double id) { setCardId(static_cast<qint64>(id)); }
    QString location() const { return _location; }
    void setLocation(const QString &location);
    int shown() const { return _shown; }
    bool notFound() const { return _loaded && !_card; }
    bool isLesson() const { return _card && isPageCard(_card->card); }
    QVariantMap card() const;
    bool favourite() const { return _card && _card->favourite; }
    // Shown when the page was opened from the exploration tab.
    bool learningRow() const;
    int stateValue() const;
    QString stateLabel() const;
    QVariantList links() const;
    QString lessonTitle() const;
    bool lessonLoading() const;
    int lessonShown() const;
    LessonContentModel *lesson() const { return _lesson; }
    bool hasEmbeddedCards() const { return !_embeddedTags.isEmpty(); }

    Q_INVOKABLE void close();
    Q_INVOKABLE void edit();
    Q_INVOKABLE void openIndication();
    Q_INVOKABLE void toggleFavourite();
    // The learning row's button: a learnt card asks first (confirmExcludeRequested).
    Q_INVOKABLE void pressState();
    Q_INVOKABLE void answerExclude(bool confirmed);
    Q_INVOKABLE void play();
    Q_INVOKABLE void speakExample();
    Q_INVOKABLE void openCredit();
    Q_INVOKABLE void reportProblem();
    Q_INVOKABLE void openLink(int index);
    Q_INVOKABLE void retry();
    // Loads the lesson's statistics and embedded cards again after a failure.
    Q_INVOKABLE void retryLesson();
    // The tiles of an embedded card list.
    Q_INVOKABLE tolva::ExploreCardListModel *embeddedList(const QString &tag);

    // Awaitable forms for tests.
    QCoro::Task<void> setFavourite(bool favourite);
    QCoro::Task<void> changeState(bool excludeConfirmed);

signals:
    void changed();
    void confirmExcludeRequested(const QString &title, const QString &confirmLabel, const QString &cancelLabel);

private:
    void listenToCard();
    // An own card that an exchange moves to a free id: the page follows it.
    void followMove(qint64 to);
    void watchLesson();
    void listenToEmbeddedCards();
    void updateLesson();
    QString text(const QString &key) const;

    qint64 _cardId = -1;
    QString _location;
    int _shown = 0;
    bool _loaded = false;
    std::optional<LearningCard> _card;
    LessonContentModel *_lesson;
    QStringList _embeddedTags;
    bool _watchingLesson = false;
    std::optional<std::pair<int, int>> _stats;
    std::optional<TaggedCards> _embedded;
    int _statsShown = 0;    // TolvaAsyncViewState of each
    int _embeddedShown = 0;
    std::map<QString, ExploreCardListModel *> _embeddedLists;
    bool _lessonChanged = false;
    ProviderSubscription _statsSub;
    ProviderSubscription _embeddedSub;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
    ProviderSubscription _cardSub;
    MoveFollower _moves;
};

} // namespace tolva
