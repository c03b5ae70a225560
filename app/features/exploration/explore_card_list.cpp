/*
 * Turns ExploreCards into the tile rows QML reads, serves them through ExploreCardsModel's roles,
 * and runs a tile's actions. ExploreCardListModel keeps the shown cards beside the rows in the
 * same order, so a row index from QML picks the card for opening, playing and state cycling, and
 * each of the three first refuses an out-of-range row. Cycling goes through cycleExploreCardState,
 * which writes through the learning repository and invalidates the lists showing states. A
 * successful write marks the list changed, and the destructor then starts one background
 * synchronisation unless the list leaves that to another screen.
 */
#include "features/exploration/explore_card_list.h"

#include "core/async.h"
#include "core/utils/html_text.h"
#include "design_system/tolva_haptics.h"
#include "features/audio/audio_controller.h"
#include "features/audio/audio_providers.h"
#include "features/exploration/exploration_providers.h"
#include "features/learning/learning_counters.h"
#include "features/learning/learning_repository.h"
#include "features/sync/sync_controller.h"
#include "l10n/app_localizations_provider.h"
#include "core/routing/router.h"

namespace tolva {

ExploreTileRow exploreTileRow(const ExploreCard &card, const ExploreTileTexts &texts)
{
    ExploreTileRow row;
    row.cardId = card.card.id;
    row.original = stripHtml(card.card.original.value_or(QString()));
    // An optional compared with a value is false when the state is absent, so a card with no state
    // is neither to learn, excluded nor learnt; learnt is any present state of zero or more.
    row.toLearn = card.tState == tstate::toLearn;
    row.excluded = card.tState == tstate::noLearn;
    row.learnt = card.tState && *card.tState >= 0;
    row.locked = isBonusLockedCard(card);
    row.isPage = isPageCard(card.card);
    // The second line takes the first matching state text in the order to learn, excluded, learnt.
    if (row.toLearn)
        row.secondLine = texts.toLearn;
    else if (row.excluded)
        row.secondLine = texts.excluded;
    else if (row.learnt)
        row.secondLine = texts.learnt;
    else
        row.secondLine = stripHtml(card.card.translation.value_or(QString()));
    if (row.isPage)
        row.pageTitle = stripHtml(lessonTitle(card.card));
    // A generated recap keeps raw markup lines: the second line when non-empty, the original
    // always (empty when absent), then the trimmed txtTranslation and txtOriginal when non-empty.
    // Example: empty second line, original "A", txtOriginal " B " gives ["A", "B"].
    if (card.card.typeCard == QLatin1String("GENERATED_RECAP")) {
        if (!row.secondLine.isEmpty())
            row.recapLines << row.secondLine;
        row.recapLines << card.card.original.value_or(QString());
        for (const auto &extra : {card.card.txtTranslation, card.card.txtOriginal}) {
            if (const QString t = extra.value_or(QString()).trimmed(); !t.isEmpty())
                row.recapLines << t;
        }
    }
    return row;
}

int ExploreCardsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant ExploreCardsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ExploreTileRow &r = _rows[std::size_t(index.row())];
    switch (role) {
    case CardIdRole: return r.cardId;
    case OriginalRole: return r.original;
    case SecondLineRole: return r.secondLine;
    case ToLearnRole: return r.toLearn;
    case ExcludedRole: return r.excluded;
    case LearntRole: return r.learnt;
    case LockedRole: return r.locked;
    case IsPageRole: return r.isPage;
    case PageTitleRole: return r.pageTitle;
    case RecapLinesRole: return r.recapLines;
    // The anchor is worked out on each query by scanning from the top for the first row that is
    // not a lesson page, so it costs a pass over the rows per call; with no such row every tile
    // answers false. Example: rows page, card, card give true only for row 1.
    case AnchorRole: {
        for (std::size_t i = 0; i < _rows.size(); ++i) {
            if (!_rows[i].isPage)
                return int(i) == index.row();
        }
        return false;
    }
    default: return {};
    }
}

QHash<int, QByteArray> ExploreCardsModel::roleNames() const
{
    return {{CardIdRole, "cardId"},     {OriginalRole, "original"},   {SecondLineRole, "secondLine"},
            {ToLearnRole, "toLearn"},   {ExcludedRole, "excluded"},   {LearntRole, "learnt"},
            {LockedRole, "locked"},     {IsPageRole, "isPage"},       {PageTitleRole, "pageTitle"},
            {RecapLinesRole, "recapLines"}, {AnchorRole, "anchor"}};
}

void ExploreCardsModel::setRows(std::vector<ExploreTileRow> rows)
{
    // The lambda gives replaceRowsById the card id as a row's identity; countChanged follows only
    // when it answers true.
    if (replaceRowsById(_rows, std::move(rows), [](const auto &row) { return row.cardId; }))
        emit countChanged();
}

std::vector<qint64> selectAllCandidates(const std::vector<ExploreCard> &cards)
{
    std::vector<qint64> ids;
    for (const ExploreCard &card : cards) {
        // Candidates leave out lesson pages and cards whose state is zero or more; an absent or
        // negative state makes a card a candidate.
        if (!isPageCard(card.card) && (!card.tState || *card.tState < 0))
            ids.push_back(card.card.id);
    }
    return ids;
}

