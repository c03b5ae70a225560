// The main application's entry point.

#include "features/images/card_image_network.h"
#include "features/product/app_config_providers.h"
#include "core/async.h"
#include "features/content/content_store.h"
#include "core/guarded_application.h"
#include "features/product/services_address.h"
#include "shell/boot.h"
#include "shell/single_instance.h"
#include "design_system/fonts.h"
#include "features/notifications/reminder_agent.h"
#include "features/sharing/handoff_receiver.h"
#include "handoff/instance_channel.h"
#include "handoff/private_files.h"
#include "navigation/app_router.h"
#include "qml/local_pictures.h"
#include "qml/qml_support.h"
#include "design_system/web_engine_setup.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

// When screens are shown, for the start-up benchmarks ("tolva.screens.info=true" in
// QT_LOGGING_RULES); silent otherwise. TolvaAsyncView writes to the same category.
Q_LOGGING_CATEGORY(lcScreens, "tolva.screens", QtWarningMsg)

namespace {

int g_signalFd[2] = {-1, -1};
volatile sig_atomic_t g_terminating = 0;

// How long the orderly shutdown after SIGTERM or SIGINT may take before the process ends
// without it; the database files are safe either way (every commit is synced).
constexpr unsigned kShutdownGraceSeconds = 5;

void onShutdownOverdue(int)
{
    static const char message[] = "quendrel: the shutdown did not finish in time; ending now\n";
    [[maybe_unused]] auto n = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(128 + SIGTERM);
}

void onTerminationSignal(int)
{
    // A second signal, or an event loop that does not get to the first one: end regardless,
    // on the kernel's timer (a clock set or faked in the process cannot move it).
    if (g_terminating)
        onShutdownOverdue(0);
    g_terminating = 1;
    ::alarm(kShutdownGraceSeconds);
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(g_signalFd[0], &byte, 1);
}

// SIGTERM and SIGINT end the event loop, so the application shuts down as when its window
// closes.
void quitOnTerminationSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFd) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalFd[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app, notifier] {
        notifier->setEnabled(false);
        char byte;
        [[maybe_unused]] auto n = ::read(g_signalFd[1], &byte, 1);
        app.quit();
    });
    struct sigaction overdue = {};
    overdue.sa_handler = onShutdownOverdue;
    sigemptyset(&overdue.sa_mask);
    sigaction(SIGALRM, &overdue, nullptr);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Saves a picture of the first screen once the boot has mounted it (the application or the
// error screen), then quits.
void screenshotAndQuit(QQmlApplicationEngine &engine, tolva::Boot &boot, const QString &path)
{
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return;
    auto grab = [window, path, &boot] {
        QDir().mkpath(QFileInfo(path).absolutePath());
        const bool saved = window->grabWindow().save(path);
        if (!saved)
            qCritical("Could not save the screenshot to %s", qPrintable(path));
        // What the picture shows, for whoever checks it (CI): the location, or the start-up's
        // error screen.
        const QString shown = boot.stage() == tolva::Boot::Stage::App && boot.container()
                                  ? boot.container()->read(tolva::appRouterProvider)->location()
                                  : QStringLiteral("(start-up error)");
        std::printf("First screen: %s\n", qPrintable(shown));
        std::fflush(stdout);
        QCoreApplication::exit(saved ? 0 : 1);
    };
    // Let the first screen settle (entrance animations, first data) before the picture.
    QObject::connect(&boot, &tolva::Boot::mounted, window, [window, grab] { QTimer::singleShot(1500, window, grab); });
}

// What the window's first frame (the splash, or the page colour before it) does not show is
// prepared after it, while the boot waits for the course database: the fonts, read on a pool
// thread (the boot waits for them at the mount if they are not in by then), and the compiled
// application, which the loader thread compiles meanwhile so that the mount finds it ready.
void prepareAfterFirstFrame(QQmlApplicationEngine &engine)
{
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return;
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(
        window, &QQuickWindow::frameSwapped, &engine,
        [&engine, once] {
            // Once: a second frame may have been queued before the first call.
            if (!QObject::disconnect(*once))
                return;
            tolva::prepareFontsInBackground();
            new QQmlComponent(&engine, QUrl(QStringLiteral("qrc:/Tolva/shell/TolvaApp.qml")), QQmlComponent::Asynchronous, &engine);
        },
        Qt::QueuedConnection);
}

} // namespace

