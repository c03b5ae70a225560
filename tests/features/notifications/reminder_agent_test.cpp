#include "features/notifications/notification_texts.h"
#include "features/notifications/notifications.h"
#include "features/notifications/reminder_agent.h"
#include "features/notifications/reminder_autostart.h"
#include "features/notifications/reminders_fixture.h"
#include "core/log.h"
#include "support/file_modes.h"
#include "support/notification_bus.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <limits>
#include <set>

#include <sys/stat.h>

using namespace tolva;
using test::PrivateSessionBus;
using test::TestNotificationService;

namespace {
QString agentText(const QString &key, const NotifArgs &args = {})
{
    return test::await(NotificationStrings::load(QStringLiteral("en")))->resolve(key, args).value_or(QStringLiteral("<missing>"));
}

constexpr qint64 kHour = 3600000;

// The application and the agent on a private session bus with a notification service, each on
// its own connection, over a real course database and a fake clock.
class ReminderAgentTest : public test::RemindersTest {
protected:
    void SetUp() override
    {
        test::RemindersTest::SetUp();
        if (!PrivateSessionBus::available())
            GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon)";
        ASSERT_TRUE(bus.start()) << "the private session bus did not start";
        serviceBus.emplace(QDBusConnection::connectToBus(bus.address, QStringLiteral("tolva-agent-service")));
        appBus.emplace(QDBusConnection::connectToBus(bus.address, QStringLiteral("tolva-agent-app")));
        agentBus.emplace(QDBusConnection::connectToBus(bus.address, QStringLiteral("tolva-agent-agent")));
        ASSERT_TRUE(serviceBus->isConnected() && appBus->isConnected() && agentBus->isConnected());
        service = std::make_unique<TestNotificationService>(*serviceBus);
        ASSERT_TRUE(serviceBus->registerObject(QStringLiteral("/org/freedesktop/Notifications"), service.get(),
                                               QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serviceBus->registerService(QStringLiteral("org.freedesktop.Notifications")));
        pendingFile = _dir.filePath(QStringLiteral("support/pending_notifications.json"));
        autostart = {_dir.filePath(QStringLiteral("config/autostart/quendrel-reminders.desktop")),
                     QStringLiteral("/opt/quendrel/bin/quendrel-reminders"), _dir.filePath(QStringLiteral("support/reminders_consent"))};
    }

    void TearDown() override
    {
        agent.reset();
        appNotifier.reset();
        container.reset();
        test::RemindersTest::TearDown();
        service.reset();
        for (const char *name : {"tolva-agent-service", "tolva-agent-app", "tolva-agent-agent"})
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
    }

    // A learner who learnt on the last three days, the last time two hours ago, and stops: ten
    // cards fall due in 12 hours, ten in 30 and ten in 60.
    void learnerWhoStopsToday()
    {
        installedDaysAgo(1);
        std::vector<test::CardSpec> cards;
        std::vector<test::StatSpec> stats;
        const double nowS = double(clock->nowMs()) / 1000.0;
        for (int i = 1; i <= 30; ++i) {
            cards.push_back(test::card(i));
            stats.push_back(test::stat(i, 1).due(nowS + (i <= 10 ? 12 : i <= 20 ? 30 : 60) * 3600.0));
        }
        addCards(cards);
        addStats(stats);
        for (int daysAgo = 2; daysAgo >= 0; --daysAgo) {
            const double at = double(clock->nowMs() - daysAgo * 24 * kHour - 2 * kHour);
            exec(QStringLiteral("INSERT INTO stat (date, name, value) VALUES (?, 'nbCardReviewed', ?), (?, 'nbCardKnown', ?)"),
                 {at, QString::number(10 * (3 - daysAgo)), at, QString::number(10 * (3 - daysAgo))});
        }
    }

    ProviderContainer &startApplication()
    {
        auto &c = makeContainer({notificationSinkProvider.overrideWith([this](Ref &ref) -> LocalNotifierPtr {
                                     auto made = makeApplicationNotifier(ref.container(), *appBus, pendingFile);
                                     appNotifier = std::dynamic_pointer_cast<DesktopNotifier>(made);
                                     return made;
                                 }),
                                 reminderAutostartProvider.overrideWith([this](Ref &) { return autostart; })});
        test::await(c.readNotifier(notificationsProvider).initAndRefresh());
        return c;
    }

    // As the application's end does: the agent is started only when something is planned.
    void closeApplication()
    {
        handRemindersToAgent(container.get(), [this] { ++agentStarts; });
        appNotifier.reset();
        container.reset();
    }

    bool startAgent()
    {
        // The test's process plays the application.
        agent = std::make_unique<ReminderAgent>(*agentBus, pendingFile, QCoreApplication::applicationFilePath(),
                                                [this](const QStringList &arguments) { launches.push_back(arguments); });
        return test::await(agent->start());
    }

