// The main application's entry point: the process's set-up, then the window and the boot
// (app/shell/), then what runs after the window closes.

#include "core/async.h"
#include "core/guarded_application.h"
#include "core/utils/heap_pages.h"
#include "design_system/fonts.h"
#include "design_system/web_engine_setup.h"
#include "features/images/card_image_network.h"
#include "features/notifications/reminder_agent.h"
#include "features/product/app_config_providers.h"
#include "features/product/services_address.h"
#include "features/sharing/handoff_receiver.h"
#include "handoff/private_files.h"
#include "qml_engine/local_pictures.h"
#include "qml_engine/qml_support.h"
#include "shell/boot.h"
#include "shell/command_line.h"
#include "shell/first_screen.h"
#include "shell/launch_requests.h"
#include "shell/single_instance.h"
#include "shell/termination_signals.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QQmlApplicationEngine>

// When screens are shown, for the start-up benchmarks ("tolva.screens.info=true" in
// QT_LOGGING_RULES); silent otherwise. TolvaAsyncView writes to the same category.
Q_LOGGING_CATEGORY(lcScreens, "tolva.screens", QtWarningMsg)

int main(int argc, char *argv[])
{
    // First: the allocations of the start, many and small, then come in 2 MiB pages.
    tolva::backHeapWithHugePages(std::size_t(32) << 20);
    // Whatever the process makes (its files, and those of Qt, the web engine and the other
    // libraries it uses) is for this user only.
    tolva::private_files::restrictNewFileModes();
    tolva::installTerminateReport();
    tolva::prepareWebEngine(tolva::WebEngineRun::application);
    tolva::GuardedApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quendrel"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quendrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("12.1.1"));

    const auto line = tolva::CommandLine::parse(app);
    if (!line.error.isEmpty()) {
        qCritical("%s", qPrintable(line.error));
        return 2;
    }
    // One application per user: a second start hands its URLs to the running one and ends.
    tolva::SingleInstance instance;
    if (tolva::handToRunningInstance(instance, line.urls, line.screenshotPath.has_value()))
        return 0;
    tolva::HandoffReceiver::instance().didFinishLaunching(line.urls.isEmpty() ? std::nullopt : std::optional(line.urls.first()));
    tolva::quitOnTerminationSignals(app);

    // On a screen of one pixel per point the splash draws no text (BootSplash.qml): the fonts
    // follow the first frame.
    if (app.devicePixelRatio() <= 1)
        tolva::deferFontLoading();
    tolva::BootServices bootServices = tolva::BootServices::application();
    if (line.servicesBase) {
        bootServices.extraOverrides.push_back(
            tolva::appConfigProvider.overrideWithValue(tolva::configWithServices(tolva::AppConfig{}, *line.servicesBase)));
        bootServices.contentStoreBase = *line.servicesBase + QStringLiteral("/ios");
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
    tolva::prepareAfterFirstFrame(engine);
    tolva::followLaunchRequests(engine, boot, instance, line.urls);
    if (line.screenshotPath)
        tolva::saveFirstScreenAndQuit(engine, boot, *line.screenshotPath);
    QObject::connect(&boot, &tolva::Boot::mounted, &app, [] { qCInfo(lcScreens, "mounted"); });

    // The start-up runs on the event loop; the window shows its splash meanwhile.
    tolva::startDetached(boot.runMain());
    const int code = app.exec();

    // Closing the window or quitting ends the loop above: the running foreground span is
    // written, and an answer or a session's end still being saved finishes, before the exit,
    // which waits for them at most two seconds.
    QCoro::waitFor(boot.finishWritesBeforeExit());
    // The reminder agent delivers what is planned while the application is closed.
    if (!line.screenshotPath) {
        tolva::handRemindersToAgent(boot.container(), [] {
            const QString agent = tolva::reminderAgentProgram();
            if (!agent.isEmpty())
                QProcess::startDetached(agent, {});
        });
    }
    return code;
}
