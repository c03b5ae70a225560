// Renders a QML component of the Tolva module to a PNG file, offscreen.
//   tolva_render <qml url or file> <out.png> [--size 390x844] [--dark] [--wait ms] [--container]
// or the application at one location:
//   tolva_render app <out.png> --location "/learn?mode=review" [--data folder] [--gate privacy|onboarding|open]
//                [--tutorials-seen home,home_next_step]
// Without --data the application runs over an empty state with the launch gate open (or as
// --gate says); with --data it starts as the application does over that data folder (the
// course database, content and settings found there), the gate as stored unless --gate says
// otherwise. In the application it also prints "shown: <ScreenName>", "shown: pending
// <ScreenName>" (not built yet) or "shown: not-found" for the top page. --tutorials-seen marks
// those coach marks as seen on the device before the location opens (pictures of a learner's
// later days).
// Many locations in one run (one start-up, then each location in turn, at each size):
//   tolva_render app <out folder> --locations <file> --data folder [--sizes 390x844,1100x700]
//                [--check contrast,clipping]
// where each line of the file is "<name> <gate> <location>"; it writes
// <out folder>/<name>-<size>-<light|dark>.png once the screen stands still, prints "<name> <size>
// <theme>: shown: <ScreenName>", and with --check, the problems that the checks find over each
// render ("problem <name> <size> <theme>: ..."); it then exits with status 3.
// --window shows a real window on the environment's platform and keeps it open
// after the picture. --accessibility prints what a screen reader gets of the window once it is taken
// (the accessible tree) and what it misses or misreads; --early-accessibility turns the
// accessibility on before the window is made instead of when it is taken.

#include "core/async.h"
#include "features/device_settings/global_param_store.h"
#include "features/tutorial/tutorial_repository.h"
#include "shell/boot.h"
#include "core/state/provider_scope.h"
#include "design_system/fonts.h"
#include "features/images/card_image_network.h"
#include "features/onboarding_screens/onboarding_providers.h"
#include "features/privacy/privacy_provider.h"
#include "features/settings/settings_provider.h"
#include "features/settings/text_scale.h"
#include "design_system/tolva_theme.h"
#include "navigation/app_router.h"
#include "navigation/screen_registry.h"
#include "qml_engine/local_pictures.h"
#include "qml_engine/qml_support.h"
#include "design_system/web_engine_setup.h"
#include "shell/composition.h"
#include "render_checks.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include "screen_reader/screen_reader_walk.h"

#include <QAccessible>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
QCoro::Task<void> markSeenThen(std::shared_ptr<tolva::GlobalParamStore> store, QStringList ids, std::function<void()> then)
{
    const tolva::TutorialRepository tutorials(store);
    for (const QString &id : ids) {
        co_await tutorials.markSeen(id);
    }
    then();
}

struct Location {
    QString name, gate, location;
};

QList<Location> readLocations(const QString &path)
{
    QFile file(path);
    QList<Location> out;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (line.startsWith(QLatin1Char('#')) || parts.size() < 3)
            continue;
        out.append({parts[0], parts[1], parts.mid(2).join(QLatin1Char(' '))});
    }
    return out;
}

bool pagesMoving(QQuickItem *item)
{
    if (!item || !item->isVisible())
        return false;
    if (QByteArray(item->metaObject()->className()).startsWith("NavigatorView") && item->property("busy").toBool())
        return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), pagesMoving);
}

// Whether a picture shown under `item` is still being read (the kit's icons and the screens'
// fixed-size pictures are read on Qt Quick's reader thread).
bool picturesLoading(QQuickItem *item)
{
    if (!item || !item->isVisible())
        return false;
    constexpr int kLoading = 2; // QQuickImageBase::Loading
    if (item->inherits("QQuickImageBase") && item->property("status").toInt() == kLoading)
        return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), picturesLoading);
}

// Waits (a few seconds at most) until no picture of the window is being read.
QCoro::Task<void> picturesRead(QQuickWindow *window)
{
    for (int round = 0; round < 250 && picturesLoading(window->contentItem()); ++round)
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
}