    // Waits until the notification service has read all that `from` sent before: the bus hands
    // one connection's messages over in order, so the answer to a later call comes after them.
    static bool serviceReadAllFrom(QDBusConnection &from)
    {
        const QDBusPendingCall ping = from.asyncCall(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities")));
        return test::processUntil([&] { return ping.isFinished(); });
    }

    // Moves the clock to `hours` after the test's start, firing the timers on the way.
    void advanceTo(qint64 hours)
    {
        timers->advance(start + hours * kHour - clock->nowMs());
        test::processEvents();
    }

    std::vector<QString> bodies() const
    {
        std::vector<QString> out;
        for (const auto &s : service->shown)
            out.push_back(s.body);
        return out;
    }

    PrivateSessionBus bus;
    std::optional<QDBusConnection> serviceBus;
    std::optional<QDBusConnection> appBus;
    std::optional<QDBusConnection> agentBus;
    std::unique_ptr<TestNotificationService> service;
    QString pendingFile;
    ReminderAutostart autostart;
    std::shared_ptr<DesktopNotifier> appNotifier;
    std::unique_ptr<ReminderAgent> agent;
    int agentStarts = 0;
    std::vector<QStringList> launches;
    qint64 start = 0;
};
} // namespace

TEST_F(ReminderAgentTest, ALearnerWhoStopsTodayIsRemindedWhileTheApplicationIsClosedAndNothingTwice)
{
    learnerWhoStopsToday();
    start = clock->nowMs();
    test::await(startApplication().readNotifier(notificationsProvider).setActivated(true));
    ASSERT_TRUE(QFile::exists(autostart.entryFile)) << "reminders are on: the agent starts at login";
    EXPECT_TRUE(QFile(autostart.entryFile).open(QIODevice::ReadOnly));
    ASSERT_FALSE(appNotifier->pending().empty());

    closeApplication();
    EXPECT_EQ(agentStarts, 1) << "the application starts the agent when it quits with something planned";
    ASSERT_TRUE(startAgent()) << "as the autostart entry would";

    const NotifArgs streak{{"NUM_DAYS", "4"}};
    const auto review = [](const char *key, const char *due) {
        return agentText(QString::fromLatin1(key),
                         {{"nbToReview", due}, {"nbCardsKnown", "30"}, {"lngName", "German"}, {"xSeconds", "10"}});
    };
    advanceTo(20);
    ASSERT_TRUE(test::processUntil([&] { return service->shown.size() == 2; }));
    EXPECT_EQ(service->shown[0].summary, agentText("evergreenPushMsg1Title")) << "the day's message, 25 minutes after the plan";
    EXPECT_EQ(service->shown[1].body, agentText("reviewCardsIncreaseStreak", streak));
    advanceTo(24);
    ASSERT_TRUE(test::processUntil([&] { return service->shown.size() == 3; }));
    EXPECT_EQ(service->shown[2].body, review("cardsToReviewNotif_1", "10"));
    advanceTo(48);
    ASSERT_TRUE(test::processUntil([&] { return service->shown.size() == 4; }));
    EXPECT_EQ(service->shown[3].body, review("cardsToReviewNotif_3", "20"));
    for (const auto &s : service->shown)
        EXPECT_EQ(s.sender, agentBus->baseService()) << "the agent delivers while the application is closed";

    // A click starts the application (or raises it) with the reminder's link.
    service->click(service->shown[0].id);
    service->click(service->shown[3].id);
    ASSERT_TRUE(test::processUntil([&] { return launches.size() == 2; }));
    EXPECT_EQ(launches[0], QStringList{notificationClickArgument(QStringLiteral(R"({"url":"","target":"all","type":"EG"})"))});
    EXPECT_EQ(launches[1], QStringList{notificationClickArgument(std::nullopt)});

    // The application starts: the agent hands over, and what it showed is not shown again.
    const size_t beforeStart = service->shown.size();
    auto &app = startApplication();
    EXPECT_TRUE(agent->handedOver());
    EXPECT_EQ(localParam("evergreen_seen_evergreenPushMsg1Title"), "true") << "shown by the agent: seen";
    for (const auto &n : appNotifier->pending())
        EXPECT_NE(n.title, agentText("evergreenPushMsg1Title"));
    advanceTo(48 + 30 * 24);
    // Delivered through the bus: it arrives after the clock moved, each reminder in its message.
    ASSERT_TRUE(serviceReadAllFrom(*appBus));
    ASSERT_GT(service->shown.size(), beforeStart);
    for (size_t i = beforeStart; i < service->shown.size(); ++i)
        EXPECT_EQ(service->shown[i].sender, appBus->baseService()) << "only the application delivers while it runs";
    std::set<std::pair<QString, QString>> seen;
    for (const auto &s : service->shown)
        EXPECT_TRUE(seen.insert({s.summary, s.body}).second) << "shown twice: " << s.body.toStdString();

    // Reminders off: the entry is gone, nothing is planned, and nothing arrives.
    test::await(app.readNotifier(notificationsProvider).setActivated(false));
    EXPECT_FALSE(QFile::exists(autostart.entryFile));
    closeApplication();
    EXPECT_EQ(agentStarts, 1) << "nothing planned: no agent";
    EXPECT_FALSE(startAgent()) << "an agent started all the same ends at once";
    const size_t beforeOff = service->shown.size();
    advanceTo(48 + 38 * 24);
    EXPECT_EQ(service->shown.size(), beforeOff);
}

// The account's switch (on by default, and synchronised from the learner's other devices) plans
// reminders on a device where the learner was never asked; the learner's answer on this device
// stands over it, and only a yes here lets them reach a closed application, at login or when it
// quits.
TEST_F(ReminderAgentTest, RemindersReachAClosedApplicationOnlyAfterTheLearnersYesOnThisDevice)
{
    learnerWhoStopsToday();
    startApplication();
    ASSERT_FALSE(appNotifier->pending().empty()) << "the switch is on by default";
    EXPECT_FALSE(QFile::exists(autostart.entryFile)) << "the very first start, nobody asked yet";
    closeApplication();
    EXPECT_EQ(agentStarts, 0);

    // "Not now" on this device, then a synchronisation brings the account's switch on (a yes on
    // another device), as it writes the row.
    auto &declined = startApplication();
    test::await(declined.readNotifier(notificationsProvider).setActivated(false));
    exec(QStringLiteral("INSERT OR REPLACE INTO variable (name, value) VALUES ('isLocalNotificationsActivated', 'true')"));
    declined.readNotifier(notificationsProvider).syncSucceeded();
    test::await(declined.readNotifier(notificationsProvider).refresh());
    EXPECT_TRUE(appNotifier->pending().empty()) << "the answer on this device stands";
    EXPECT_FALSE(QFile::exists(autostart.entryFile));
    closeApplication();
    EXPECT_EQ(agentStarts, 0);

    // Yes on this device: kept across starts and over a "Not now" on another device, until the
    // learner turns reminders off here.
    test::await(startApplication().readNotifier(notificationsProvider).setActivated(true));
    EXPECT_TRUE(QFile::exists(autostart.entryFile));
    exec(QStringLiteral("UPDATE variable SET value = 'false' WHERE name = 'isLocalNotificationsActivated'"));
    container->readNotifier(notificationsProvider).syncSucceeded();
    test::await(container->readNotifier(notificationsProvider).refresh());
    EXPECT_FALSE(appNotifier->pending().empty()) << "another device's answer does not empty this one's plan";
    EXPECT_TRUE(QFile::exists(autostart.entryFile));
    closeApplication();
    EXPECT_EQ(agentStarts, 1);
    auto &later = startApplication();
    EXPECT_FALSE(appNotifier->pending().empty());
    EXPECT_TRUE(QFile::exists(autostart.entryFile)) << "the next start keeps it";
    test::await(later.readNotifier(notificationsProvider).setActivated(false));
    exec(QStringLiteral("UPDATE variable SET value = 'true' WHERE name = 'isLocalNotificationsActivated'"));
    test::await(later.readNotifier(notificationsProvider).refresh());
    EXPECT_FALSE(QFile::exists(autostart.entryFile)) << "the last answer here was no";
    closeApplication();
    EXPECT_EQ(agentStarts, 1);
}

// An agent whose session ended (its bus gone) has nobody to show reminders to: it ends too.
TEST_F(ReminderAgentTest, TheAgentEndsWhenItsSessionBusGoesAway)
{
    learnerWhoStopsToday();
    test::await(startApplication().readNotifier(notificationsProvider).setActivated(true));
    closeApplication();
    ASSERT_TRUE(startAgent());
    QSignalSpy finished(agent.get(), &ReminderAgent::finished);
    test::processEvents();
    EXPECT_FALSE(agent->isFinished()) << "reminders are planned";
    bus.daemon.kill();
    ASSERT_TRUE(test::processUntil([&] { return agent->isFinished(); }));
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(ReminderAgentTest, AReminderMissedWhileTheMachineWasOffIsShownOnceWhenLittleLateAndOutsideTheQuietHours)
{
    struct Case {
        const char *name;
        int localHour;
        qint64 lateMs;
        bool quietHours;
        bool shown;
    };
    const std::vector<Case> cases{
        {"a review reminder an hour late", 15, kHour, true, true},
        {"a review reminder four hours late", 15, 4 * kHour, true, false},
        {"just under the limit", 15, kLateReminderLimitMs - 60000, false, true},
        {"a review reminder an hour late in the quiet hours", 2, kHour, true, false},
        {"a streak reminder an hour late at night", 2, kHour, false, true},
    };
    for (const auto &c : cases) {
        service->shown.clear();
        clock->set(QDateTime(QDate(2026, 5, 12), QTime(c.localHour, 0), test::remindersParis()).toMSecsSinceEpoch());
        nlohmann::ordered_json plan = nlohmann::ordered_json::array();
        for (const auto &[title, when] : {std::pair{"missed", clock->nowMs() - c.lateMs}, std::pair{"later", clock->nowMs() + kHour}})
            plan.push_back({{"id", when & 0x7fffffff}, {"title", title}, {"body", "b"}, {"when", when}, {"badge", 0},
                            {"payload", nullptr}, {"shownMark", nullptr}, {"quietHours", c.quietHours}});
        QDir().mkpath(QFileInfo(pendingFile).absolutePath());
        QFile file(pendingFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(plan.dump()));
        file.close();

        ASSERT_TRUE(startAgent()) << c.name;
        ASSERT_EQ(agent->notifier().pending().size(), 1u) << c.name << ": the missed one is out of the plan";
        if (c.shown)
            ASSERT_TRUE(test::processUntil([&] { return !service->shown.empty(); })) << c.name;
        // The service receives in the order shown: a missed one shown at the start comes first.
        timers->advance(kHour);
        ASSERT_TRUE(test::processUntil([&] { return !service->shown.empty() && service->shown.back().summary == "later"; })) << c.name;
        std::vector<QString> summaries;
        for (const auto &s : service->shown)
            summaries.push_back(s.summary);
        const std::vector<QString> expected = c.shown ? std::vector<QString>{"missed", "later"} : std::vector<QString>{"later"};
        EXPECT_EQ(summaries, expected) << c.name;
        EXPECT_FALSE(agent->isFinished()) << c.name << ": its reminders are still on screen for a click";
        for (const auto &s : service->shown)
            service->dismiss(s.id);
        EXPECT_TRUE(test::processUntil([&] { return agent->isFinished(); })) << c.name << ": nothing left";
        agent.reset();
    }
}

TEST_F(ReminderAgentTest, TheAgentDeliversNothingWhileTheApplicationRunsOrAnotherAgentDoes)
{
    learnerWhoStopsToday();
    startApplication();
    ASSERT_FALSE(appNotifier->pending().empty());
    EXPECT_FALSE(startAgent()) << "the application owns delivery while it runs";

    closeApplication();
    ASSERT_TRUE(startAgent());
    auto second = std::make_unique<ReminderAgent>(QDBusConnection::connectToBus(bus.address, QStringLiteral("tolva-agent-second")),
                                                  pendingFile, QCoreApplication::applicationFilePath(), nullptr);
    EXPECT_FALSE(test::await(second->start())) << "one agent delivers";
    second.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("tolva-agent-second"));

    // Shown reminders keep the agent for their clicks, for a while.
    timers->advance(25 * 60000);
    ASSERT_TRUE(test::processUntil([&] { return service->shown.size() == 1; }));
    startApplication();
    EXPECT_TRUE(agent->handedOver());
    test::processEvents();
    EXPECT_FALSE(agent->isFinished());
    timers->advance(ReminderAgent::kClickWindowMs);
    EXPECT_TRUE(test::processUntil([&] { return agent->isFinished(); }));
}

TEST_F(ReminderAgentTest, AnEvergreenMessageThatTheApplicationShowsIsSeen)
{
    installedDaysAgo(1);
    auto &app = startApplication();
    const QString welcome = agentText("evergreenPushMsg1Title");
    timers->advance(25 * 60000);
    ASSERT_TRUE(test::processUntil([&] { return localParam("evergreen_seen_evergreenPushMsg1Title") == "true"; }));
    ASSERT_EQ(service->shown.size(), 1u);
    EXPECT_EQ(service->shown[0].summary, welcome);
    test::await(app.readNotifier(notificationsProvider).refresh());
    for (const auto &n : appNotifier->pending())
        EXPECT_NE(n.title, welcome) << "shown once";
}

namespace {
// A plan of two good reminders, in one and two hours, around `between`.
nlohmann::ordered_json planAround(qint64 nowMs, const nlohmann::ordered_json &between)
{
    const auto entry = [](const char *title, qint64 when) {
        return nlohmann::ordered_json{{"id", when & 0x7fffffff}, {"title", title}, {"body", "b"},       {"when", when},
                                      {"badge", 0},                {"payload", nullptr}, {"shownMark", nullptr}, {"quietHours", false}};
    };
    return nlohmann::ordered_json::array({entry("first", nowMs + kHour), between, entry("second", nowMs + 2 * kHour)});
}

void writePlan(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}
} // namespace

namespace {
// Stands between a process and the bus: passes the bytes both ways and, once the process sends a
// call of `cutAt`, drops that call and closes both sides, as a bus that goes away during the call.
class BusCutter : public QObject {
public:
    BusCutter(const QString &busAddress, const QString &listenPath, QByteArray cutAt)
        : _bus(busAddress.section(QLatin1Char('='), 1).section(QLatin1Char(','), 0, 0))
        , _cutAt(std::move(cutAt))
    {
        _server.listen(listenPath);
        connect(&_server, &QLocalServer::newConnection, this, [this] {
            auto *process = _server.nextPendingConnection();
            auto *bus = new QLocalSocket(process);
            bus->connectToServer(_bus);
            auto sent = std::make_shared<QByteArray>();
            connect(process, &QLocalSocket::readyRead, bus, [this, process, bus, sent] {
                const QByteArray bytes = process->readAll();
                *sent += bytes;
                if (sent->contains(_cutAt)) {
                    cut = true;
                    bus->abort();
                    process->abort();
                    return;
                }
                bus->write(bytes);
            });
            connect(bus, &QLocalSocket::readyRead, process, [process, bus] { process->write(bus->readAll()); });
        });
    }
    QString address() const { return QStringLiteral("unix:path=") + _server.fullServerName(); }
    bool cut = false;

private:
    QLocalServer _server;
    QString _bus;
    QByteArray _cutAt;
};
} // namespace

// The agent's program, started as the application quits in a session that ends at that moment:
// whichever of its first calls the bus goes away during, the agent ends, and does not wait.
TEST_F(ReminderAgentTest, TheAgentProgramEndsWhenItsBusGoesDuringItsStart)
{
    ASSERT_TRUE(bus.address.startsWith(QStringLiteral("unix:path="))) << qPrintable(bus.address);
    const QString data = _dir.filePath(QStringLiteral("agent-data"));
    writePlan(data + QStringLiteral("/quendrel/support/pending_notifications.json"),
              QByteArray::fromStdString(planAround(QDateTime::currentMSecsSinceEpoch() + 24 * kHour, nlohmann::ordered_json())[0].dump())
                  .prepend('[')
                  .append(']'));
    // Claiming its name, then asking whether the application holds its own.
    for (const char *call : {"RequestName", "NameHasOwner"}) {
        SCOPED_TRACE(call);
        BusCutter cutter(bus.address, _dir.filePath(QStringLiteral("cut-at-%1").arg(QLatin1String(call))), call);
        QProcess agentProcess;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), cutter.address());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        agentProcess.setProcessEnvironment(env);
        agentProcess.start(QStringLiteral(TOLVA_REMINDERS_BIN), {});
        ASSERT_TRUE(agentProcess.waitForStarted());
        ASSERT_TRUE(test::processUntil([&] { return cutter.cut || agentProcess.state() == QProcess::NotRunning; }, 30000));
        EXPECT_TRUE(cutter.cut) << "the agent made no such call: " << agentProcess.readAllStandardError().toStdString();
        EXPECT_TRUE(test::processUntil([&] { return agentProcess.state() == QProcess::NotRunning; }, 60000))
            << "the agent outlived its bus";
        EXPECT_EQ(agentProcess.exitStatus(), QProcess::NormalExit);
        if (agentProcess.state() != QProcess::NotRunning) {
            agentProcess.kill();
            agentProcess.waitForFinished();
        }
    }
}

