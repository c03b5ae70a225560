// The exploration queries on a generated course of 100,000 cards in 300 categories, each next
// to the same statement run directly through the SQLite C API (prepared, stepped, every column
// read), so the cost of our statement runner and row decoding shows as the difference.

#include "features/cards/review_clock.h"
#include "features/course_database/app_database.h"
#include "core/database/search_fold.h"
#include "generated_course.h"
#include "features/exploration/exploration_providers.h"
#include "features/exploration/exploration_repository.h"
#include "features/learning/learning_repository.h"

#include <QCoroTask>
#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

using namespace tolva;

namespace {

// The course's card count; generated ids run from 1 to kCards, so the three ids rewritten for the
// rare word (up to 94242) all exist.
constexpr int kCards = 100000;
// Learning states sit on card ids i * 3 + 1 for i from 0 to kStates - 1, so the last one is card
// 89998, inside the course.
constexpr int kStates = 30000;

using bench::wait;

// One course shared by every benchmark here, reached two ways: through our database layer (db) and
// through a raw read-only SQLite handle on the same file. `now` is the build time in seconds,
// handed to the generator.
struct Course {
    QTemporaryDir dir;
    AppDatabasePtr db;
    sqlite3 *raw = nullptr;
    double now = 0;

    // The whole course goes in one batch, and the raw handle opens only after it is written, so
    // the direct runs read the finished file.
    Course()
    {
        const QString file = dir.filePath(QStringLiteral("exploration.db"));
        db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(file));
        now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        Batch batch;
        // Ten top categories of thirty children each, the level folder and its levels.
        batch.customStatement(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9) "
            "INSERT INTO category (id, name, type, father_cat_id, priority) SELECT printf('root_%d', i), printf('Root %d', i), "
            "CASE WHEN i = 9 THEN 'PACK_X' ELSE NULL END, NULL, i FROM n"));
        // Each of the 300 categories hangs under root_(i / 30): cat_95 under root_3, which thus
        // holds cat_90 to cat_119. The generated cards use the same cat_<n> ids (i % 300).
        batch.customStatement(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
            "INSERT INTO category (id, name, father_cat_id, priority) SELECT printf('cat_%d', i), printf('Category %d', i), "
            "printf('root_%d', i / 30), i FROM n"));
        // A folder with no parent, beside the roots, holding the six levels added next.
        batch.customStatement(QStringLiteral(
            "INSERT INTO category (id, name, father_cat_id, priority) VALUES ('userCat_140020', 'Levels', NULL, 20)"));
        batch.customStatement(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 5) "
            "INSERT INTO category (id, name, father_cat_id, priority) SELECT printf('level_%d', i), printf('Level %d', i), "
            "'userCat_140020', i FROM n"));
        // Cards and states are written after the categories, in the same batch.
        bench::addGeneratedCards(batch, kCards, kStates, now);
        // A rare word in three cards.
        batch.customStatement(QStringLiteral("UPDATE card SET original = 'le xylophone' WHERE id IN (4242, 54242, 94242)"));
        // The batch must be written before the raw open below, or the direct runs would see an
        // empty or partial course.
        wait(db->batch(std::move(batch)));

        sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        // The direct search statement calls tolva_fold, so the raw handle needs the functions too.
        registerTolvaSqliteFunctions(raw);
    }

    static Course &instance()
    {
        // A function-local static: built on the first benchmark that asks, once, and shared by all
        // later ones.
        static Course course;
        return course;
    }
};