// The window once it stands still: two grabs in a row alike, the pages done moving and its
// pictures read (a screen that never stops moving, such as a playing dialogue, is taken as it is
// after a while).
QCoro::Task<QImage> stillGrab(QQuickWindow *window)
{
    QImage last;
    for (int round = 0; round < 60; ++round) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(150));
        if (pagesMoving(window->contentItem()) || picturesLoading(window->contentItem()))
            continue;
        QImage now = window->grabWindow();
        if (round >= 1 && now == last)
            co_return now;
        last = std::move(now);
    }
    co_return last;
}

struct LocationRun {
    QQuickWindow *window;
    tolva::ProviderContainer *container;
    QList<Location> locations;
    QList<QSize> sizes;
    QString folder;
    QString theme;
    QStringList checks;
    std::function<void(tolva::ProviderContainer &, const Location &)> open;
};

// Renders every location at every size; answers the exit status.
QCoro::Task<int> renderLocations(LocationRun run)
{
    int problems = 0;
    QDir().mkpath(run.folder);
    // The shell's short notices (one a start may raise) come and go over any page: the renders
    // are of the locations, taken without them.
    std::function<QQuickItem *(QQuickItem *)> findNotice = [&findNotice](QQuickItem *item) -> QQuickItem * {
        if (item->objectName() == QLatin1String("appNotice"))
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findNotice(child))
                return found;
        }
        return nullptr;
    };
    // Out of the scene: hiding it would last only until its next notice binds it visible again.
    if (QQuickItem *notice = findNotice(run.window->contentItem()))
        notice->setParentItem(nullptr);
    for (const QSize &size : run.sizes) {
        run.window->resize(size);
        const QString sizeName = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        for (const Location &l : run.locations) {
            run.open(*run.container, l);
            const QImage image = co_await stillGrab(run.window);
            const QString tag = l.name + QLatin1Char(' ') + sizeName + QLatin1Char(' ') + run.theme;
            const QString file = run.folder + QLatin1Char('/') + l.name + QLatin1Char('-') + sizeName + QLatin1Char('-') +
                                 run.theme + QStringLiteral(".png");
            if (!image.save(file)) {
                std::printf("could not save %s\n", qPrintable(file));
                ++problems;
            }
            const tolva::RoutePage *top = run.container->read(tolva::appRouterProvider)->topPage();
            std::printf("%s: shown: %s\n", qPrintable(tag), top ? qPrintable(tolva::shownScreenLabel(top->screen)) : "not-found");
            QStringList found;
            if (run.checks.contains(QLatin1String("contrast")))
                found << tolva::render::contrastProblems(run.window->contentItem(), image, run.window->devicePixelRatio());
            if (run.checks.contains(QLatin1String("clipping")))
                found << tolva::render::clippingProblems(run.window->contentItem());
            for (const QString &problem : found)
                std::printf("problem %s: %s\n", qPrintable(tag), qPrintable(problem));
            problems += int(found.size());
            std::fflush(stdout);
        }
    }
    co_return problems ? 3 : 0;
}
} // namespace