// A plan entry that another version or another program wrote wrong is skipped with a log line;
// the others are delivered and the agent ends as usual.
TEST_F(ReminderAgentTest, ABadEntryOfThePlanIsSkippedAndTheOthersAreDelivered)
{
    using Json = nlohmann::ordered_json;
    const qint64 now = clock->nowMs();
    const Json good = planAround(now, Json())[0];
    const auto with = [&](const char *key, Json value) {
        Json entry = good;
        entry["id"] = 77;
        entry["title"] = "bad";
        entry[key] = std::move(value);
        return entry;
    };
    Json noId = with("title", "bad");
    noId.erase("id");
    const struct {
        const char *name;
        Json entry;
    } cases[] = {
        {"a badge that is a text", with("badge", "3")},
        {"a badge out of range", with("badge", qint64(1) << 40)},
        {"a title that is a number", with("title", 5)},
        {"a time that is a text", with("when", "tomorrow")},
        {"a time before 1970", with("when", -kHour)},
        {"a time past the year 9999", with("when", std::numeric_limits<quint64>::max())},
        {"a payload that is a list", with("payload", Json::array({1}))},
        {"quiet hours that are a number", with("quietHours", 1)},
        {"no id", noId},
        {"not an object", Json("reminder")},
    };
    for (const auto &c : cases) {
        service->shown.clear();
        writePlan(pendingFile, QByteArray::fromStdString(planAround(now, c.entry).dump()));
        LogCapture log;
        ASSERT_TRUE(startAgent()) << c.name;
        EXPECT_EQ(agent->notifier().pending().size(), 2u) << c.name;
        EXPECT_EQ(log.withTag(QStringLiteral("notif")).size(), 1u) << c.name << ": the bad entry is logged";
        timers->advance(2 * kHour);
        ASSERT_TRUE(test::processUntil([&] { return service->shown.size() == 2; })) << c.name;
        EXPECT_EQ(service->shown[0].summary, "first") << c.name;
        EXPECT_EQ(service->shown[1].summary, "second") << c.name;
        for (const auto &s : service->shown)
            service->dismiss(s.id);
        EXPECT_TRUE(test::processUntil([&] { return agent->isFinished(); })) << c.name;
        agent.reset();
        clock->set(now);
    }
}

