// The learning queries, the opening of a course file and the answer path on generated courses
// of 10,000, 100,000 and 1,000,000 cards. A learner has met 30 % of the cards: a tenth of
// those are to learn, a tenth excluded, the rest learnt with due times spread over the last
// day and the next 60 days (some 1.7 % of the learnt cards are due, on every level). The
// backlog benchmark makes 20 % of the learnt cards due (a learner back after months).
//
// Each list benchmark also runs on a copy of the course without the learning indexes and with
// SQLite's default cache and mapping (argument `indexed` 0), as files were before.

#include "features/course_database/app_database.h"
#include "generated_course.h"
#include "interleaved.h"
#include "features/sync/own_card_move.h"
#include "features/learning/learning_repository.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <map>
#include <memory>
#include <optional>

using namespace tolva;

namespace {

constexpr double kNow = 1700000000.0;

using bench::wait;

// One generated course file per size and backlog, built on first use and kept for the run.
struct Course {
    QTemporaryDir dir;
    QString path;
    int cards = 0;

    Course(int cardCount, bool backlog)
        : path(dir.filePath(QStringLiteral("learning.db")))
        , cards(cardCount)
    {
        auto db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(path));
        const int states = cardCount * 3 / 10;
        // Learnt cards: due from a day ago to 60 days ahead, or from 120 days ago for a backlog.
        const int pastDays = backlog ? 15 : 1;
        const int spanDays = backlog ? 75 : 61;
        Batch batch;
        // Cards shaped like content: texts, tags (some bonus), categories, levels spread over
        // the cards, a few lesson pages.
        batch.customStatement(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO card (id, original, translation, typeCard, sound, tags, category, level, \"row\") "
            "SELECT i, printf('la phrase numéro %d pour apprendre', i), printf('sentence number %d to learn', i), "
            "CASE WHEN i % 97 = 0 THEN 'PAGE' ELSE 'WORD' END, printf('snd_%d.mp3', i), "
            "CASE WHEN i % 7 = 0 THEN 'mem,verbs' ELSE 'travel' END, printf('cat_%d', i % 300), (i * 7 + i / 13) % 6, "
            "i % 40 FROM n")
                                  .arg(cardCount));
        // k * 2654435761 % m spreads the due times over the cards without a pattern by level.
        batch.customStatement(
            QStringLiteral(
                "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
                "INSERT INTO card_stat (card_id, firstViewTime, previousInterval, interval, previousDue, due, isDue, "
                "previousEFactor, eFactor, reponseNb, successiveRep, thinkingDuration, totalDuration, averageDuration, nbOK, "
                "nbKO, tState, favourite) "
                "SELECT k * 3 + 1, ?1 - 86400 * 200 + k, 2, 5, ?1 - 86400, "
                "CASE WHEN k % 10 IN (1, 3) THEN 0 ELSE ?1 - 86400 * %2 + (k * 2654435761) % (86400 * %3) END, "
                "0, 2.5, 2.5, 4, 2, 5, 20, 5, 3, 1, "
                "CASE WHEN k % 10 = 1 THEN -11 WHEN k % 10 = 3 THEN -50 ELSE k % 3 END, k % 50 = 0 FROM n")
                .arg(states - 1)
                .arg(pastDays)
                .arg(spanDays),
            {kNow});
        batch.customStatement(QStringLiteral("UPDATE card SET card_stat_id = id WHERE id IN (SELECT card_id FROM card_stat)"));
        wait(db->batch(std::move(batch)));
        wait(db->close());
    }

    static Course &instance(int cards, bool backlog = false)
    {
        static std::map<std::pair<int, bool>, std::unique_ptr<Course>> courses;
        auto &c = courses[{cards, backlog}];
        if (!c)
            c = std::make_unique<Course>(cards, backlog);
        return *c;
    }

    // An open database over the course, or over a copy of it as files were before the learning
    // indexes (and with SQLite's default cache and no mapping).
    AppDatabasePtr open(bool indexed)
    {
        if (indexed)
            return std::make_shared<AppDatabase>(DatabaseConnection::openFile(path));
        const QString old = dir.filePath(QStringLiteral("before.db"));
        if (!QFile::exists(old)) {
            QFile::copy(path, old);
            auto plain = std::make_shared<SqlDatabase>(DatabaseConnection::openFile(old));
            wait(plain->customStatement(QStringLiteral("DROP INDEX index_card_stat_learn")));
            wait(plain->customStatement(QStringLiteral("DROP INDEX index_card_stat_due")));
            wait(plain->close());
        }
        // This set-up comes first, so the repair does not run and the indexes stay absent.
        auto connection = DatabaseConnection::openFile(old);
        connection->installSetUp([](StatementExecutor &ex) {
            ex.execute(QStringLiteral("PRAGMA cache_size=-2000"));
            ex.select(QStringLiteral("PRAGMA mmap_size=0"));
        });
        return std::make_shared<AppDatabase>(connection);
    }
};

QCoro::Task<void> reviewBatches(benchmark::State &state, LearningRepository &repo, int limit)
{
    for (auto _ : state) {
        const auto cards = co_await repo.getCardsToReview(limit, kNow + 3600);
        benchmark::DoNotOptimize(cards.data());
        state.counters["cards"] = double(cards.size());
    }
}

