// Lesson pages: preprocessing (conditions, replacements) and the block tree of a generated page
// of realistic markup, from 20 kB to 200 kB, to see how the time grows with the page; the
// lesson list in a window over pages of 1,000 and 30,000 paragraphs (first frame, memory,
// frame times while scrolling, from tolva_lesson_probe); and how many times a shipped lesson's
// HTML is parsed when the lesson screen opens it.

#include "features/product/course.h"
#include "features/course_database/app_database.h"
#include "core/database/database_connection.h"
#include "features/course_database/db_holder.h"
#include "features/device_settings/global_param_store.h"
#include "core/storage/keychain.h"
#include "core/widgets/tolva_async_view.h"
#include "features/exploration_screens/card_detail_screen_model.h"
#include "features/exploration/lesson_content.h"
#include "generated_course.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

using namespace tolva;

namespace {

// One section of a lesson: headings, paragraphs with styles and links, a list, a table, a
// callout, a conditional block, a replacement, a button and an anchor (about 2 kB).
QString lessonBenchSection(int n)
{
    return QStringLiteral(
               "<h2 id=\"%1\">Partie %1</h2>"
               "<p>Au prétérit, la plupart des verbes prennent <b>-ed</b> : <i>work, worked</i>. Tu apprends "
               "l'<span class=\"originalLngName\">anglais</span> et tu connais <span class=\"nbCardKnown\">0</span> cartes. "
               "<a href=\"https://example.org/grammar/%1\">En savoir plus</a> ou <span style=\"color:#C87F31\">retiens</span> "
               "ceci : <span class=\"highlighted\">go, went, gone</span>.</p>"
               "<div data-type=\"condition\" data-condition=\"original == en\"><p>Pour les anglophones&nbsp;: "
               "<small>une remarque</small>.</p></div>"
               "<div data-type=\"condition\" data-condition=\"isAndroid\"><p>Jamais affiché.</p></div>"
               "<ul><li>be, was, been</li><li>have, had, had</li><li><b>do</b>, did, done<ul><li>done!</li></ul></li></ul>"
               "<table><tr><th>Base</th><th>Prétérit</th></tr><tr><td>make</td><td>made</td></tr>"
               "<tr><td>take</td><td><a class=\"btn-green\">took</a></td></tr></table>"
               "<div class=\"note\">Le participe passé s'emploie avec <b>have</b> : <i>I have taken the bus.</i></div>"
               "<p class=\"rule\">Une règle à retenir, avec <u>du texte souligné</u> et <s>barré</s>.</p>"
               "<p>Une question ? <span class=\"contactFormButton\">Contact</span> Nous répondons vite.<br></p>"
               "<p><a class=\"btn\" href=\"#home\">Revenir en haut</a></p>"
               "<p class=\"teacherShow\">Courage, tu y es presque !</p>")
        .arg(n);
}

QString lessonBenchPage(int bytes)
{
    QString html = QStringLiteral("<h1 id=\"home\">Leçon</h1>");
    for (int n = 1; html.toUtf8().size() < bytes; ++n)
        html += lessonBenchSection(n);
    return html;
}

void BM_LessonBlockTree(benchmark::State &state)
{
    const QString html = lessonBenchPage(static_cast<int>(state.range(0)) * 1000);
    LessonContext context;
    context.original = QStringLiteral("en");
    context.replacements = {{QStringLiteral("originalLngName"), QStringLiteral("anglais")}, {QStringLiteral("nbCardKnown"), QStringLiteral("42")}};
    const LessonTheme theme = LessonTheme::of(false);
    const LessonActionLabels actions = {{QStringLiteral("contactFormButton"), QStringLiteral("Nous contacter")}};
    size_t blocks = 0;
    for (auto _ : state) {
        const LessonPage page = buildLessonPage(html, context, theme, actions, false);
        blocks = page.blocks.size();
        benchmark::DoNotOptimize(blocks);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * html.toUtf8().size());
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["kB"] = html.toUtf8().size() / 1000.0;
}
BENCHMARK(BM_LessonBlockTree)->Arg(20)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// The lesson list of a page of `paragraphs` blocks in a window of its own process.
void BM_LessonListOpensAndScrolls(benchmark::State &state)
{
    const QString probe = QStringLiteral(TOLVA_BENCH_BIN_DIR "/tolva_lesson_probe");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    std::map<QString, double> sums;
    int runs = 0;
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(probe, {QString::number(state.range(0))});
        if (!process.waitForFinished(300000) || process.exitCode() != 0) {
            state.SkipWithError("the lesson probe failed");
            return;
        }
        static const QRegularExpression pair(QStringLiteral("(\\w+)=([\\d.]+)"));
        const QString line = QString::fromUtf8(process.readAllStandardOutput());
        for (auto it = pair.globalMatch(line); it.hasNext();) {
            const auto m = it.next();
            sums[m.captured(1)] += m.captured(2).toDouble();
        }
        ++runs;
    }
    for (const auto &[name, sum] : sums)
        state.counters[name.toStdString()] = sum / runs;
}
BENCHMARK(BM_LessonListOpensAndScrolls)->Arg(1000)->Arg(30000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lessons of the shipped course, each opened by the lesson screen's model over a course
// database that holds them; counts the parses of their HTML until the page is shown.
void BM_ShippedLessonParses(benchmark::State &state)
{
    QFile file(QStringLiteral(":/assets/content/tolva_content_fr_en.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no shipped content");
        return;
    }
    const auto content = nlohmann::ordered_json::parse(file.readAll().toStdString());
    QTemporaryDir dir;
    auto db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(dir.filePath(QStringLiteral("lessons.db"))));
    Batch batch;
    std::vector<qint64> lessons;
    for (const auto &card : content.at("cards")) {
        if (card.value("typeCard", std::string()) != "PAGE")
            continue;
        lessons.push_back(card.at("id").get<qint64>());
        batch.customStatement(QStringLiteral("INSERT INTO card (id, original, translation, typeCard, category) VALUES (?, ?, ?, 'PAGE', ?)"),
                              {lessons.back(), QString::fromStdString(card.value("en", std::string())),
                               QString::fromStdString(card.value("fr", std::string())), QString::fromStdString(card.value("category", std::string()))});
    }
    bench::wait(db->batch(std::move(batch)));
    ProviderContainer container({databaseHolderProvider.overrideWith([db] { return std::make_unique<DbHolder>(db); }),
                                 globalParamStoreProvider.overrideWithValue(
                                     std::make_shared<GlobalParamStore>(std::make_shared<MemoryKeychain>()))});
    quint64 parses = 0, opened = 0;
    for (auto _ : state) {
        for (const qint64 id : lessons) {
            const quint64 before = HtmlDocument::parseCount();
            CardDetailScreenModel model(nullptr, &container);
            model.setCardId(id);
            QElapsedTimer waited;
            waited.start();
            while (model.lessonShown() != TolvaAsyncViewState::Data && waited.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Late answers (statistics, cards) have their chance to build the page again.
            while (waited.elapsed() < 200)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            parses += HtmlDocument::parseCount() - before;
            ++opened;
        }
    }
    state.counters["lessons"] = double(lessons.size());
    state.counters["parses_per_lesson"] = opened ? double(parses) / double(opened) : 0;
}
BENCHMARK(BM_ShippedLessonParses)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