// The plan and the seen marks come from files another program may have replaced: they are read
// only as regular files of reasonable size, never through a link (the file it leads to is
// neither read nor written), and a pipe in their place holds nothing up.
TEST_F(ReminderAgentTest, ThePlanAndTheMarksAreReadOnlyFromSmallRegularFiles)
{
    const QByteArray plan = QByteArray::fromStdString(planAround(clock->nowMs(), nlohmann::ordered_json())[0].dump());
    const QString elsewhere = _dir.filePath(QStringLiteral("elsewhere.json"));
    struct Case {
        const char *name;
        std::function<void(const QString &path, const QByteArray &valid)> place;
    };
    const Case cases[] = {
        {"a link to a valid file",
         [&](const QString &path, const QByteArray &valid) {
             writePlan(elsewhere, valid);
             QDir().mkpath(QFileInfo(path).absolutePath());
             ASSERT_TRUE(QFile::link(elsewhere, path));
         }},
        {"a file past the size limit", [&](const QString &path, const QByteArray &valid) { writePlan(path, valid + QByteArray(2 << 20, ' ')); }},
        {"a pipe",
         [&](const QString &path, const QByteArray &) {
             QDir().mkpath(QFileInfo(path).absolutePath());
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         }},
    };
    for (const Case &c : cases) {
        QFile::remove(pendingFile);
        QFile::remove(elsewhere);
        c.place(pendingFile, "[" + plan + "]");
        LogCapture log;
        EXPECT_FALSE(startAgent()) << c.name << ": nothing to deliver";
        EXPECT_EQ(log.withTag(QStringLiteral("notif")).size(), 1u) << c.name;
        agent.reset();
        if (QFile::exists(elsewhere))
            EXPECT_EQ(bytesOf(elsewhere), "[" + plan + "]") << c.name << ": the file the link leads to is untouched";

        DesktopNotifier reader(*appBus, pendingFile);
        const QString marks = shownMarksFile(pendingFile);
        QFile::remove(marks);
        QFile::remove(elsewhere);
        c.place(marks, R"(["evergreen_seen_x"])");
        EXPECT_EQ(reader.takeShownMarks(), std::vector<QString>()) << c.name;
        QFile::remove(marks);
    }
}