QCoro::Task<void> learnBatches(benchmark::State &state, LearningRepository &repo, int limit)
{
    for (auto _ : state) {
        const auto cards = co_await repo.getCardsToLearn(limit);
        benchmark::DoNotOptimize(cards.data());
        state.counters["cards"] = double(cards.size());
    }
}

QCoro::Task<void> counts(benchmark::State &state, LearningRepository &repo)
{
    for (auto _ : state) {
        const int due = co_await repo.countCardsToReview(kNow + 3600);
        const int toLearn = co_await repo.countCardsToLearn();
        state.counters["due"] = due;
        state.counters["to_learn"] = toLearn;
    }
}

// Arguments: card count, indexed (1) or as before (0).
void BM_ReviewBatch(benchmark::State &state)
{
    Course &course = Course::instance(int(state.range(0)));
    auto db = course.open(state.range(1) != 0);
    LearningRepository repo(db, false);
    QCoro::waitFor(reviewBatches(state, repo, 50));
    wait(db->close());
}
BENCHMARK(BM_ReviewBatch)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 0}})
    ->ArgNames({"cards", "indexed"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The review batch of a session (50 due cards) as the repository reads it through the worker,
// against raw SQLite on this thread running the very statements it ran, the two in turn
// repetition by repetition. Raw SQLite reads with a 32 MiB page cache and the file mapped into
// memory: the fastest it reads, whatever the connection's own sizes are (budget 1.5).
void BM_ReviewBatchAgainstRaw(benchmark::State &state)
{
    Course &course = Course::instance(int(state.range(0)));
    auto db = course.open(true);
    LearningRepository repo(db, false);
    bench::RawReplay raw(course.path);
    bench::Interleaved againstRaw;
    for (auto _ : state) {
        std::optional<bench::StatementTrace> trace(std::in_place, db->connection());
        const auto start = bench::Interleaved::Clock::now();
        const DatabaseTraffic before = databaseTraffic();
        bench::runToEnd([](LearningRepository &r) -> QCoro::Task<void> {
            benchmark::DoNotOptimize((co_await r.getCardsToReview(50, kNow + 3600)).data());
        }(repo));
        const double us = bench::microsecondsSince(start);
        state.PauseTiming();
        againstRaw.measured(us, databaseTraffic() - before);
        const std::vector<std::string> statements = trace->take();
        trace.reset();
        againstRaw.baseline(raw.run(statements));
        state.ResumeTiming();
    }
    againstRaw.report(state, "raw", 1.5);
    wait(db->close());
}
BENCHMARK(BM_ReviewBatchAgainstRaw)->ArgName("cards")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReviewBatchBacklog(benchmark::State &state)
{
    Course &course = Course::instance(int(state.range(0)), true);
    auto db = course.open(state.range(1) != 0);
    LearningRepository repo(db, false);
    QCoro::waitFor(reviewBatches(state, repo, 50));
    wait(db->close());
}
BENCHMARK(BM_ReviewBatchBacklog)
    ->ArgsProduct({{1000000}, {1, 0}})
    ->ArgNames({"cards", "indexed"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CardsToLearn(benchmark::State &state)
{
    Course &course = Course::instance(int(state.range(0)));
    auto db = course.open(state.range(1) != 0);
    LearningRepository repo(db, false);
    QCoro::waitFor(learnBatches(state, repo, 20));
    wait(db->close());
}
BENCHMARK(BM_CardsToLearn)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 0}})
    ->ArgNames({"cards", "indexed"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LearningCounters(benchmark::State &state)
{
    Course &course = Course::instance(int(state.range(0)));
    auto db = course.open(state.range(1) != 0);
    LearningRepository repo(db, false);
    QCoro::waitFor(counts(state, repo));
    wait(db->close());
}
BENCHMARK(BM_LearningCounters)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 0}})
    ->ArgNames({"cards", "indexed"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Opening a course file: the check, the settings and the repair, up to the first result.
void BM_OpenCourse(benchmark::State &state)
{
    Course &course = Course::instance(int(state.range(0)));
    for (auto _ : state) {
        auto db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(course.path));
        wait(db->customSelect(QStringLiteral("SELECT 1")));
        state.PauseTiming();
        wait(db->close());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenCourse)->ArgName("cards")->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// For comparison: SQLite's quick check of the whole file, which the opening used to run.
void BM_QuickCheckWholeFile(benchmark::State &state)
{
    Course &course = Course::instance(int(state.range(0)));
    auto db = std::make_shared<SqlDatabase>(DatabaseConnection::openFile(course.path));
    for (auto _ : state)
        benchmark::DoNotOptimize(wait(db->customSelect(QStringLiteral("PRAGMA quick_check"))));
    wait(db->close());
}
BENCHMARK(BM_QuickCheckWholeFile)->ArgName("cards")->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Cards answered by the answer benchmark: every learnt card, however often a run answered it.
constexpr double kAnyLearntCard = kNow + 86400.0 * 100000;

// The raw side of BM_AnswerAndSave: the same reads and writes through SQLite's C API on this
// thread, in one savepoint per answer, with the connection's journal and sync settings.
class RawAnswer {
public:
    explicit RawAnswer(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA cache_size=-32768; PRAGMA mmap_size=1073741824",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(_db, "CREATE TABLE IF NOT EXISTS card_move (seq INTEGER PRIMARY KEY AUTOINCREMENT, from_id INTEGER NOT NULL, "
                          "to_id INTEGER NOT NULL)",
                     nullptr, nullptr, nullptr);
        _begin = prepare("SAVEPOINT raw");
        _release = prepare("RELEASE raw");
        _moves = prepare("SELECT seq, from_id, to_id FROM card_move WHERE seq > ? ORDER BY seq");
        _read = prepare("SELECT card_id, \"favourite\" FROM card_stat WHERE card_id = ?");
        _link = prepare("UPDATE card SET \"card_stat_id\" = ? WHERE id = ? AND \"card_stat_id\" IS NULL");
        _write = prepare(
            "UPDATE card_stat SET \"firstViewTime\" = ?, \"previousInterval\" = ?, \"interval\" = ?, \"previousDue\" = ?, "
            "\"due\" = ?, \"isDue\" = ?, \"previousEFactor\" = ?, \"eFactor\" = ?, \"reponseNb\" = ?, \"successiveRep\" = ?, "
            "\"thinkingDuration\" = ?, \"totalDuration\" = ?, \"averageDuration\" = ?, \"nbOK\" = ?, \"nbKO\" = ?, "
            "\"tState\" = ?, \"favourite\" = ? WHERE card_id = ?");
    }
    ~RawAnswer()
    {
        for (sqlite3_stmt *stmt : {_begin, _release, _moves, _read, _link, _write})
            sqlite3_finalize(stmt);
        sqlite3_close_v2(_db);
    }
    void answer(qint64 id)
    {
        step(_begin);
        sqlite3_bind_int64(_moves, 1, 0);
        step(_moves);
        sqlite3_bind_int64(_read, 1, id);
        int favourite = 0;
        while (sqlite3_step(_read) == SQLITE_ROW)
            favourite = sqlite3_column_int(_read, 1);
        sqlite3_reset(_read);
        sqlite3_bind_int64(_link, 1, id);
        sqlite3_bind_int64(_link, 2, id);
        step(_link);
        const double values[] = {kNow - 86400, 5, 12, kNow, _due += 1, 0, 2.5, 2.6, 5, 3, 4, 24, 4.8, 4, 1, 1};
        for (int i = 0; i < 16; ++i)
            sqlite3_bind_double(_write, i + 1, values[i]);
        sqlite3_bind_int(_write, 17, favourite);
        sqlite3_bind_int64(_write, 18, id);
        step(_write);
        step(_release);
    }

private:
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(_db, sql, -1, &stmt, nullptr);
        return stmt;
    }
    static void step(sqlite3_stmt *stmt)
    {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
        }
        sqlite3_reset(stmt);
    }
    sqlite3 *_db = nullptr;
    sqlite3_stmt *_begin = nullptr;
    sqlite3_stmt *_release = nullptr;
    sqlite3_stmt *_moves = nullptr;
    sqlite3_stmt *_read = nullptr;
    sqlite3_stmt *_link = nullptr;
    sqlite3_stmt *_write = nullptr;
    double _due = kNow + 86400;
};

