/*
 * Model behind the card detail screen and the lesson pages, which are cards too. It loads a card
 * by id through cardDetailProvider and follows the card to a new id if it is moved. It exposes the
 * card's fields and links to the view as variant maps and sends state, favourite, audio and
 * support actions to their providers. After a repository change it invalidates the card's provider
 * so that the listener refreshes the screen. When the loaded card is a lesson, watchLesson begins
 * listening to the learner's counts and to the page's embedded card lists, and updateLesson hands
 * a fresh context and set of button actions to the LessonContentModel each time any of these
 * inputs changes. The embedded lists are list models created per tag on demand. A change made in
 * them marks the page, and the page then starts one background sync when the model is destroyed.
 */
#include "features/exploration_screens/card_detail_screen_model.h"

#include "core/analytics/analytics.h"
#include "features/product/app_config.h"
#include "features/product/app_config_providers.h"
#include "features/product/current_course.h"
#include "core/async.h"
#include "features/course_database/db_holder.h"
#include "features/course_database/schema.h"
#include "features/product/external_links.h"
#include "core/utils/html_text.h"
#include "core/widgets/tolva_async_view.h"
#include "design_system/tolva_haptics.h"
#include "features/audio/audio_controller.h"
#include "features/audio/audio_providers.h"
#include "features/crisp_support/crisp_support.h"
#include "features/exploration/exploration_providers.h"
#include "features/exploration/lesson_html.h"
#include "features/game_center/game_center_reporter.h"
#include "features/learning/learning_stack.h"
#include "features/localization/app_locale.h"
#include "features/localization/locale_providers.h"
#include "features/progress/stats_repository.h"
#include "features/sync/sync_controller.h"
#include "features/exploration/course_lesson_context.h"
#include "l10n/app_localizations_provider.h"
#include "core/routing/router.h"

#include <set>