// What the application and the agent write about reminders is the learner's alone, at every
// level of the folders they make, whatever the process's mask.
TEST_F(ReminderAgentTest, TheRemindersFilesAreTheLearnersAlone)
{
    const test::ScopedUmask usual;
    pendingFile = _dir.filePath(QStringLiteral("data/quendrel/support/pending_notifications.json"));
    learnerWhoStopsToday();
    start = clock->nowMs();
    startApplication();
    closeApplication();
    ASSERT_TRUE(startAgent());
    advanceTo(20);
    ASSERT_TRUE(test::processUntil([&] { return QFile::exists(shownMarksFile(pendingFile)); }));
    for (const char *level : {"data", "data/quendrel", "data/quendrel/support"})
        EXPECT_EQ(test::modeOf(_dir.filePath(QString::fromLatin1(level))), 0700) << level;
    EXPECT_EQ(test::modeOf(pendingFile), 0600);
    EXPECT_EQ(test::modeOf(shownMarksFile(pendingFile)), 0600);
}

// The agent looks before each delivery and each write of the plan: once the application holds
// its name (its hand-over still on the way, or given up), the agent shows nothing more and
// leaves the plan as the application wrote it.
TEST_F(ReminderAgentTest, TheAgentStopsOnceTheApplicationRunsEvenBeforeItsHandOver)
{
    learnerWhoStopsToday();
    start = clock->nowMs();
    startApplication();
    closeApplication();
    ASSERT_TRUE(startAgent());
    ASSERT_TRUE(claimBusName(*appBus, applicationBusName())) << "the application starts";
    writePlan(pendingFile, "[]");
    advanceTo(48);
    test::processEvents();
    EXPECT_TRUE(service->shown.empty());
    EXPECT_EQ(bytesOf(pendingFile), "[]") << "the application's plan stays";
    EXPECT_TRUE(agent->handedOver());
    releaseBusName(*appBus, applicationBusName());
}

