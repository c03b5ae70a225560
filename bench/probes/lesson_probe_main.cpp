// The lesson list (TolvaLessonContent, as the lesson screen shows it) over a generated page of
// realistic markup, in a phone-sized window of its own (offscreen, software scene graph):
// - the time from handing over the page to its first rendered frame, and the memory it added;
// - the time of each frame while the list scrolls down by a finger's step per frame; before
//   each frame the events waiting are handled (a long page builds its rest between frames);
// - the time until the whole page is built and the memory it added then (the last change of
//   the list's count; the probe waits until it has stood still for five seconds).
// Frames are rendered on demand (the window's grab: polish, synchronisation and drawing of the
// whole window), so the figures hold the work of a frame without the display's pacing.
//   tolva_lesson_probe <paragraphs> [warm]
// With "warm" a short page is shown first, so that the figures leave out what only the first
// page of the process pays (loading the blocks' QML types, the first glyphs of the fonts).
// On a shared machine the main thread's processor time tells more than the clock: the first
// frame is given in both.
// prints one line: "first_frame_ms=<t> first_frame_cpu_ms=<t> added_rss_kb=<n> frames=<n> frame_mean_ms=<t>
// frame_p95_ms=<t> frame_max_ms=<t> built_ms=<t> built_rss_kb=<n> blocks=<n>".

#include "core/state/provider_container.h"
#include "core/state/provider_scope.h"
#include "design_system/fonts.h"
#include "qml_engine/local_pictures.h"
#include "qml_engine/qml_support.h"
#include "resident_kb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using tolva::bench::residentKb;

// A lesson of `paragraphs` blocks: mostly paragraphs with styles and links, a heading every
// twentieth, a list and a callout now and then (about 100 bytes a block).
QString generatedLesson(int paragraphs)
{
    QString html = QStringLiteral("<h1 id=\"home\">Leçon</h1>");
    html.reserve(paragraphs * 110);
    for (int i = 1; i <= paragraphs; ++i) {
        if (i % 20 == 0)
            html += QStringLiteral("<h2 id=\"%1\">Partie %1</h2>").arg(i / 20);
        else if (i % 50 == 7)
            html += QStringLiteral("<ul><li><b>go</b>, went, gone</li><li>see, saw, seen %1</li></ul>").arg(i);
        else if (i % 50 == 33)
            html += QStringLiteral("<div class=\"note\">Retiens bien la règle numéro %1 : <i>have taken</i>.</div>").arg(i);
        else
            html += QStringLiteral("<p>Phrase %1 : la plupart des verbes prennent <b>-ed</b>, <i>work, worked</i>, "
                                   "<a href=\"https://example.org/%1\">en savoir plus</a>.</p>")
                        .arg(i);
    }
    return html;
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The processor time of the calling thread.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tolva_lesson_probe <paragraphs>\n");
        return 2;
    }
    const int paragraphs = std::max(1, std::atoi(argv[1]));
    QGuiApplication app(argc, argv);
    tolva::loadFonts();
    tolva::prepareQml();
    tolva::ProviderScope::setCurrent(new tolva::ProviderContainer({}, {}, QStringLiteral("state"), &app));

    QQmlEngine engine;
    tolva::setUpQmlEngine(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Tolva\nTolvaLessonContent { columnWidth: width - 32 }", QUrl());
    QQuickWindow window;
    window.resize(390, 844);
    auto *list = qobject_cast<QQuickItem *>(component.create());
    if (!list) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    list->setParentItem(window.contentItem());
    list->setSize(QSizeF(390, 844));
    window.show();
    window.grabWindow();
    QObject *lesson = list->property("lesson").value<QObject *>();
    if (argc > 2 && QByteArray(argv[2]) == "warm") {
        lesson->setProperty("html", generatedLesson(60));
        window.grabWindow();
    }

    const QString html = generatedLesson(paragraphs);
    const long before = residentKb();
    QElapsedTimer opening;
    opening.start();
    const double cpuBefore = threadCpuMs();
    lesson->setProperty("html", html);
    window.grabWindow();
    const double firstFrame = msSince(opening);
    const double firstFrameCpu = threadCpuMs() - cpuBefore;
    const long added = residentKb() - before;

    std::vector<double> frames;
    // When the page was whole: the last change of its count.
    int count = lesson->property("count").toInt();
    double built = firstFrame;
    long builtAdded = added;
    const auto noteCount = [&] {
        if (const int now = lesson->property("count").toInt(); now != count) {
            count = now;
            built = msSince(opening);
            builtAdded = residentKb() - before;
        }
    };
    const qreal step = 12; // a finger's flick, frame by frame
    for (int i = 0; i < 600; ++i) {
        QElapsedTimer frame;
        frame.start();
        QCoreApplication::processEvents();
        list->setProperty("contentY", list->property("contentY").toReal() + step);
        window.grabWindow();
        frames.push_back(msSince(frame));
        noteCount();
    }
    // The rest of the page, if any, until the count has stood still for five seconds (a long page
    // is parsed whole on a worker thread before its rest is built).
    QElapsedTimer still;
    still.start();
    while (still.elapsed() < 5000) {
        const int was = count;
        QCoreApplication::processEvents();
        noteCount();
        if (count != was)
            still.restart();
        else
            QThread::msleep(2);
    }
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double f : frames)
        sum += f;
    std::printf("first_frame_ms=%.1f first_frame_cpu_ms=%.1f added_rss_kb=%ld frames=%zu frame_mean_ms=%.2f frame_p95_ms=%.2f frame_max_ms=%.2f "
                "built_ms=%.1f built_rss_kb=%ld blocks=%d\n",
                firstFrame, firstFrameCpu, added, frames.size(), sum / double(frames.size()), sorted[sorted.size() * 95 / 100], sorted.back(), built,
                builtAdded, count);
    std::fflush(stdout);
    delete list;
    return 0;
}
