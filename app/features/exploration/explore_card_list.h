#pragma once

// The card tiles of the browsing screens (category, search, cards embedded in a lesson page):
// the rows a tile shows (`ExploreCardsModel`, updated row by row) and the tile's actions
// (`ExploreCardListModel`: open, play, cycle the learning state, select-all). A screen that
// changed a state asks for one background synchronisation when it goes away.

#include "core/state/provider_scope.h"
#include "features/exploration/category_rows.h"
#include "features/exploration/explore_card.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace tolva {

// What a tile shows for a card.
struct ExploreTileRow {
    qint64 cardId = 0;
    QString original;   // plain text
    QString secondLine; // state text, else the plain translation
    bool toLearn = false;
    bool excluded = false;
    bool learnt = false;
    bool locked = false;
    bool isPage = false;
    QString pageTitle;         // plain lesson title, for lesson pages
    QStringList recapLines;    // card markup, for generated recaps (empty otherwise)
    bool operator==(const ExploreTileRow &) const = default;
};

// The state texts are message keys resolved by the caller.
struct ExploreTileTexts {
    QString toLearn;
    QString excluded;
    QString learnt;
};
ExploreTileRow exploreTileRow(const ExploreCard &card, const ExploreTileTexts &texts);

class ExploreCardsModel : public RowListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role {
        CardIdRole = Qt::UserRole + 1,
        OriginalRole,
        SecondLineRole,
        ToLearnRole,
        ExcludedRole,
        LearntRole,
        LockedRole,
        IsPageRole,
        PageTitleRole,
        RecapLinesRole,
        AnchorRole, // the first card that is not a lesson page (the tutorial's anchor)
    };
    using RowListModel::RowListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<ExploreTileRow> &rows() const { return _rows; }
    // Same cards in the same order: changed rows are updated in place; otherwise a reset.
    void setRows(std::vector<ExploreTileRow> rows);

signals:
    void countChanged();

private:
    std::vector<ExploreTileRow> _rows;
};

// The ids select-all acts on: cards that are not lesson pages and whose state is absent or
// negative (excluded cards included, learnt cards left out), in list order.
std::vector<qint64> selectAllCandidates(const std::vector<ExploreCard> &cards);
// Whether the candidates are all to learn (and there is at least one).
bool allCandidatesSelected(const std::vector<ExploreCard> &cards);

// One tile's state cycle: finds the card (nothing when it is gone), cycles its state and
// invalidates the lists that show states. Answers whether a state was written.
QCoro::Task<bool> cycleExploreCardState(QPointer<ProviderContainer> container, qint64 cardId);
// After a change of states: the lists, the search results, the lesson cards and the counts.
void invalidateCardStateLists(ProviderContainer &container, bool embedded);

class ExploreCardListModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its screen")
    Q_PROPERTY(QAbstractItemModel *cards READ cards CONSTANT)
    // The rows of `cards`, which QML's type files cannot see on a bare item model.
    Q_PROPERTY(int cardCount READ cardCount NOTIFY cardCountChanged)
    Q_PROPERTY(bool changedStates READ changedStates NOTIFY changedStatesChanged)
public:
    explicit ExploreCardListModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    // After a change: one background synchronisation.
    ~ExploreCardListModel() override;

    ExploreCardsModel *cards() const { return _cards; }
    int cardCount() const { return _cards->rowCount(); }
    bool changedStates() const { return _changed; }
    // A list inside another screen (a lesson's embedded cards) leaves the synchronisation to
    // that screen, which follows changedStatesChanged.
    void setSyncOnDispose(bool sync) { _syncOnDispose = sync; }

    // A locked card answers with the locked notice; otherwise its page opens.
    Q_INVOKABLE void openCard(int row);
    Q_INVOKABLE void playCard(int row);
    Q_INVOKABLE void cycleState(int row);

    // The cards shown, for the actions (the rows are what QML sees).
    const std::vector<ExploreCard> &shownCards() const { return _shown; }
    // Awaitable form of cycleState, for tests.
    QCoro::Task<bool> cycle(int row);
    // Replaces the rows (the owning screen's list, or one embedded list of a lesson).
    void showCards(std::vector<ExploreCard> cards);

signals:
    void lockedNoticeRequested(const QString &text);
    void changedStatesChanged();
    void cardCountChanged();

protected:
    // The card of a tapped row, or none (with the locked notice for a locked bonus card).
    const ExploreCard *unlockedCard(int row);
    void markChanged();
    QString text(const QString &key) const;

private:
    ExploreCardsModel *_cards = new ExploreCardsModel(this);
    std::vector<ExploreCard> _shown;
    bool _changed = false;
    bool _syncOnDispose = true;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

} // namespace tolva