// An agent that does not answer the hand-over in time (it hangs, or is stopped) is ended before
// the application reads the plan, so that it can neither write its old plan over the new one
// nor show a reminder a second time.
TEST_F(ReminderAgentTest, AnAgentThatDoesNotAnswerIsEndedBeforeTheApplicationTakesOver)
{
    // The real agent, on the test's bus and data folder, with something planned for later.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const qint64 later = QDateTime::currentMSecsSinceEpoch() + 24 * kHour;
    writePlan(data + QStringLiteral("/quendrel/support/pending_notifications.json"),
              QByteArray::fromStdString(planAround(later, nlohmann::ordered_json())[0].dump()).prepend('[').append(']'));
    QProcess stuck;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    stuck.setProcessEnvironment(env);
    stuck.start(QStringLiteral(TOLVA_REMINDERS_BIN), {});
    ASSERT_TRUE(stuck.waitForStarted());
    ASSERT_TRUE(test::processUntil([&] { return busNameHasOwner(*appBus, reminderAgentBusName()); }, 20000))
        << "the agent did not start: " << stuck.readAllStandardError().toStdString();
    ::kill(pid_t(stuck.processId()), SIGSTOP);

    startApplication();
    EXPECT_FALSE(busNameHasOwner(*appBus, reminderAgentBusName())) << "the agent was ended before the application went on";
    EXPECT_TRUE(stuck.state() == QProcess::NotRunning || stuck.waitForFinished(5000));
    EXPECT_EQ(stuck.exitStatus(), QProcess::CrashExit) << "ended by a signal";
    if (stuck.state() != QProcess::NotRunning) {
        stuck.kill();
        stuck.waitForFinished();
    }
}

