// Lesson pages: preprocessing (conditions, replacements) and the block tree of a generated page
// of realistic markup, from 20 kB to 200 kB, to see how the time grows with the page.

#include "features/exploration/lesson_content.h"

#include <benchmark/benchmark.h>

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

} // namespace
