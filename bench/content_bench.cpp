// Content installation: a generated 20,000-card document decoded and imported end to end, and
// the replacement of a course's content while 5,000 learner states wait to be linked again.

#include "core/bootstrap/content_steps.h"
#include "core/database/content_importer.h"

#include <QCoroTask>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

using namespace tolva;

namespace {

constexpr int kCards = 20000;
constexpr int kStates = 5000;

QByteArray contentDocument(const char *translation)
{
    nlohmann::ordered_json doc;
    doc["export_date"] = 1796860800000LL;
    auto &categories = doc["categories"] = nlohmann::ordered_json::array();
    for (int c = 1; c <= 40; ++c)
        categories.push_back({{"id", std::to_string(c)}, {std::string("name_") + translation, "Catégorie " + std::to_string(c)},
                              {"priority", c}, {"child_count", 0}});
    auto &cards = doc["cards"] = nlohmann::ordered_json::array();
    for (int i = 1; i <= kCards; ++i) {
        cards.push_back({{"id", i},
                         {"en", "word " + std::to_string(i)},
                         {"txt_en", "An example with word " + std::to_string(i) + "."},
                         {translation, "mot " + std::to_string(i)},
                         {std::string("txt_") + translation, "Un exemple avec le mot " + std::to_string(i) + "."},
                         {"phon", "wɜːd"},
                         {"tags", "noun,everyday"},
                         {"category", std::to_string(i % 40 + 1)},
                         {"level", i % 10 + 1},
                         {"sound", "en_" + std::to_string(i) + ".mp3"}});
    }
    return QByteArray::fromStdString(doc.dump());
}

AppDatabasePtr openFresh(QTemporaryDir &dir, int round)
{
    auto db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(dir.filePath(QStringLiteral("content_%1.db").arg(round))));
    QCoro::waitFor(db->customSelect(QStringLiteral("SELECT 1"))); // opens and repairs outside the measure
    return db;
}

qint64 countOf(AppDatabase &db, const QString &sql)
{
    return QCoro::waitFor(db.customSelect(sql)).at(0).intValue(QStringLiteral("n"));
}

void BM_ImportContent20k(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray text = contentDocument("fr");
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = openFresh(dir, round++);
        const ContentImporter importer(db, QStringLiteral("en"), QStringLiteral("fr"));
        state.ResumeTiming();

        QCoro::waitFor(importer.importContentText(text));
        QCoro::waitFor(importer.relinkCardStats());

        state.PauseTiming();
        if (countOf(*db, QStringLiteral("SELECT count(*) AS n FROM card")) != kCards)
            state.SkipWithError("cards missing");
        QCoro::waitFor(db->close());
        state.ResumeTiming();
    }
    state.counters["cards_per_s"] = benchmark::Counter(kCards, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["document_MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_ImportContent20k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SwitchLanguageContent20k(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray french = contentDocument("fr");
    const QByteArray spanish = contentDocument("es");
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = openFresh(dir, round++);
        QCoro::waitFor(ContentImporter(db, QStringLiteral("en"), QStringLiteral("fr")).importContentText(french));
        Batch states;
        for (int id = 1; id <= kStates; ++id)
            states.customStatement(QStringLiteral("INSERT INTO card_stat (card_id, firstViewTime, previousInterval, interval, "
                                                  "previousDue, due, isDue, previousEFactor, eFactor, reponseNb, successiveRep, "
                                                  "thinkingDuration, totalDuration, averageDuration, nbOK, nbKO, tState) VALUES "
                                                  "(?, 0, 0, 1, 0, 0, 0, 2.5, 2.5, 1, 1, 0, 0, 0, 1, 0, 1)"),
                                   {id * 3});
        QCoro::waitFor(db->batch(std::move(states)));
        state.ResumeTiming();

        QCoro::waitFor(switchLanguageContent(db, spanish, QStringLiteral("en"), QStringLiteral("es")));

        state.PauseTiming();
        if (countOf(*db, QStringLiteral("SELECT count(*) AS n FROM card WHERE card_stat_id IS NOT NULL")) != kStates)
            state.SkipWithError("states not linked again");
        QCoro::waitFor(db->close());
        state.ResumeTiming();
    }
    state.counters["cards_per_s"] = benchmark::Counter(kCards, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SwitchLanguageContent20k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