// One verdict through the scheduler and its save, as a review session sends it: the moves an
// exchange made are read, then the card's state row is written (the card linked to it), all in
// one job and one commit; the statistics are written once at the end of a session, not per
// answer. Against raw SQLite doing the same reads and writes in one savepoint, the two in
// turn, repetition by repetition (counters "us", "raw_us", "ratio").
void BM_AnswerAndSave(benchmark::State &state)
{
    Course &course = Course::instance(100000);
    auto db = course.open(true);
    LearningRepository repo(db, false);
    std::vector<LearningCard> cards = wait(repo.getCardsToReview(500, kAnyLearntCard));
    if (cards.empty()) {
        state.SkipWithError("no due card");
        return;
    }
    RawAnswer raw(course.path);
    bench::Interleaved measure;
    size_t next = 0;
    for (auto _ : state) {
        const LearningCard &card = cards[next++ % cards.size()];
        card.stat->thinkingDuration = 4;
        LearningRepository::CardFollower follow = [](StatementExecutor &ex, qint64 id) { return cardMovesAfterOn(ex, 0).follow(id); };
        const DatabaseTraffic before = databaseTraffic();
        const auto start = bench::Interleaved::Clock::now();
        wait(repo.answerCard(card, 3, std::move(follow)));
        measure.measured(bench::microsecondsSince(start), databaseTraffic() - before);
        state.PauseTiming();
        const auto rawStart = bench::Interleaved::Clock::now();
        raw.answer(card.card.id);
        measure.baseline(bench::microsecondsSince(rawStart));
        state.ResumeTiming();
    }
    measure.report(state, "raw", 1.5);
    wait(db->close());
}
BENCHMARK(BM_AnswerAndSave)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