namespace tolva {

// Each card id is its own entry; the lookup goes through the current learning repository.
const FutureFamily<std::optional<LearningCard>, qint64> &cardDetailProvider = *makeFutureFamily<std::optional<LearningCard>, qint64>(
    QStringLiteral("cardDetailProvider"), [](Ref ref, const qint64 &id) -> QCoro::Task<std::optional<LearningCard>> {
        const LearningRepositoryPtr repo = ref.watch(learningRepositoryProvider);
        co_return co_await repo->findCard(id);
    });

// The known count is awaited first and the mature count second, and the pair keeps that order
// (first = known, second = mature).
const FutureProvider<std::pair<int, int>> lessonStatsProvider(
    QStringLiteral("lessonStatsProvider"),
    [](Ref ref) -> QCoro::Task<std::pair<int, int>> {
        const StatsRepositoryPtr stats = ref.watch(statsRepositoryProvider);
        const int k = co_await stats->nbCardKnown();
        const int m = co_await stats->nbCardMature();
        co_return std::pair<int, int>{k, m};
    },
    true);

QString learningStateLabelKey(qint64 tState)
{
    // Any non-negative state counts as learnt, whatever its value. Of the negative states only
    // toLearn and noLearn have their own label; every other state gets the neutral one.
    if (tState >= 0)
        return QStringLiteral("learnedCard");
    if (tState == tstate::toLearn)
        return QStringLiteral("cardStatusToLearn");
    if (tState == tstate::noLearn)
        return QStringLiteral("noLearnCard");
    return QStringLiteral("cardStatusNeutral");
}

// Flattens the page's lists in their order and keeps only the first occurrence of each card id, so
// a card listed under two tags enters the session once. Each card gets a fresh default SRS record;
// the known state is copied into it, and hasStat records whether there was one.
std::vector<LearningCard> lessonSessionCards(const TaggedCards &lists)
{
    std::vector<LearningCard> out;
    std::set<qint64> seen;
    for (const auto &[tag, cards] : lists) {
        for (const ExploreCard &card : cards) {
            if (!seen.insert(card.card.id).second)
                continue;
            LearningCard learning;
            learning.card = card.card;
            learning.hasStat = card.tState.has_value();
            auto stat = std::make_shared<SrsCard>(SrsCard::defaultRecord());
            if (card.tState)
                stat->tState = *card.tState;
            learning.stat = stat;
            out.push_back(std::move(learning));
        }
    }
    return out;
}

namespace {
QString cardPlain(const std::optional<QString> &html)
{
    // A missing field gives an empty string instead of failing.
    return stripHtml(html.value_or(QString()));
}
} // namespace

CardDetailScreenModel::CardDetailScreenModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
    , _lesson(new LessonContentModel(this, container))
{
}

CardDetailScreenModel::~CardDetailScreenModel()
{
    // The sync runs only if an embedded list reported a state change and the container still
    // exists. The embedded lists are made with sync on dispose turned off, so this single sync
    // covers them all.
    if (!_lessonChanged || !hasContainer())
        return;
    if (auto *controller = readNotifier(syncControllerProvider))
        startDetached(controller->syncInBackground());
}

QString CardDetailScreenModel::text(const QString &key) const
{
    return modelTexts(*this)->message(key);
}

void CardDetailScreenModel::setCardId(qint64 id)
{
    // The id can be set once: a later call is ignored, and so are negative ids and calls made
    // without a container.
    if (_cardId >= 0 || id < 0 || !hasContainer())
        return;
    _cardId = id;
    listenToCard();
    // Ids at or below kUserIdBase are not followed for moves.
    if (id <= kUserIdBase)
        return;
    // Taken when the page opens: only later moves concern its id.
    if (const AppDatabasePtr db = read(appDatabaseProvider))
        startDetached(_moves.start(
            db, MoveFollower::Kind::card, [this] { return std::optional<QString>(QString::number(_cardId)); },
            [this](const QString &to) { followMove(to.toLongLong()); }));
}

void CardDetailScreenModel::listenToCard()
{
    _cardSub = listen(
        cardDetailProvider(_cardId),
        [this](const AsyncValue<std::optional<LearningCard>> &v) {
            // The view state is refreshed on every event. The last loaded card stays in _card
            // while a reload is pending or fails.
            _shown = int(asyncViewShown(v));
            if (const auto *card = v.valueOrNull()) {
                _loaded = true;
                _card = *card;
                // watchLesson guards itself, so a reload of the same card does not set up the
                // lesson a second time.
                if (isLesson())
                    watchLesson();
            }
            emit changed();
        },
        true);
}

void CardDetailScreenModel::followMove(qint64 to)
{
    // A location ending in the old id is rewritten. If card 120 moves to 450, "/explore/cat/3/120"
    // becomes "/explore/cat/3/450". Any other location is left as it is.
    const QString from = QLatin1Char('/') + QString::number(_cardId);
    if (_location.endsWith(from))
        _location = _location.chopped(from.size()) + QLatin1Char('/') + QString::number(to);
    _cardId = to;
    // Replacing the subscription makes the screen follow the card's new provider entry.
    listenToCard();
    emit changed();
}

void CardDetailScreenModel::setLocation(const QString &location)
{
    // The signal fires only when the location actually changes.
    if (std::exchange(_location, location) != location)
        emit changed();
}

QVariantMap CardDetailScreenModel::card() const
{
    // Until the card has loaded, the view gets an empty map.
    if (!_card)
        return {};
    const CardRow &c = _card->card;
    QVariantMap out{{QStringLiteral("id"), c.id},
                    {QStringLiteral("image"), c.image.value_or(QString())},
                    {QStringLiteral("title"), cardPlain(c.original)},
                    {QStringLiteral("original"), c.original.value_or(QString())},
                    {QStringLiteral("translation"), cardPlain(c.translation)},
                    {QStringLiteral("hasAudio"), !c.original.value_or(QString()).trimmed().isEmpty()},
                    {QStringLiteral("transcript"), c.transOriginal.value_or(QString())},
                    {QStringLiteral("phonetics"), c.phon && !c.phon->isEmpty() ? QStringLiteral("[") + *c.phon + QLatin1Char(']') : QString()},
                    {QStringLiteral("example"), c.txtOriginal.value_or(QString()).trimmed().isEmpty() ? QString() : cardPlain(c.txtOriginal)},
                    {QStringLiteral("exampleTranscript"), c.transTxtOriginal.value_or(QString())},
                    {QStringLiteral("exampleTranslation"), cardPlain(c.txtTranslation)},
                    {QStringLiteral("hasImage"), !c.image.value_or(QString()).isEmpty()}};
    // The credit keys are present only when the licence parses, and creditLinked tells whether the
    // credit can be opened.
    if (const auto credit = parseImageCredit(c.licence)) {
        out.insert(QStringLiteral("credit"), credit->text);
        out.insert(QStringLiteral("creditLinked"), credit->link.has_value());
    }
    return out;
}

bool CardDetailScreenModel::learningRow() const
{
    // Any location under "/explore" counts. Otherwise the first "from" item of the query decides:
    // "/card/5?from=explore#x" is true, and "?from=search&from=explore" is false.
    if (_location.startsWith(QLatin1String("/explore")))
        return true;
    const qsizetype q = _location.indexOf(QLatin1Char('?'));
    if (q < 0)
        return false;
    const QStringList items = _location.mid(q + 1).section(QLatin1Char('#'), 0, 0).split(QLatin1Char('&'));
    for (const QString &item : items) {
        if (item.section(QLatin1Char('='), 0, 0) == QLatin1String("from"))
            return item.section(QLatin1Char('='), 1) == QLatin1String("explore");
    }
    return false;
}

int CardDetailScreenModel::stateValue() const
{
    // A card without a stat row reports notChosen.
    if (!_card || !_card->hasStatRow())
        return int(tstate::notChosen);
    return int(_card->stat->tState);
}

QString CardDetailScreenModel::stateLabel() const
{
    return hasContainer() && _card ? text(learningStateLabelKey(stateValue())) : QString();
}

QVariantList CardDetailScreenModel::links() const
{
    QVariantList out;
    if (!_card || !hasContainer())
        return out;
    const auto word = cleanWordForLinks(_card->card.original);
    // Without a word that survives cleaning, the card shows no external links.
    if (!word)
        return out;
    for (const CardExternalLink &link : buildExternalLinks(*modelTexts(*this), read(targetLanguageProvider),
                                                           uiLanguageCode(read(appLocaleProvider)), *word))
        out << QVariantMap{{QStringLiteral("label"), link.label}, {QStringLiteral("description"), link.description},
                           {QStringLiteral("url"), link.url},     {QStringLiteral("icon"), link.icon},
                           {QStringLiteral("colour"), link.colour}};
    return out;
}

void CardDetailScreenModel::close()
{
    if (const RouterPtr router = read(routerProvider))
        router->pop();
}

void CardDetailScreenModel::edit()
{
    // Before the location is set, the card's own route is used, so card 12 opens "/card/12/edit".
    const QString path = locationPath(_location.isEmpty() ? QStringLiteral("/card/") + QString::number(_cardId) : _location);
    if (const RouterPtr router = read(routerProvider))
        router->pushPage(path + QStringLiteral("/edit"));
}

void CardDetailScreenModel::openIndication()
{
    if (const RouterPtr router = read(routerProvider))
        router->pushPage(QStringLiteral("/card/190301"));
}

void CardDetailScreenModel::toggleFavourite()
{
    startDetached(setFavourite(!favourite()));
}

// The container is held weakly and the id is copied before the await. The repository call can
// outlast the container, and a move can change _cardId in the meantime, so the invalidation
// reaches the card that was changed, and only while the container is alive.
QCoro::Task<void> CardDetailScreenModel::setFavourite(bool favourite)
{
    if (!_card || !hasContainer())
        co_return;
    const QPointer<ProviderContainer> c(containerHandle());
    const LearningRepositoryPtr repo = read(learningRepositoryProvider);
    if (!repo)
        co_return;
    const qint64 id = _cardId;
    co_await repo->setFavourite(*_card, favourite);
    if (c)
        c->invalidate(cardDetailProvider(id));
}

void CardDetailScreenModel::pressState()
{
    if (!_card)
        return;
    TolvaHaptics::instance().select();
    // A learnt card first asks the view to confirm; answerExclude then resumes with the learner's
    // answer.
    if (stateValue() >= 0) {
        emit confirmExcludeRequested(text(QStringLiteral("noLearnCard")), text(QStringLiteral("yes")), text(QStringLiteral("no")));
        return;
    }
    startDetached(changeState(false));
}

void CardDetailScreenModel::answerExclude(bool confirmed)
{
    if (confirmed)
        startDetached(changeState(true));
}

QCoro::Task<void> CardDetailScreenModel::changeState(bool excludeConfirmed)
{
    if (!_card || !hasContainer())
        co_return;
    const QPointer<ProviderContainer> c(containerHandle());
    const LearningRepositoryPtr repo = read(learningRepositoryProvider);
    if (!repo)
        co_return;
    const qint64 id = _cardId;
    // Learnt cards can only be excluded; every other state moves to its next state through
    // cycleCardState.
    if (stateValue() >= 0) {
        // A learnt card only leaves learning after the learner confirmed.
        if (!excludeConfirmed)
            co_return;
        co_await repo->markCardNoLearn(*_card);
    } else {
        co_await repo->cycleCardState(*_card);
    }
    if (!c)
        co_return;
    // The card is refreshed and the state lists are invalidated so that other screens show the new
    // state.
    c->invalidate(cardDetailProvider(id));
    invalidateCardStateLists(*c, false);
}

void CardDetailScreenModel::play()
{
    // Nothing plays before the card has loaded.
    if (const AudioControllerPtr audio = _card ? read(audioControllerProvider) : nullptr)
        startDetached(audio->playCard(_card->card));
}

void CardDetailScreenModel::speakExample()
{
    if (const AudioControllerPtr audio = _card ? read(audioControllerProvider) : nullptr)
        startDetached(audio->speakText(cardPlain(_card->card.txtOriginal)));
}

void CardDetailScreenModel::openCredit()
{
    if (!_card)
        return;
    const auto credit = parseImageCredit(_card->card.licence);
    if (credit && credit->link)
        startDetached(openExternalUrl(*credit->link));
}

void CardDetailScreenModel::reportProblem()
{
    if (!_card)
        return;
    CrispSupportOptions options;
    options.cardId = QString::number(_card->card.id);
    options.cardOriginal = _card->card.original.value_or(QString());
    options.cardTranslation = cardPlain(_card->card.translation);
    startDetached(openCrispSupport(this, containerHandle(), std::move(options)));
}

void CardDetailScreenModel::openLink(int index)
{
    // The links are built again so that the index refers to the list the view showed; an index out
    // of range does nothing.
    const QVariantList all = links();
    if (index >= 0 && index < all.size())
        startDetached(openInAppBrowser(all[index].toMap().value(QStringLiteral("url")).toString()));
}

void CardDetailScreenModel::retry()
{
    // Before an id is set there is nothing to reload.
    if (_cardId >= 0)
        invalidate(cardDetailProvider(_cardId));
}

// ---------------------------------------------------------------------------------------------
// Lesson screen

QString CardDetailScreenModel::lessonTitle() const
{
    return _card ? stripHtml(tolva::lessonTitle(_card->card)) : QString();
}

bool CardDetailScreenModel::lessonLoading() const
{
    // Error counts as loading here as well, since only Data ends it.
    return lessonShown() != TolvaAsyncViewState::Data;
}

int CardDetailScreenModel::lessonShown() const
{
    // A page without embedded tags needs only the counts. The page is shown as an error only if a
    // missing piece last failed: if the counts are in and the lists for tag "a" failed, the result
    // is Error.
    const bool stats = _stats.has_value();
    const bool embedded = _embeddedTags.isEmpty() || _embedded.has_value();
    if (stats && embedded)
        return TolvaAsyncViewState::Data;
    if ((!stats && _statsShown == TolvaAsyncViewState::Error) || (!embedded && _embeddedShown == TolvaAsyncViewState::Error))
        return TolvaAsyncViewState::Error;
    return TolvaAsyncViewState::Spinner;
}

void CardDetailScreenModel::retryLesson()
{
    // Only the missing pieces are reloaded. The list key joins the tags with commas, exactly as
    // listenToEmbeddedCards does.
    if (!_watchingLesson || !hasContainer())
        return;
    if (!_stats)
        invalidate(lessonStatsProvider);
    if (!_embeddedTags.isEmpty() && !_embedded)
        invalidate(embeddedCardsProvider(_embeddedTags.join(QLatin1Char(','))));
}

void CardDetailScreenModel::watchLesson()
{
    // Only the first call does the setup; later calls return at once.
    if (std::exchange(_watchingLesson, true))
        return;
    // The page is parsed here once; the builds that follow reuse its tree.
    _lesson->loadHtml(_card->card.original.value_or(QString()));
    _embeddedTags = _lesson->embeddedCardTags();
    // A long page is parsed whole on a worker after its beginning is shown: its later card lists
    // are known then.
    connect(_lesson, &LessonContentModel::embeddedCardTagsChanged, this, [this] {
        _embeddedTags = _lesson->embeddedCardTags();
        // The new tag set makes a new provider key, so the old result and state are dropped before
        // listening again.
        _embedded.reset();
        _embeddedShown = 0;
        listenToEmbeddedCards();
        updateLesson();
    });
    _statsSub = listen(
        lessonStatsProvider,
        [this](const AsyncValue<std::pair<int, int>> &v) {
            _statsShown = int(asyncViewShown(v));
            if (const auto *stats = v.valueOrNull())
                _stats = *stats;
            updateLesson();
        },
        true);
    listenToEmbeddedCards();
    updateLesson();
}

void CardDetailScreenModel::listenToEmbeddedCards()
{
    // The previous subscription is dropped first; a page without tags ends up with none.
    _embeddedSub = {};
    if (!_embeddedTags.isEmpty()) {
        _embeddedSub = listen(
            embeddedCardsProvider(_embeddedTags.join(QLatin1Char(','))),
            [this](const AsyncValue<TaggedCards> &v) {
                _embeddedShown = int(asyncViewShown(v));
                if (const auto *lists = v.valueOrNull()) {
                    _embedded = *lists;
                    // Lists already created for a tag are filled at once; lists created later are
                    // filled from _embedded in embeddedList.
                    for (const auto &[tag, cards] : *lists) {
                        if (auto it = _embeddedLists.find(tag); it != _embeddedLists.end())
                            it->second->showCards(cards);
                    }
                }
                updateLesson();
            },
            true);
    }
}

void CardDetailScreenModel::updateLesson()
{
    const auto texts = modelTexts(*this);
    // The lesson is written in the course's translation language.
    LessonContext context = currentLessonContext(*this, read(translationLanguageProvider));
    // The count entries are removed from the course context and added back from this page's loaded
    // counts. Until the counts load, the page has no value for those two classes.
    std::erase_if(context.replacements, [](const auto &entry) {
        return entry.first == QLatin1String("nbCardKnown") || entry.first == QLatin1String("nbCardMature");
    });
    if (_stats) {
        context.replacements.emplace_back(QStringLiteral("nbCardKnown"), QString::number(_stats->first));
        context.replacements.emplace_back(QStringLiteral("nbCardMature"), QString::number(_stats->second));
    }
    // The page's buttons act while the page shows: through the model's reads.
    const QPointer<CardDetailScreenModel> self(this);
    const qint64 id = _cardId;
    LessonActions actions = {
        {QStringLiteral("formCertificate"), LessonAction{texts->message(QStringLiteral("learningCertificate")), [self] {
             if (const RouterPtr router = self ? self->read(routerProvider) : nullptr)
                 router->pushPage(QStringLiteral("/settings/certificate"));
         }}},
        {QStringLiteral("contactFormButton"), LessonAction{texts->message(QStringLiteral("contactButton")), [self] {
             if (self && self->containerHandle())
                 startDetached(openCrispSupport(self.data(), self->containerHandle()));
         }}},
        {QStringLiteral("urlStoreReview"), LessonAction{texts->message(QStringLiteral("rateApp")), [self, id] {
             if (!self)
                 return;
             if (const AnalyticsPtr analytics = self->read(analyticsProvider))
                 analytics->logReviewStoreLinkTapped(QStringLiteral("content_page"), int(id));
             startDetached(openExternalUrl(rateAppUrl(self->read(appConfigProvider))));
         }}},
        {QStringLiteral("btnShareByEmail"), LessonAction{texts->message(QStringLiteral("shareEmailTitle")), [self] {
             if (!self)
                 return;
             const auto t = modelTexts(*self);
             startDetached(shareQuendrel(t->message(QStringLiteral("titleShare")), t->message(QStringLiteral("shareEmailTitle"))));
         }}},
    };
    // The leaderboard button gets an action only where a game centre is available.
    if (read(gameCenterAvailableProvider))
        actions.emplace_back(QStringLiteral("showLeaderBoardBtn"), LessonAction{texts->message(QStringLiteral("leaderboard")), [self] {
                                 if (self && self->containerHandle())
                                     startDetached(openGameCenter(self->containerHandle().data()));
                             }});
    // The learn buttons are bound only for pages that embed card lists.
    if (!_embeddedTags.isEmpty()) {
        const auto learn = [self] {
            // At tap time, pressing the button does nothing until the lists have loaded.
            if (!self || !self->_embedded)
                return;
            auto *sessionCards = self->readNotifier(sessionCardsProvider);
            const RouterPtr router = self->read(routerProvider);
            if (!sessionCards || !router)
                return;
            // The session cards are set before the route is pushed, so the learning screen starts
            // with this page's cards.
            sessionCards->set(lessonSessionCards(*self->_embedded));
            router->pushPage(QStringLiteral("/learn?mode=learnNewCards&stack=1"));
        };
        const QString label = texts->message(QStringLiteral("quizzLessonBtn"));
        actions.emplace_back(QStringLiteral("learnCardsOfPage"), LessonAction{label, learn});
        // Both button classes share the same label and action.
        actions.emplace_back(QStringLiteral("allGenCards"), LessonAction{label, learn});
    }
    _lesson->loadHtml(_card ? _card->card.original.value_or(QString()) : QString());
    // The page is given a new context and new actions on every input change, so the counts, the
    // lists and the buttons follow the latest values.
    _lesson->setPage(std::move(context), std::move(actions));
    emit changed();
}

ExploreCardListModel *CardDetailScreenModel::embeddedList(const QString &tag)
{
    // Without a container no list can be built, and the view gets null.
    if (!hasContainer())
        return nullptr;
    auto it = _embeddedLists.find(tag);
    if (it == _embeddedLists.end()) {
        auto *list = new ExploreCardListModel(this, containerHandle());
        // Lists do not sync on their own; they set _lessonChanged, and the destructor syncs once
        // for the whole page.
        list->setSyncOnDispose(false);
        connect(list, &ExploreCardListModel::changedStatesChanged, this, [this] { _lessonChanged = true; });
        it = _embeddedLists.emplace(tag, list).first;
        // A list created after the page's lists have loaded is filled at once with its tag's
        // cards.
        if (_embedded) {
            for (const auto &[t, cards] : *_embedded) {
                if (t == tag)
                    list->showCards(cards);
            }
        }
    }
    return it->second;
}

} // namespace tolva