// Only the agent's own program, still holding the name itself, is ended: neither a program whose
// name merely starts like the agent's, nor a process that came to the id of a holder that handed
// its connection on and ended (here an agent of another data folder, at the very same id).
TEST_F(ReminderAgentTest, TheHandOverEndsNoProcessButTheAgentHoldingTheName)
{
    const QString decoy = _dir.filePath(QStringLiteral("quendrel-reminders-x"));
    ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), decoy));
    ASSERT_TRUE(QFile::setPermissions(decoy, QFile::ReadOwner | QFile::ExeOwner));
    // Something planned keeps the other folder's agent running.
    const QString otherData = _dir.filePath(QStringLiteral("other-data"));
    const qint64 later = QDateTime::currentMSecsSinceEpoch() + 24 * kHour;
    writePlan(otherData + QStringLiteral("/quendrel/support/pending_notifications.json"),
              QByteArray::fromStdString(planAround(later, nlohmann::ordered_json())[0].dump()).prepend('[').append(']'));
    const auto connectionsOf = [this](qint64 pid) {
        auto list = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                   QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
        int count = 0;
        for (const QString &name : appBus->call(list).arguments().value(0).toStringList()) {
            auto ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
            ask << name;
            const QDBusMessage reply = appBus->call(ask);
            if (name.startsWith(QLatin1Char(':')) && reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toLongLong() == pid)
                ++count;
        }
        return count;
    };
    struct Case {
        const char *name;
        const char *mode;
        QString program;
        QStringList arguments;
        // Connections that the bus ties to the process's id once it runs.
        int connections;
    };
    const Case cases[] = {
        {"a program named like the agent, holding the name", "keep", decoy, {QStringLiteral("600")}, 1},
        {"an agent of another folder at the id of a holder that handed its connection on", "hand",
         QStringLiteral(TOLVA_REMINDERS_BIN), {}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess holder;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
        env.insert(QStringLiteral("XDG_DATA_HOME"), otherData);
        holder.setProcessEnvironment(env);
        holder.start(QStringLiteral(TOLVA_BUS_NAME_HOLDER_BIN),
                     QStringList{bus.address, reminderAgentBusName(), QString::fromLatin1(c.mode), c.program} + c.arguments);
        ASSERT_TRUE(holder.waitForStarted());
        // The holder connects before it asks for the name: both are waited for.
        ASSERT_TRUE(test::processUntil(
            [&] { return connectionsOf(holder.processId()) == c.connections && busNameHasOwner(*appBus, reminderAgentBusName()); },
            20000))
            << holder.readAllStandardError().toStdString();

        LogCapture log;
        startApplication();
        EXPECT_EQ(holder.state(), QProcess::Running) << "spared";
        EXPECT_TRUE(busNameHasOwner(*appBus, reminderAgentBusName()));
        bool told = false;
        for (const auto &record : log.withTag(QStringLiteral("notif")))
            told = told || record.message.contains(QStringLiteral("impossible à arrêter"));
        EXPECT_TRUE(told);

        appNotifier.reset();
        container.reset();
        holder.kill();
        holder.waitForFinished();
        ASSERT_TRUE(test::processUntil([&] { return !busNameHasOwner(*appBus, reminderAgentBusName()); }, 10000));
    }
}