int main(int argc, char *argv[])
{
    // --window: a real window on the environment's platform (an X display), kept open after the
    // picture until the process is ended, for tools that read it from outside (a screen reader).
    const bool realWindow = std::any_of(argv, argv + argc, [](const char *a) { return std::strcmp(a, "--window") == 0; });
    if (!realWindow)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    tolva::prepareWebEngine(tolva::WebEngineRun::tests);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: tolva_render <qml> <out.png> [--size WxH] [--dark] [--wait ms]\n");
        return 2;
    }
    QSize size(390, 844);
    int waitMs = 800;
    bool dark = false;
    // A plain state container for a gallery whose models read one (--container).
    bool galleryContainer = false;
    QString location;
    QString dataFolder;
    QString gate;
    QStringList seenTutorials;
    QList<std::pair<QString, QString>> galleryProperties;
    double textScale = 1.0;
    QString locationsFile;
    QList<QSize> sizes;
    QStringList checks;
    bool accessibility = false;
    bool earlyAccessibility = false;
    for (int i = 3; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--size") && i + 1 < args.size()) {
            const auto parts = args[++i].split(QLatin1Char('x'));
            size = QSize(parts.value(0).toInt(), parts.value(1).toInt());
        } else if (args[i] == QLatin1String("--dark")) {
            dark = true;
        } else if (args[i] == QLatin1String("--wait") && i + 1 < args.size()) {
            waitMs = args[++i].toInt();
        } else if (args[i] == QLatin1String("--location") && i + 1 < args.size()) {
            location = args[++i];
        } else if (args[i] == QLatin1String("--data") && i + 1 < args.size()) {
            dataFolder = args[++i];
        } else if (args[i] == QLatin1String("--gate") && i + 1 < args.size()) {
            gate = args[++i];
        } else if (args[i] == QLatin1String("--tutorials-seen") && i + 1 < args.size()) {
            seenTutorials = args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (args[i] == QLatin1String("--text-scale") && i + 1 < args.size()) {
            // The learner's text size (1.0 to 2.0).
            textScale = args[++i].toDouble();
        } else if (args[i] == QLatin1String("--locations") && i + 1 < args.size()) {
            locationsFile = args[++i];
        } else if (args[i] == QLatin1String("--sizes") && i + 1 < args.size()) {
            for (const QString &s : args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const auto parts = s.split(QLatin1Char('x'));
                sizes << QSize(parts.value(0).toInt(), parts.value(1).toInt());
            }
        } else if (args[i] == QLatin1String("--check") && i + 1 < args.size()) {
            checks = args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (args[i] == QLatin1String("--accessibility")) {
            accessibility = true;
        } else if (args[i] == QLatin1String("--early-accessibility")) {
            accessibility = earlyAccessibility = true;
        } else if (args[i] == QLatin1String("--container")) {
            galleryContainer = true;
        } else if (args[i] == QLatin1String("--set") && i + 1 < args.size()) {
            // name=value: a property of the gallery set before it is shown.
            const QString pair = args[++i];
            galleryProperties.append({pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1)});
        }
    }

    const bool appMode = !location.isEmpty() || args[1] == QLatin1String("app");
    const bool listMode = appMode && !locationsFile.isEmpty();
    if (listMode && dataFolder.isEmpty()) {
        std::fprintf(stderr, "--locations needs --data\n");
        return 2;
    }
    const QList<Location> locations = listMode ? readLocations(locationsFile) : QList<Location>();
    if (listMode && locations.isEmpty()) {
        std::fprintf(stderr, "no locations in %s\n", qPrintable(locationsFile));
        return 2;
    }
    if (sizes.isEmpty())
        sizes << size;
    // Opens a location through a gate, after setting the gate when asked to.
    auto openThrough = [](tolva::ProviderContainer &c, const QString &g, const QString &location) {
        if (g == QLatin1String("onboarding") || g == QLatin1String("open"))
            c.readNotifier(tolva::privacyProvider).set(tolva::PrivacyChoice{});
        if (g == QLatin1String("open"))
            c.readNotifier(tolva::onboardingDoneProvider).set(true);
        if (g == QLatin1String("privacy"))
            c.readNotifier(tolva::privacyProvider).set(std::nullopt);
        if (g == QLatin1String("privacy") || g == QLatin1String("onboarding"))
            c.readNotifier(tolva::onboardingDoneProvider).set(false);
        c.read(tolva::appRouterProvider)->go(location.isEmpty() ? QStringLiteral("/") : location);
    };
    auto openLocation = [&](tolva::ProviderContainer &c, const QString &defaultGate) {
        openThrough(c, gate.isEmpty() ? defaultGate : gate, location);
    };
    QQuickWindow *window = nullptr;

    std::unique_ptr<tolva::Boot> boot;
    std::unique_ptr<tolva::ProviderContainer> container;
    if (appMode && !dataFolder.isEmpty()) {
        qputenv("XDG_DATA_HOME", QFileInfo(dataFolder).absoluteFilePath().toUtf8());
        QCoreApplication::setApplicationName(QStringLiteral("quendrel"));
        tolva::loadFonts();
        tolva::BootServices services = tolva::BootServices::application();
        if (dark)
            services.extraOverrides.push_back(tolva::settingsProvider.overrideWithValue(tolva::AppSettings{true}));
        boot = std::make_unique<tolva::Boot>(std::move(services));
        QObject::connect(boot.get(), &tolva::Boot::mounted, boot.get(), [&] {
            if (auto *c = boot->container())
                c->readNotifier(tolva::textScaleProvider).restore(textScale);
            auto *c = boot->container();
            if (c && listMode) {
                LocationRun run{window, c, locations, sizes, args[2], dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                checks, [openThrough](tolva::ProviderContainer &pc, const Location &l) {
                                    openThrough(pc, l.gate, l.location);
                                }};
                tolva::startDetached(markSeenThen(c->read(tolva::globalParamStoreProvider), seenTutorials, [run = std::move(run)] {
                    tolva::startDetached([](LocationRun r) -> QCoro::Task<void> {
                        const int status = co_await renderLocations(std::move(r));
                        QCoreApplication::exit(status);
                    }(run));
                }));
            } else if (c) {
                tolva::startDetached(markSeenThen(c->read(tolva::globalParamStoreProvider), seenTutorials,
                                                  [&openLocation, c] { openLocation(*c, QString()); }));
            }
        });
    } else if (appMode || galleryContainer) {
        std::vector<tolva::Override> overrides = tolva::applicationOverrides();
        if (dark)
            overrides.push_back(tolva::settingsProvider.overrideWithValue(tolva::AppSettings{true}));
        container = std::make_unique<tolva::ProviderContainer>(std::move(overrides));
        if (appMode)
            openLocation(*container, QStringLiteral("open"));
        tolva::ProviderScope::setCurrent(container.get());
        container->readNotifier(tolva::textScaleProvider).restore(textScale);
    }
    // Galleries read the theme's factor directly.
    tolva::TolvaThemeState::instance().setTextScale(textScale);

    if (earlyAccessibility)
        QAccessible::setActive(true);
    tolva::prepareQml();
    // Outlives the engine that uses it.
    tolva::CardImageNetworkFactory networkFactory;
    QQmlEngine engine;
    tolva::setUpQmlEngine(engine);
    engine.setNetworkAccessManagerFactory(&networkFactory);
    const QUrl url = boot        ? QUrl(QStringLiteral("qrc:/Tolva/Main.qml"))
                     : container && appMode ? QUrl(QStringLiteral("qrc:/Tolva/shell/TolvaApp.qml"))
                                 : args[1].contains(QLatin1String(":/")) ? QUrl(args[1]) : QUrl::fromLocalFile(args[1]);
    QQmlComponent component(&engine, url);
    QObject *object = component.create();
    if (!object) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    object->setProperty("darkMode", dark);
    for (const auto &[name, value] : galleryProperties)
        object->setProperty(name.toUtf8().constData(), value);
    window = qobject_cast<QQuickWindow *>(object);
    std::unique_ptr<QQuickWindow> ownWindow;
    if (!window) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (!item) {
            std::fprintf(stderr, "the component is neither a window nor an item\n");
            return 1;
        }
        ownWindow = std::make_unique<QQuickWindow>();
        window = ownWindow.get();
        item->setParentItem(window->contentItem());
        item->setSize(size);
    }
    window->resize(size);
    window->show();
    auto grabNow = [&] {
        const bool ok = window->grabWindow().save(args[2]);
        std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(args[2]));
        // Which screen the top page shows, so that anyone can check which screens exist.
        tolva::ProviderContainer *c = boot ? boot->container() : container.get();
        if (appMode && c) {
            const tolva::RoutePage *top = c->read(tolva::appRouterProvider)->topPage();
            std::printf("shown: %s\n", top ? qPrintable(tolva::shownScreenLabel(top->screen)) : "not-found");
        }
        if (accessibility) {
            for (const QString &line : tolva::test::accessibleTreeLines(window))
                std::printf("  %s\n", qPrintable(line));
            for (const QString &fault : tolva::test::accessibilityFaults(window))
                std::printf("fault: %s\n", qPrintable(fault));
        }
        std::fflush(stdout);
        if (!realWindow)
            app.exit(ok ? 0 : 1);
    };
    // Taken once the pictures shown are read.
    auto grab = [&] {
        tolva::startDetached([](QQuickWindow *shown, std::function<void()> then) -> QCoro::Task<void> {
            co_await picturesRead(shown);
            then();
        }(window, grabNow));
    };
    if (listMode) {
        tolva::startDetached(boot->runMain());
    } else if (boot) {
        // The picture is taken once the start-up has mounted the application (or its error).
        QObject::connect(boot.get(), &tolva::Boot::mounted, window, [&] { QTimer::singleShot(waitMs, window, grab); });
        tolva::startDetached(boot->runMain());
    } else {
        QTimer::singleShot(waitMs, grab);
    }
    return app.exec();
}