int main(int argc, char *argv[])
{
    // Whatever the process makes (its files, and those of Qt, the web engine and the other
    // libraries it uses) is for this user only.
    tolva::private_files::restrictNewFileModes();
    tolva::installTerminateReport();
    tolva::prepareWebEngine(tolva::WebEngineRun::application);
    tolva::GuardedApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quendrel"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quendrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("12.1.1"));

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Save a picture of the first screen to <file>, then quit."),
                                  QStringLiteral("file"));
    parser.addOption(screenshot);
    QCommandLineOption services(QStringLiteral("services"),
                                QStringLiteral("Use the web services at <address> instead of the maker's (for example the trial "
                                               "services, http://127.0.0.1:47180). The environment variable QUENDREL_SERVICES "
                                               "does the same."),
                                QStringLiteral("address"));
    parser.addOption(services);
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("A hand-off URL of the share program."), QStringLiteral("[url]"));
    parser.process(app);

    QString servicesError;
    const auto servicesBase = tolva::servicesAddress(parser.value(services),
                                                     qEnvironmentVariable(tolva::kServicesEnvironmentVariable), &servicesError);
    if (!servicesError.isEmpty()) {
        qCritical("%s", qPrintable(servicesError));
        return 2;
    }

    // One application per user: a second start hands its URL to the running one and ends.
    // A screenshot run is a tool's run and stays on its own.
    const QStringList urls = parser.positionalArguments();
    tolva::SingleInstance instance;
    if (!parser.isSet(screenshot)) {
        const QString socketPath = tolva::handoff::instanceSocketPath();
        if (tolva::handoff::sendToRunningInstance(urls, socketPath, 1000))
            return 0;
        instance.listen(socketPath);
    }
    auto &receiver = tolva::HandoffReceiver::instance();
    receiver.didFinishLaunching(urls.isEmpty() ? std::nullopt : std::optional(urls.first()));

    quitOnTerminationSignals(app);
    // On a screen of one pixel per point the splash draws no text (BootSplash.qml): the fonts
    // follow the first frame.
    if (app.devicePixelRatio() <= 1)
        tolva::deferFontLoading();
    tolva::BootServices bootServices = tolva::BootServices::application();
    if (servicesBase) {
        bootServices.extraOverrides.push_back(
            tolva::appConfigProvider.overrideWithValue(tolva::configWithServices(tolva::AppConfig{}, *servicesBase)));
        bootServices.contentStoreBase = *servicesBase + QStringLiteral("/ios");
    }
    tolva::Boot boot(std::move(bootServices));
    tolva::prepareQml();

    // Outlives the engine that uses it.
    tolva::CardImageNetworkFactory networkFactory;
    QQmlApplicationEngine engine;
    tolva::setUpQmlEngine(engine);
    engine.setNetworkAccessManagerFactory(&networkFactory);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Tolva/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    prepareAfterFirstFrame(engine);

    // A click on a reminder that the agent showed: the link opens once the application runs.
    const auto openReminderLink = [&boot](const std::optional<QString> &payload) {
        tolva::ProviderContainer *container = boot.stage() == tolva::Boot::Stage::App ? boot.container() : nullptr;
        if (container)
            container->read(tolva::notificationSinkProvider)->tapped(payload);
        else
            tolva::DesktopNotifier::setLaunchPayload(payload);
    };
    for (const auto &argument : urls) {
        if (const auto click = tolva::notificationClickFromArgument(argument))
            openReminderLink(*click);
    }

    QObject::connect(&instance, &tolva::SingleInstance::argumentsReceived, &engine,
                     [&engine, &receiver, openReminderLink](const QStringList &arguments) {
        for (const auto &url : arguments) {
            if (const auto click = tolva::notificationClickFromArgument(url))
                openReminderLink(*click);
            else
                receiver.openUrl(url);
        }
        if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0))) {
            window->show();
            window->raise();
            window->requestActivate();
        }
    });

    if (parser.isSet(screenshot))
        screenshotAndQuit(engine, boot, parser.value(screenshot));

    QObject::connect(&boot, &tolva::Boot::mounted, &app, [] { qCInfo(lcScreens, "mounted"); });

    // The start-up runs on the event loop; the window shows its splash meanwhile.
    tolva::startDetached(boot.runMain());

    const int code = app.exec();
    // Closing the window or quitting ends the loop above: the running foreground span is
    // written, and an answer or a session's end still being saved finishes, before the exit,
    // which waits for them at most two seconds.
    QCoro::waitFor(boot.finishWritesBeforeExit());
    // The reminder agent delivers what is planned while the application is closed.
    if (!parser.isSet(screenshot)) {
        tolva::handRemindersToAgent(boot.container(), [] {
            const QString agent = tolva::reminderAgentProgram();
            if (!agent.isEmpty())
                QProcess::startDetached(agent, {});
        });
    }
    return code;
}
