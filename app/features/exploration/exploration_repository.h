#pragma once

// The read side of course content for browsing outside the learning sessions: the category
// tree, the cards of a category, a level or a set of tags, the per-category progress and the
// card search. It writes only the search's folded copy of the card texts (card_search.h);
// card-state changes go through the learning repository.
//
//   ExplorationRepository repo(db);
//   auto cards = co_await repo.cardsOfCategory("pack_12");   // the alias is resolved first
//   auto found = co_await repo.searchCards("ete");            // matches "été", exact first
//
// Special category ids: the five useful lists (see exploration_providers.h), "userCat_140020"
// the level folder whose children "level_<n>" are the level categories, "userCat_800" the
// learner's categories, "pack_<id>" an alias of <id>, and "789937", never listed.

#include "features/cards/card_row.h"
#include "features/course_database/app_database.h"
#include "features/exploration/explore_card.h"
#include "features/learning/card_query.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolva {

namespace category_ids {
inline const QString noLearn = QStringLiteral("noLearn_110");
inline const QString toLearn = QStringLiteral("toLearn_130");
inline const QString learning = QStringLiteral("learning_1646624");
inline const QString toReview = QStringLiteral("toReview_1646625");
inline const QString favourite = QStringLiteral("favourite_1661821");
inline const QString levelFolder = QStringLiteral("userCat_140020");
} // namespace category_ids

struct CategoryProgress {
    int learned = 0;
    int total = 0;
    bool operator==(const CategoryProgress &) const = default;
};
using CategoryProgressMap = std::map<QString, CategoryProgress>;

// The longest search query, in UTF-16 units, as the search field takes it: the LIKE patterns
// made from it stay well inside SQLite's pattern length limit (50,000 bytes; an encoded
// character takes up to 9).
inline constexpr qsizetype kSearchQueryMaxLength = 1000;
// The query cut to kSearchQueryMaxLength, never inside a surrogate pair.
QString capSearchQuery(const QString &query);

// The LIKE patterns of a search query.
struct SearchPatterns {
    QString folded;          // the query folded (searchFold)
    QString inFolded;        // "%" folded "%": matched against the folded texts
    QString encoded;         // the query upper-cased and URI-encoded, between "%": matched against the upper-cased texts
    QString encodedInFolded; // what the folded text holds when its text matches `encoded`
    bool encodedNeeded = true; // false when encodedInFolded is inFolded: the folded match then covers the encoded one

    static SearchPatterns of(const QString &query);
    // A run of three characters without a wildcard: the trigram index can find the pattern.
    static bool hasTrigram(const QString &pattern);
};

// Tag to its cards, in the order of the tags asked for.
using TaggedCards = std::vector<std::pair<QString, std::vector<ExploreCard>>>;

class ExplorationRepository {
public:
    // Throws StateError when no course database is open.
    explicit ExplorationRepository(AppDatabasePtr db);

    const AppDatabasePtr &database() const { return _db; }

    // n for an id "level_<n>" (the whole id), none otherwise.
    static std::optional<int> levelOf(const QString &id);

    // "pack_<id>": itself when such a category exists, else <id> when that one exists, else
    // itself. Any other id is returned as it is, without a statement.
    QCoro::Task<QString> resolveCategoryAlias(QString id);
    QCoro::Task<std::optional<CategoryRow>> categoryById(QString id);
    QCoro::Task<std::vector<CategoryRow>> rootCategories();
    QCoro::Task<std::vector<CategoryRow>> subCategories(QString id);
    // The level categories under the level folder that hold more than one countable card.
    QCoro::Task<std::vector<CategoryRow>> levelCategories();

    QCoro::Task<std::vector<ExploreCard>> cardsOfCategory(QString id);
    // The cards whose level, corrected for the learner's objective and level, is `level`.
    QCoro::Task<std::vector<ExploreCard>> cardsOfLevel(int level, int learnerLevel, std::optional<QString> objective);
    // One statement for all tags; a card carrying several of them is listed under each. Lesson
    // pages are left out (a lesson carries the tags it embeds).
    QCoro::Task<TaggedCards> cardsWithAnyTag(QStringList tags);
    // Up to 100 cards, exact folded matches first, then by level and id; locked bonus cards and
    // lesson pages are dropped after the limit. `query` is already trimmed and not empty; it is
    // cut to kSearchQueryMaxLength.
    QCoro::Task<std::vector<ExploreCard>> searchCards(QString query);
    // Per child category of `parentId` that has cards: its learnt and total card counts.
    QCoro::Task<CategoryProgressMap> childCategoriesProgress(QString parentId);


private:
    QCoro::Task<std::vector<CategoryRow>> categories(QString sql, SqlArgs args);
    QCoro::Task<std::vector<ExploreCard>> cards(CardQuerySpec spec);

    AppDatabasePtr _db;
    CardQuery _cardQuery;
};

using ExplorationRepositoryPtr = std::shared_ptr<ExplorationRepository>;

} // namespace tolva