// The statement through the C API alone: prepare, bind, step, read every column.
void runDirect(benchmark::State &state, const QString &sql, const SqlArgs &args)
{
    sqlite3 *raw = Course::instance().raw;
    const QByteArray text = sql.toUtf8();
    for (auto _ : state) {
        sqlite3_stmt *stmt = nullptr;
        // A statement that fails to prepare skips the benchmark with SQLite's own message.
        if (sqlite3_prepare_v2(raw, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(raw));
            return;
        }
        // SQLite numbers parameters from 1, so args[0] binds to 1.
        for (size_t i = 0; i < args.size(); ++i) {
            const SqlValue &v = args[i];
            const int at = int(i + 1);
            if (v.isInteger())
                sqlite3_bind_int64(stmt, at, v.integer());
            else if (v.isReal())
                sqlite3_bind_double(stmt, at, v.real());
            else if (v.isText()) {
                const QByteArray bytes = v.text().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the text, since `bytes` dies at the end of
                // this branch.
                sqlite3_bind_text(stmt, at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            } else
                sqlite3_bind_null(stmt, at);
        }
        int rows = 0;
        // Every column is read as text, so SQLite does a conversion for each value, as row
        // decoding does on our side.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            for (int c = 0, n = sqlite3_column_count(stmt); c < n; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        }
        // Prepare and finalize fall inside every repetition, so the direct figure includes
        // compiling the statement.
        sqlite3_finalize(stmt);
        // Overwritten each repetition; the counter shows the last repetition's row count.
        state.counters["rows"] = rows;
    }
}

// `query` returns a task; wait runs it to its end on this thread, and the result needs a size()
// for the rows counter.
template <class F>
void runOurs(benchmark::State &state, F query)
{
    for (auto _ : state) {
        auto result = wait(query());
        benchmark::DoNotOptimize(result);
        state.counters["rows"] = double(result.size());
    }
}

// Indexed by DenseRange(0, 2). "phrase" is in every card's original text except the three
// rewritten to "le xylophone". "xylophone" is in those three only. "a" is a single letter.
const char *const kQueries[] = {"phrase", "xylophone", "a"};

void BM_Search(benchmark::State &state)
{
    ExplorationRepository repo(Course::instance().db);
    const QString query = QString::fromUtf8(kQueries[state.range(0)]);
    state.SetLabel(kQueries[state.range(0)]);
    // The folded copy of the new course is made by its first search, outside the measure.
    wait(repo.searchCards(QStringLiteral("warm")));
    // The lambda captures `query` by reference, so every repetition searches the same text.
    runOurs(state, [&] { return repo.searchCards(query); });
}
BENCHMARK(BM_Search)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The search as one statement that folds every card's texts as it reads them (the search
// before the folded copy and its index), run directly: what the index saves.
void BM_SearchDirect(benchmark::State &state)
{
    const QString query = QString::fromUtf8(kQueries[state.range(0)]);
    state.SetLabel(kQueries[state.range(0)]);
    // The three patterns bind as ?1, ?2 and ?3. ?1 is used twice, once against each folded text.
    const SearchPatterns p = SearchPatterns::of(query);
    runDirect(state,
              QStringLiteral("SELECT * FROM card LEFT OUTER JOIN card_stat ON card.id = card_stat.card_id WHERE "
                             "(tolva_fold(card.original) like ?1 OR UPPER(card.original) like ?2 OR tolva_fold(card.translation) "
                             "like ?1 OR UPPER(card.translation) like ?2) ORDER BY CASE WHEN tolva_fold(card.original) = ?3 OR "
                             "tolva_fold(card.translation) = ?3 THEN 0 ELSE 1 END, card.level ASC LIMIT 100"),
              {p.inFolded, p.encoded, p.folded});
}
// DenseRange(0, 2) registers one run per entry of kQueries.
BENCHMARK(BM_SearchDirect)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The tree: the top categories, then one of them opened.
const QString kListed = QStringLiteral(
    "(cat.type IS NULL OR (cat.type NOT LIKE '%HIDDEN%' AND cat.type NOT LIKE 'PACK%' AND cat.type <> 'PROMO_PACK')) "
    "AND cat.id <> '789937' ORDER BY cat.priority ASC, cat.id ASC");

void BM_CategoryTree(benchmark::State &state)
{
    ExplorationRepository repo(Course::instance().db);
    // Argument 0 lists the top categories, argument 1 the children of root_3 (thirty categories).
    if (state.range(0) == 0)
        runOurs(state, [&] { return repo.rootCategories(); });
    else
        runOurs(state, [&] { return repo.subCategories(QStringLiteral("root_3")); });
}
BENCHMARK(BM_CategoryTree)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CategoryTreeDirect(benchmark::State &state)
{
    // Among the rows written here, root_9 has type 'PACK_X' and drops out on NOT LIKE 'PACK%'.
    if (state.range(0) == 0)
        runDirect(state, QStringLiteral("SELECT * FROM unified_category_view cat WHERE cat.father_cat_id is null AND ") + kListed, {});
    else
        runDirect(state, QStringLiteral("SELECT * FROM unified_category_view cat WHERE cat.father_cat_id = ? AND ") + kListed,
                  {QStringLiteral("root_3")});
}
BENCHMARK(BM_CategoryTreeDirect)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CategoryCards(benchmark::State &state)
{
    ExplorationRepository repo(Course::instance().db);
    runOurs(state, [&] { return repo.cardsOfCategory(QStringLiteral("cat_17")); });
}
BENCHMARK(BM_CategoryCards)->Unit(benchmark::kMillisecond)->UseRealTime();

// The spec is built by hand to match the repository's list, and CardQuery::statement turns it into
// SQL. The direct run then executes the same text without our statement runner. No generated tag
// contains hidden_page, so cat_17 yields all its 334 cards (17, 317, ... 99917).
void BM_CategoryCardsDirect(benchmark::State &state)
{
    CardQuerySpec spec;
    spec.where = QStringLiteral("card.category = ? AND (card.tags IS NULL OR card.tags NOT LIKE '%hidden_page%')");
    // Cards with no level sort as level 0.
    spec.orderBy = QStringLiteral("case when card.level IS NULL THEN 0 else card.level end ASC, card.id ASC");
    spec.args = {QStringLiteral("cat_17")};
    const SqlStatement s = CardQuery::statement(spec);
    runDirect(state, s.sql, s.args);
}
BENCHMARK(BM_CategoryCardsDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

// The order here must match lists[] in BM_UsefulListDirect: both are indexed by the same range 0
// to 4.
const QString kUsefulIds[] = {category_ids::noLearn, category_ids::toLearn, category_ids::learning, category_ids::toReview,
                              category_ids::favourite};

void BM_UsefulList(benchmark::State &state)
{
    auto repo = std::make_shared<LearningRepository>(Course::instance().db, false);
    const QString id = kUsefulIds[state.range(0)];
    state.SetLabel(id.toStdString());
    runOurs(state, [&] { return usefulListCards(repo, id); });
}
BENCHMARK(BM_UsefulList)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UsefulListDirect(benchmark::State &state)
{
    struct List {
        const char *where;
        const char *order;
    };
    const List lists[] = {
        {"card_stat.tState = -50", "card_stat.firstViewTime ASC"},
        {"card_stat.tState = -11", "card_stat.firstViewTime DESC, card.level ASC"},
        {"card_stat.tState >= 0", "card_stat.due ASC"},
        {"card_stat.tState >= 0 AND card_stat.due < ?", "card.level ASC"},
        {"card_stat.favourite >= 1", "card.level ASC"},
    };
    // state.range(0) picks the list, and its label comes from the id at the same index in
    // kUsefulIds.
    const List &list = lists[state.range(0)];
    state.SetLabel(kUsefulIds[state.range(0)].toStdString());
    CardQuerySpec spec;
    spec.presence = StatPresence::present;
    spec.filters = {CardFilter::excludePages};
    spec.where = QString::fromLatin1(list.where);
    spec.orderBy = QString::fromLatin1(list.order);
    // Each list returns at most 4000 cards.
    spec.limit = 4000;
    // Only the due list, index 3, has a placeholder (card_stat.due < ?), and the review threshold
    // is bound there.
    if (state.range(0) == 3)
        spec.args = {ReviewClock::thresholdSeconds()};
    const SqlStatement s = CardQuery::statement(spec);
    runDirect(state, s.sql, s.args);
}
BENCHMARK(BM_UsefulListDirect)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CategoryProgress(benchmark::State &state)
{
    ExplorationRepository repo(Course::instance().db);
    runOurs(state, [&] { return repo.childCategoriesProgress(QStringLiteral("root_3")); });
}
BENCHMARK(BM_CategoryProgress)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CategoryProgressDirect(benchmark::State &state)
{
    // The LEFT OUTER JOIN keeps cards with no state. They count in total, while their NULL tState
    // fails the >= 0 test and adds 0 to learned.
    runDirect(state,
              QStringLiteral("SELECT card.category AS cat, COUNT(*) AS total, SUM(CASE WHEN card_stat.\"tState\" >= 0 THEN 1 ELSE 0 END) "
                             "AS learned FROM card LEFT OUTER JOIN card_stat ON card.id = card_stat.card_id WHERE card.category IN "
                             "(SELECT id FROM category WHERE father_cat_id = ?) GROUP BY card.category"),
              {QStringLiteral("root_3")});
}
BENCHMARK(BM_CategoryProgressDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
