// The search screen on a generated course of 100,000 cards: a ten-letter query typed key by
// key, measured from the last key (its 300 ms pause is moved on a fake timer, so the figure is
// our work alone) to the results model holding its rows.

#include "core/clock.h"
#include "core/database/app_database.h"
#include "core/database/db_holder.h"
#include "core/state/provider_container.h"
#include "core/widgets/tolva_async_view.h"
#include "features/exploration/exploration_providers.h"
#include "features/exploration/explore_screen_models.h"
#include "generated_course.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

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

void BM_SearchScreenTyping(benchmark::State &state)
{
    const AppDatabasePtr db = SearchCourse::instance().db;
    auto timers = std::make_shared<FakeTimers>();
    Timers::setInstance(timers);
    {
        ProviderContainer container({databaseHolderProvider.overrideWith([db] { return std::make_unique<DbHolder>(db); })});
        const QString query = QStringLiteral("numéro 424");
        int rows = 0;
        for (auto _ : state) {
            state.PauseTiming();
            SearchScreenModel model(nullptr, &container);
            for (int i = 1; i < query.size(); ++i) {
                model.type(query.left(i));
                timers->advance(80);
            }
            searchResultsProvider.invalidateAll(container);
            state.ResumeTiming();

            model.type(query);
            timers->advance(SearchScreenModel::kDebounceMs);
            while (!(model.query() == query && model.shown() == int(TolvaAsyncViewState::Data) && model.cards()->rowCount() > 0))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            rows = model.cards()->rowCount();
        }
        state.counters["rows"] = rows;
    }
    Timers::setInstance(nullptr);
}
BENCHMARK(BM_SearchScreenTyping)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