bool allCandidatesSelected(const std::vector<ExploreCard> &cards)
{
    bool any = false;
    for (const ExploreCard &card : cards) {
        if (isPageCard(card.card) || (card.tState && *card.tState >= 0))
            continue;
        any = true;
        // An absent state compares unequal to toLearn, so one candidate with no state makes the
        // answer false; a list with no candidate at all also answers false.
        if (card.tState != tstate::toLearn)
            return false;
    }
    return any;
}

void invalidateCardStateLists(ProviderContainer &container, bool embedded)
{
    // The category and search lists are invalidated for every key, the embedded lesson cards only
    // when asked, and the learning counts always.
    categoryCardsProvider.invalidateAll(container);
    searchResultsProvider.invalidateAll(container);
    if (embedded)
        embeddedCardsProvider.invalidateAll(container);
    container.invalidate(learningCountsProvider);
}

QCoro::Task<bool> cycleExploreCardState(QPointer<ProviderContainer> container, qint64 cardId)
{
    // The container is a QPointer because it can be destroyed while the coroutine waits; it is
    // tested again after each co_await before it is used.
    if (!container)
        co_return false;
    const LearningRepositoryPtr repo = container->read(learningRepositoryProvider);
    const std::optional<LearningCard> card = co_await repo->findCard(cardId);
    if (!card || !container)
        co_return false;
    // Once the state is written the answer is true, even when the container is gone by then and
    // nothing is invalidated.
    co_await repo->cycleCardState(*card);
    if (container)
        invalidateCardStateLists(*container, true);
    co_return true;
}

// ---------------------------------------------------------------------------------------------

ExploreCardListModel::ExploreCardListModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // Relaying countChanged lets QML bind cardCount, which reads the inner model's rowCount.
    connect(_cards, &ExploreCardsModel::countChanged, this, &ExploreCardListModel::cardCountChanged);
}

ExploreCardListModel::~ExploreCardListModel()
{
    // Nothing is synchronised when no state was written, when an owning screen handles it, or when
    // there is no container to read the sync controller from; the task is started detached because
    // the model is going away and cannot await it.
    if (!_changed || !_syncOnDispose || !hasContainer())
        return;
    if (auto *controller = readNotifier(syncControllerProvider))
        startDetached(controller->syncInBackground());
}

QString ExploreCardListModel::text(const QString &key) const
{
    return modelTexts(*this)->message(key);
}

void ExploreCardListModel::showCards(std::vector<ExploreCard> cards)
{
    // _shown and the rows keep the same order, so a row index from QML addresses both.
    _shown = std::move(cards);
    // The state texts are resolved once per call and shared by every row.
    const ExploreTileTexts texts{text(QStringLiteral("cardStatusToLearn")), text(QStringLiteral("exploreCardDontWantToLearn")),
                                 text(QStringLiteral("learnedCard"))};
    std::vector<ExploreTileRow> rows;
    rows.reserve(_shown.size());
    for (const ExploreCard &card : _shown)
        rows.push_back(exploreTileRow(card, texts));
    _cards->setRows(std::move(rows));
}

void ExploreCardListModel::markChanged()
{
    // std::exchange sets _changed and returns the old value, so changedStatesChanged fires only on
    // the first change.
    if (std::exchange(_changed, true))
        return;
    emit changedStatesChanged();
}

const ExploreCard *ExploreCardListModel::unlockedCard(int row)
{
    if (row < 0 || row >= int(_shown.size()))
        return nullptr;
    // The haptic selection fires for every in-range tap, locked cards included, before the lock is
    // checked.
    TolvaHaptics::instance().select();
    const ExploreCard &card = _shown[std::size_t(row)];
    if (isBonusLockedCard(card)) {
        emit lockedNoticeRequested(text(QStringLiteral("lockedBonusMSG")));
        return nullptr;
    }
    return &card;
}

void ExploreCardListModel::openCard(int row)
{
    const ExploreCard *card = unlockedCard(row);
    // The router is read only when a card passed the lock check; with no card or no router nothing
    // opens.
    const RouterPtr router = card ? read(routerProvider) : nullptr;
    if (router)
        router->pushPage(QStringLiteral("/explore/card/") + QString::number(card->card.id));
}

void ExploreCardListModel::playCard(int row)
{
    const ExploreCard *card = unlockedCard(row);
    // The audio controller is read only for an unlocked card, and playback is started detached.
    if (const AudioControllerPtr audio = card ? read(audioControllerProvider) : nullptr)
        startDetached(audio->playCard(card->card));
}

void ExploreCardListModel::cycleState(int row)
{
    // Started detached: the answer of the cycle is dropped.
    startDetached(cycle(row));
}

QCoro::Task<bool> ExploreCardListModel::cycle(int row)
{
    if (row < 0 || row >= int(_shown.size()) || !hasContainer())
        co_return false;
    TolvaHaptics::instance().select();
    // The id is copied before the wait, since _shown can be replaced while the write runs.
    const qint64 id = _shown[std::size_t(row)].card.id;
    // The weak copy of _alive expires if the model is destroyed during the wait, so markChanged is
    // not called on a destroyed model.
    const std::weak_ptr<int> alive = _alive;
    const bool written = co_await cycleExploreCardState(QPointer<ProviderContainer>(containerHandle()), id);
    if (written && !alive.expired())
        markChanged();
    co_return written;
}

} // namespace tolva
