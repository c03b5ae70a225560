/*
 * Runs the desktop notifier against a private D-Bus session bus, where a test service holds the
 * freedesktop notifications name, with a fake clock and fake timers installed globally. Each test
 * builds the notifier through makeApplicationNotifier from a container in which a privacy choice
 * is set and onboarding is done. It then schedules reminders and advances the fake timers to check
 * four things: what the service shows, what a click opens in the router, what survives in the
 * pending file, and what is only recorded when no service exists. SetUp brings up the bus and
 * service before the clock and timers, and TearDown releases them in reverse order.
 */
#include "core/clock.h"
#include "features/notifications/local_notifier.h"
#include "features/onboarding_screens/onboarding_providers.h"
#include "features/privacy/privacy_provider.h"
#include "navigation/app_router.h"
#include "support/notification_bus.h"
#include "support/qt_test_helpers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva;

namespace {

using test::PrivateSessionBus;
using test::TestNotificationService;

class DesktopNotifierTest : public ::testing::Test {
protected:
    // Skips instead of failing when dbus-daemon is absent. Two named connections to the same bus
    // keep the service and the notifier on separate clients, so every call really crosses the bus.
    // The object is exported before the well-known name is claimed.
    void SetUp() override
    {
        if (!PrivateSessionBus::available())
            GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon)";
        ASSERT_TRUE(bus.start()) << "the private session bus did not start";
        serviceBus.emplace(QDBusConnection::connectToBus(bus.address, QStringLiteral("tolva-notif-service")));
        clientBus.emplace(QDBusConnection::connectToBus(bus.address, QStringLiteral("tolva-notif-client")));
        ASSERT_TRUE(serviceBus->isConnected() && clientBus->isConnected());
        service = std::make_unique<TestNotificationService>(*serviceBus);
        ASSERT_TRUE(serviceBus->registerObject(QStringLiteral("/org/freedesktop/Notifications"), service.get(),
                                               QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serviceBus->registerService(QStringLiteral("org.freedesktop.Notifications")));
        // The fixed start time keeps ids and due times reproducible. FakeTimers shares the clock,
        // so advancing the timers moves the time the notifier reads.
        clock = std::make_shared<FakeClock>(1778572800000);
        timers = std::make_shared<FakeTimers>(clock);
        Clock::setInstance(clock);
        Timers::setInstance(timers);
    }
    // The notifier and container are released first because they may still use the global timers
    // and clock. The globals are cleared before the service and the connections go. Disconnecting
    // the named connections lets the next test reuse the same names.
    void TearDown() override
    {
        notifier.reset();
        container.reset();
        Timers::setInstance(nullptr);
        Clock::setInstance(nullptr);
        service.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("tolva-notif-service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("tolva-notif-client"));
    }

    // The container is built on the first call and reused afterwards, so a later notifier in the
    // same test shares its router and state. The pending file lives in the per-test temporary
    // directory, so a later notifier reads what an earlier one wrote.
    std::shared_ptr<DesktopNotifier> makeNotifier()
    {
        if (!container) {
            container = std::make_unique<ProviderContainer>(std::vector<Override>{appRouterOverride()});
            container->readNotifier(privacyProvider).set(PrivacyChoice{});
            container->readNotifier(onboardingDoneProvider).set(true);
        }
        return std::dynamic_pointer_cast<DesktopNotifier>(
            makeApplicationNotifier(*container, *clientBus, dir.filePath(QStringLiteral("support/pending_notifications.json"))));
    }

    // The id and the due time both come from now plus inMs, so distinct offsets give distinct ids.
    // A negative offset gives a time already past.
    ScheduledNotification reminder(qint64 inMs, QString title, std::optional<QString> payload = std::nullopt) const
    {
        ScheduledNotification n;
        n.id = clock->nowMs() + inMs;
        n.title = std::move(title);
        n.body = QStringLiteral("Body of ") + n.title;
        n.when = QDateTime::fromMSecsSinceEpoch(clock->nowMs() + inMs);
        n.payload = std::move(payload);
        return n;
    }

    PrivateSessionBus bus;
    std::optional<QDBusConnection> serviceBus;
    std::optional<QDBusConnection> clientBus;
    std::unique_ptr<TestNotificationService> service;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<FakeTimers> timers;
    QTemporaryDir dir;
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<DesktopNotifier> notifier;
};

} // namespace

TEST_F(DesktopNotifierTest, ShowsOnTimeThroughTheServiceAndAClickOpensTheLocation)
{
    notifier = makeNotifier();
    test::await(notifier->init());
    EXPECT_TRUE(test::await(notifier->hasPermission()));

    test::await(notifier->schedule(reminder(-1000, "past")));
    test::await(notifier->schedule(reminder(60000, "review", QStringLiteral(R"({"url":"/learn?mode=review"})"))));
    ScheduledNotification wide = reminder(120000, "wide id");
    // (1 << 31) + 5 is 2147483653, which does not fit in 31 bits. It is due after "review", so it
    // sits at index 1 of pending().
    wide.id = (qint64(1) << 31) + 5;
    test::await(notifier->schedule(wide));
    ASSERT_EQ(notifier->pending().size(), 2u) << "a time in the past is dropped";
    EXPECT_EQ(notifier->pending()[1].id, 5) << "the low 31 bits of the id";

    // 59000 of the 60000 ms delay shows nothing. The next 1000 ms reaches the due time, and
    // processUntil waits for the D-Bus round trip to finish.
    timers->advance(59000);
    test::processEvents();
    EXPECT_TRUE(service->shown.empty()) << "not before its time";
    timers->advance(1000);
    ASSERT_TRUE(test::processUntil([&] { return service->shown.size() == 1; }));
    EXPECT_EQ(service->shown[0].appName, "Quendrel");
    EXPECT_EQ(service->shown[0].summary, "review");
    EXPECT_EQ(service->shown[0].body, "Body of review");
    EXPECT_TRUE(service->shown[0].actions.contains("default"));
    // delivered() counts notifications handed to the service, while recorded() stays empty because
    // a service exists.
    ASSERT_TRUE(test::processUntil([&] { return notifier->delivered().size() == 1; }));
    EXPECT_TRUE(notifier->recorded().empty());

    auto router = container->read(appRouterProvider);
    EXPECT_NE(router->location(), "/learn?mode=review");
    // Clicking the default action hands the payload's url to the router, which the test polls for.
    service->click(service->shown[0].id);
    ASSERT_TRUE(test::processUntil([&] { return router->location() == "/learn?mode=review"; }));

    // cancelAll closes the notification already shown and drops the pending wide-id reminder, so
    // ten more minutes show nothing new.
    test::await(notifier->cancelAll());
    ASSERT_TRUE(test::processUntil([&] { return service->closed.size() == 1; }));
    EXPECT_EQ(service->closed[0], service->shown[0].id);
    timers->advance(600000);
    test::processEvents();
    EXPECT_EQ(service->shown.size(), 1u) << "cancelled before its time";
}

TEST_F(DesktopNotifierTest, AStartByAClickOnAReminderOpensItsLink)
{
    // The launch payload is static for the process. The first notifier's init applies it to the
    // router.
    DesktopNotifier::setLaunchPayload(QStringLiteral(R"({"url":"/learn?mode=review"})"));
    notifier = makeNotifier();
    auto router = container->read(appRouterProvider);
    EXPECT_NE(router->location(), "/learn?mode=review");
    test::await(notifier->init());
    ASSERT_TRUE(test::processUntil([&] { return router->location() == "/learn?mode=review"; }));

    // Once only: a later notifier of the same process was not started by it.
    router->go(QStringLiteral("/"));
    auto later = makeNotifier();
    test::await(later->init());
    test::processEvents();
    EXPECT_EQ(router->location(), "/");
}

TEST_F(DesktopNotifierTest, ThePendingListOutlivesTheApplication)
{
    notifier = makeNotifier();
    test::await(notifier->init());
    test::await(notifier->schedule(reminder(60000, "soon")));
    test::await(notifier->schedule(reminder(3600000, "later")));
    // Releasing the notifier stands for closing the application. The reminders survive only
    // through the pending file.
    notifier.reset();

    clock->advance(120000); // the first one fell due while the application was closed
    // The reopened notifier drops "soon", whose time passed while it was closed, instead of
    // showing it late, and keeps "later".
    notifier = makeNotifier();
    test::await(notifier->init());
    ASSERT_EQ(notifier->pending().size(), 1u);
    EXPECT_EQ(notifier->pending()[0].title, "later");
    timers->advance(3600000);
    ASSERT_TRUE(test::processUntil([&] { return service->shown.size() == 1; }));
    EXPECT_EQ(service->shown[0].summary, "later");
}

TEST_F(DesktopNotifierTest, WithoutANotificationServiceItRecordsWhatItWouldShow)
{
    // With the name released, hasPermission reports false and a due reminder goes to recorded()
    // instead of the service.
    serviceBus->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    notifier = makeNotifier();
    test::await(notifier->init());
    EXPECT_FALSE(test::await(notifier->hasPermission()));
    test::await(notifier->schedule(reminder(1000, "alone")));
    timers->advance(1000);
    ASSERT_TRUE(test::processUntil([&] { return notifier->recorded().size() == 1; }));
    EXPECT_EQ(notifier->recorded()[0].title, "alone");
    EXPECT_TRUE(service->shown.empty());
}

