// Content installation: a generated 20,000-card document decoded and imported end to end, the
// same document written by hand through the SQLite C API (the floor the import is measured
// against), and the replacement of a course's content while 5,000 learner states wait to be
// linked again.

#include "features/content/content_steps.h"
#include "features/content/content_importer.h"
#include "interleaved.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <ctime>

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

// The largest gap between two ticks of a 1 ms timer on the UI thread while it runs: how long
// the UI thread was kept from its event loop (a frame is about 16 ms). The wall-clock gap also
// counts time the system gave to other processes; the busy gap counts only the UI thread's own
// processor time between two ticks, that is the work that kept it from its loop.
class UiGapProbe {
public:
    UiGapProbe()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        _clock.start();
        _cpu = threadCpuMs();
        _timer.start();
    }
    void stop()
    {
        _timer.stop();
        tick();
    }
    qint64 largestGapMs() const { return _largestGap; }
    double largestBusyMs() const { return _largestBusy; }

private:
    static double threadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
    void tick()
    {
        _largestGap = std::max(_largestGap, _clock.restart());
        const double cpu = threadCpuMs();
        _largestBusy = std::max(_largestBusy, cpu - _cpu);
        _cpu = cpu;
    }

    QTimer _timer;
    QElapsedTimer _clock;
    double _cpu = 0;
    qint64 _largestGap = 0;
    double _largestBusy = 0;
};

qint64 countOf(AppDatabase &db, const QString &sql)
{
    return QCoro::waitFor(db.customSelect(sql)).at(0).intValue(QStringLiteral("n"));
}


// The floor: the same text decoded the same way, then one prepared statement per table bound
// per row straight from the decoded values, in one transaction, on a file with the same schema
// and the same journal settings.
void rawExec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

void bindJson(sqlite3_stmt *stmt, int index, const nlohmann::ordered_json &object, const std::string &key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        sqlite3_bind_null(stmt, index);
    else if (it->is_string())
        sqlite3_bind_text(stmt, index, it->get_ref<const std::string &>().c_str(), int(it->get_ref<const std::string &>().size()),
                          SQLITE_STATIC);
    else if (it->is_number_integer())
        sqlite3_bind_int64(stmt, index, it->get<qint64>());
    else
        sqlite3_bind_null(stmt, index);
}

// Returns the decoded document so that it is freed outside the measure, as the import frees it
// on the database worker after its transaction.
std::unique_ptr<nlohmann::ordered_json> rawImport(const QString &path, const QByteArray &text)
{
    auto decoded = std::make_unique<nlohmann::ordered_json>(nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size()));
    auto &doc = *decoded;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    rawExec(db, "PRAGMA journal_mode=WAL");
    rawExec(db, "PRAGMA synchronous=FULL");
    const std::vector<std::string> categoryKeys = {"id", "name_fr", "txt_fr", "type", "father_cat_id", "image", "priority", "child_count"};
    const std::vector<std::string> cardKeys = {"id", "en", "txt_en", "fr", "txt_fr", "trans_en", "trans_txt_en", "typeCard",
                                               "usage", "flags", "genre", "image", "licence", "sound", "linked_card", "tags",
                                               "category", "level", "row", "phon", "pack_id", "lvlSpeak"};
    sqlite3_stmt *category = nullptr;
    sqlite3_stmt *card = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT OR IGNORE INTO category (id, name, description, type, father_cat_id, image, priority, "
                       "child_count) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &category, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT OR IGNORE INTO card (id, original, txt_original, translation, txt_translation, trans_original, "
                       "trans_txt_original, typeCard, usage, flags, genre, image, licence, sound, linked_card, tags, category, "
                       "level, row, phon, pack_id, lvlSpeak) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?)",
                       -1, &card, nullptr);
    rawExec(db, "BEGIN IMMEDIATE");
    auto insertAll = [](sqlite3_stmt *stmt, const nlohmann::ordered_json &rows, const std::vector<std::string> &keys) {
        for (const auto &row : rows) {
            for (size_t i = 0; i < keys.size(); ++i)
                bindJson(stmt, int(i + 1), row, keys[i]);
            if (sqlite3_step(stmt) != SQLITE_DONE)
                throw std::runtime_error("insert failed");
            sqlite3_reset(stmt);
        }
    };
    insertAll(category, doc["categories"], categoryKeys);
    insertAll(card, doc["cards"], cardKeys);
    rawExec(db, "UPDATE card SET card_stat_id = card.id WHERE card.id IN (SELECT card_stat.card_id FROM card_stat)");
    rawExec(db, "COMMIT");
    sqlite3_finalize(category);
    sqlite3_finalize(card);
    sqlite3_close(db);
    return decoded;
}

// The import, then the raw floor on a fresh file of the same schema, repetition by repetition
// (counters "us", "raw_us", "ratio").
void BM_ImportContent20k(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray text = contentDocument("fr");
    int round = 0;
    UiGapProbe probe;
    bench::Interleaved measure;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = openFresh(dir, round++);
        const ContentImporter importer(db, QStringLiteral("en"), QStringLiteral("fr"));
        state.ResumeTiming();

        const auto start = bench::Interleaved::Clock::now();
        const DatabaseTraffic before = databaseTraffic();
        probe.start();
        QCoro::waitFor(importer.importContentText(text, true));
        probe.stop();
        measure.measured(bench::microsecondsSince(start), databaseTraffic() - before);

        state.PauseTiming();
        if (countOf(*db, QStringLiteral("SELECT count(*) AS n FROM card")) != kCards)
            state.SkipWithError("cards missing");
        QCoro::waitFor(db->close());

        auto rawDb = openFresh(dir, round);
        const QString path = dir.filePath(QStringLiteral("content_%1.db").arg(round++));
        QCoro::waitFor(rawDb->close()); // the schema is in place; the file is written by hand below
        const auto rawStart = bench::Interleaved::Clock::now();
        auto decoded = rawImport(path, text);
        measure.baseline(bench::microsecondsSince(rawStart));
        decoded.reset();
        auto check = std::make_shared<AppDatabase>(DatabaseConnection::openFile(path));
        if (countOf(*check, QStringLiteral("SELECT count(*) AS n FROM card")) != kCards)
            state.SkipWithError("raw cards missing");
        QCoro::waitFor(check->close());
        state.ResumeTiming();
    }
    state.counters["cards_per_s"] = benchmark::Counter(kCards, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["document_MB"] = double(text.size()) / 1e6;
    state.counters["ui_max_gap_ms"] = double(probe.largestGapMs());
    state.counters["ui_max_busy_ms"] = probe.largestBusyMs();
    measure.report(state, "raw", 1.5);
}
BENCHMARK(BM_ImportContent20k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SwitchLanguageContent20k(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray french = contentDocument("fr");
    const QByteArray spanish = contentDocument("es");
    int round = 0;
    UiGapProbe probe;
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

        probe.start();
        QCoro::waitFor(switchLanguageContent(db, spanish, QStringLiteral("en"), QStringLiteral("es")));
        probe.stop();

        state.PauseTiming();
        if (countOf(*db, QStringLiteral("SELECT count(*) AS n FROM card WHERE card_stat_id IS NOT NULL")) != kStates)
            state.SkipWithError("states not linked again");
        QCoro::waitFor(db->close());
        state.ResumeTiming();
    }
    state.counters["cards_per_s"] = benchmark::Counter(kCards, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ui_max_gap_ms"] = double(probe.largestGapMs());
    state.counters["ui_max_busy_ms"] = probe.largestBusyMs();
}
BENCHMARK(BM_SwitchLanguageContent20k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
