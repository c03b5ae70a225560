// The search screen on a generated course of 100,000 cards: a query typed key by key, measured
// from the last key (its 300 ms pause is moved on a fake timer, so the figure is
// our work alone) to the results model holding its rows. The keystroke's jobs to the database
// worker and events back are counted, and a bare hand-off (an empty job to the worker and
// back) is measured after each repetition, as the yardstick of the same run.

#include "core/clock.h"
#include "features/course_database/app_database.h"
#include "features/course_database/db_holder.h"
#include "core/state/provider_container.h"
#include "core/widgets/tolva_async_view.h"
#include "features/exploration/exploration_providers.h"
#include "features/exploration/exploration_repository.h"
#include "features/exploration_screens/explore_screen_models.h"
#include "generated_course.h"
#include "interleaved.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <optional>

#include <benchmark/benchmark.h>

using namespace tolva;

namespace {

struct SearchCourse {
    QTemporaryDir dir;
    AppDatabasePtr db;

    SearchCourse()
    {
        db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(dir.filePath(QStringLiteral("search.db"))));
        Batch batch;
        bench::addGeneratedCards(batch, 100000, 30000, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
        bench::wait(db->batch(std::move(batch)));
    }
    static SearchCourse &instance()
    {
        static SearchCourse course;
        return course;
    }
};

// Queries that no earlier iteration typed: a provider keeps the rows of a query it has seen
// (and shows them while it searches again), so a repeated query would measure no search.
// Selective: "numéro 100", "numéro 101"... (111 cards each). Matching every card: the pieces
// of one to three letters of the texts that every card holds.
QStringList benchQueries(bool selective)
{
    QStringList queries;
    if (selective) {
        for (int n = 100; n < 1000; ++n)
            queries.append(QStringLiteral("numéro %1").arg(n));
        return queries;
    }
    for (const QString &text : {QStringLiteral("la phrase numéro"), QStringLiteral("pour apprendre"), QStringLiteral("sentence number")}) {
        for (int length = 1; length <= 3; ++length)
            for (qsizetype at = 0; at + length <= text.size(); ++at) {
                const QString piece = text.mid(at, length).trimmed();
                if (!piece.isEmpty() && !queries.contains(piece))
                    queries.append(piece);
            }
    }
    return queries;
}

void BM_SearchScreenTyping(benchmark::State &state)
{
    const AppDatabasePtr db = SearchCourse::instance().db;
    const bool selective = state.range(0) == 0;
    state.SetLabel(selective ? "selective" : "matches every card");
    const QStringList queries = benchQueries(selective);
    auto timers = std::make_shared<FakeTimers>();
    Timers::setInstance(timers);
    {
        ProviderContainer container({databaseHolderProvider.overrideWith([db] { return std::make_unique<DbHolder>(db); })});
        // The folded copy of a new course is made by its first search, before the measure.
        bench::wait(ExplorationRepository(db).searchCards(QStringLiteral("warm")));
        int rows = 0;
        qsizetype next = 0;
        bench::Interleaved measure;
        bench::Interleaved againstRaw;
        bench::RawReplay raw(SearchCourse::instance().dir.filePath(QStringLiteral("search.db")));
        for (auto _ : state) {
            state.PauseTiming();
            if (next == queries.size()) {
                state.SkipWithError("out of fresh queries");
                break;
            }
            const QString query = queries.at(next++);
            SearchScreenModel model(nullptr, &container);
            for (int i = 1; i < query.size(); ++i) {
                model.type(query.left(i));
                timers->advance(80);
            }
            bench::settleDatabase(databaseTraffic());
            state.ResumeTiming();

            std::optional<bench::StatementTrace> trace(std::in_place, db->connection());
            const auto start = bench::Interleaved::Clock::now();
            const DatabaseTraffic before = databaseTraffic();
            model.type(query);
            timers->advance(SearchScreenModel::kDebounceMs);
            while (!(model.query() == query && model.shown() == int(TolvaAsyncViewState::Data) && model.cards()->rowCount() > 0))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const double us = bench::microsecondsSince(start);
            rows = model.cards()->rowCount();
            state.PauseTiming();
            bench::settleDatabase(before);
            measure.measured(us, databaseTraffic() - before);
            measure.baseline(bench::bareHandOff(*db->connection()));
            // Raw SQLite running the very statements the keystroke ran.
            const std::vector<std::string> statements = trace->take();
            trace.reset();
            againstRaw.measured(us, {});
            againstRaw.baseline(raw.run(statements));
            state.ResumeTiming();
        }
        state.counters["rows"] = rows;
        againstRaw.report(state, "raw", 2.0);
        measure.report(state, "bare_handoff");
    }
    Timers::setInstance(nullptr);
}
BENCHMARK(BM_SearchScreenTyping)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

} // namespace