// Any program of the learner reaches the session bus: neither a hand-over that another program
// asks for nor the application's name held by another program silences the agent. Only the
// application (holding its name, running its program) makes it hand over.
TEST_F(ReminderAgentTest, OnlyTheApplicationBesideTheAgentSilencesIt)
{
    const QString dbusSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (dbusSend.isEmpty())
        GTEST_SKIP() << "dbus-send is not installed (Debian package dbus-bin)";
    learnerWhoStopsToday();
    start = clock->nowMs();
    test::await(startApplication().readNotifier(notificationsProvider).setActivated(true));
    closeApplication();

    // Another program holds the application's name while the agent starts.
    QProcess holder;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
    holder.setProcessEnvironment(env);
    holder.start(QStringLiteral(TOLVA_BUS_NAME_HOLDER_BIN),
                 {bus.address, applicationBusName(), QStringLiteral("keep"), QStandardPaths::findExecutable(QStringLiteral("sleep")),
                  QStringLiteral("600")});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(test::processUntil([&] { return busNameHasOwner(*appBus, applicationBusName()); }, 20000))
        << holder.readAllStandardError().toStdString();
    LogCapture log;
    ASSERT_TRUE(startAgent()) << "a name held by another program does not end a starting agent";

    // Another program asks the agent to hand over.
    const auto askHandOver = [&](QProcess &stranger) {
        stranger.setProcessEnvironment(env);
        stranger.start(dbusSend, {QStringLiteral("--bus=") + bus.address, QStringLiteral("--print-reply"),
                                  QStringLiteral("--dest=") + reminderAgentBusName(), kReminderAgentPath,
                                  kReminderAgentInterface + QStringLiteral(".HandOver")});
        EXPECT_TRUE(test::processUntil([&] { return stranger.state() == QProcess::NotRunning; }, 20000));
    };
    QProcess stranger;
    askHandOver(stranger);
    EXPECT_NE(stranger.exitCode(), 0) << "refused: " << stranger.readAllStandardOutput().toStdString();
    EXPECT_TRUE(stranger.readAllStandardError().contains("AccessDenied"));
    EXPECT_FALSE(agent->handedOver());
    EXPECT_TRUE(busNameHasOwner(*appBus, reminderAgentBusName()));

    advanceTo(20);
    ASSERT_TRUE(test::processUntil([&] { return service->shown.size() == 2; })) << "the agent still delivers";
    bool refusal = false, stranged = false;
    for (const auto &r : log.withTag(QStringLiteral("notif"))) {
        refusal = refusal || r.message.startsWith(QStringLiteral("Relève refusée"));
        stranged = stranged || r.message.startsWith(QStringLiteral("Nom de l'application tenu par un autre programme"));
    }
    EXPECT_TRUE(refusal);
    EXPECT_TRUE(stranged);
    holder.kill();
    holder.waitForFinished();
    ASSERT_TRUE(test::processUntil([&] { return !busNameHasOwner(*appBus, applicationBusName()); }));

    // The application's own call, before and after it holds its name (the agent answers from
    // this thread's loop).
    const auto handOverFromTheApplication = [&] {
        QDBusPendingCall call = appBus->asyncCall(
            QDBusMessage::createMethodCall(reminderAgentBusName(), kReminderAgentPath, kReminderAgentInterface, QStringLiteral("HandOver")));
        EXPECT_TRUE(test::processUntil([&] { return call.isFinished(); }, 20000));
        return call.reply();
    };
    EXPECT_EQ(handOverFromTheApplication().type(), QDBusMessage::ErrorMessage) << "not holding its name";
    EXPECT_FALSE(agent->handedOver());
    ASSERT_TRUE(claimBusName(*appBus, applicationBusName()));
    EXPECT_EQ(handOverFromTheApplication().type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(agent->handedOver());
    releaseBusName(*appBus, applicationBusName());
}

TEST(ReminderAutostart, TheEntryStartsTheAgentBesideTheApplication)
{
    struct Case {
        const char *program;
        std::optional<QString> exec;
    };
    const std::vector<Case> cases{
        {"/usr/bin/quendrel-reminders", QStringLiteral("Exec=/usr/bin/quendrel-reminders")},
        {"/home/a b/10%/$x\"`\\/quendrel-reminders", QStringLiteral(R"(Exec="/home/a b/10%%/\\$x\\"\\`\\\\/quendrel-reminders")")},
        {"/tmp/a\nExec=/bin/sh", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto entry = reminderAutostartEntry(QString::fromUtf8(c.program));
        ASSERT_EQ(entry.has_value(), c.exec.has_value()) << c.program;
        if (!entry)
            continue;
        EXPECT_TRUE(entry->split('\n').contains(*c.exec)) << entry->toStdString();
        EXPECT_TRUE(entry->startsWith("[Desktop Entry]\n"));
        EXPECT_EQ(entry->count("Exec="), 1);
    }
}

TEST(ReminderAgentArguments, AClickTravelsAsOneArgument)
{
    const QString payload = QStringLiteral(R"({"url":"/learn?mode=review","target":"all","type":"EG"})");
    EXPECT_EQ(notificationClickFromArgument(notificationClickArgument(payload)), std::optional(std::optional(payload)));
    EXPECT_EQ(notificationClickFromArgument(notificationClickArgument(std::nullopt)), std::optional<std::optional<QString>>(std::optional<QString>()));
    EXPECT_EQ(notificationClickFromArgument(QStringLiteral("sharemedia-app.quendrel://share")), std::nullopt);
}
