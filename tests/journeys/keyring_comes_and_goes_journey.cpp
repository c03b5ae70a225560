// One device whose desktop session has a keyring only now and then. Without one, the learner
// accepts the privacy choice, goes through the onboarding with a new account (yes to reminders)
// and learns a first session; then in a session whose keyring was never unlocked at a login (no
// "login" collection behind its default alias), where the learner synchronises and types the
// password again; then without a keyring again. The consent and the onboarding never come back,
// the keyring never asks the learner anything, and no call waits for it. At the end the
// application hands its reminders to the agent, which ends when its session bus does.

#include "journeys/journey_app.h"

#include "core/log.h"
#include "features/device_settings/global_param_store.h"
#include "core/storage/keychain.h"
#include "features/notifications/local_notifier.h"
#include "features/notifications/reminder_agent.h"
#include "support/qt_test_helpers.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>

using tolva::journey::JourneyApp;

namespace {

const QString kEmail = QStringLiteral("lea.martin@example.test");
const QString kPassword = QStringLiteral("tulipe-bleue-42");

// A session bus of the journey's own that starts no service by itself: neither an installed
// keyring nor the desktop's prompter comes unasked.
struct JourneyBus {
    QProcess daemon;
    QString address;

    bool start(const QString &folder)
    {
        const QString config = folder + QStringLiteral("/bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
        file.close();
        daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                     QStringLiteral("--print-address=1")});
        if (!daemon.waitForStarted(5000))
            return false;
        tolva::test::processUntil([this] { return daemon.canReadLine(); }, 5000);
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        return !address.isEmpty();
    }
    ~JourneyBus()
    {
        daemon.kill();
        daemon.waitForFinished(2000);
    }
};

// Stands for the desktop's keyring prompter ("Choose password for new keyring", "Unlock"): the
// keyring asks it over the bus for every window it would show. Each call is refused.
class PrompterStandIn : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        ++calls;
        connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("no window in this journey")));
        return true;
    }
    std::atomic<int> calls{0};
};

// The desktop's notification service, as far as the agent needs it: shows nothing.
class NotificationsStandIn : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        QVariantList answer;
        if (message.member() == QLatin1String("Notify"))
            answer = {QVariant::fromValue(uint(++shown))};
        else if (message.member() == QLatin1String("GetCapabilities"))
            answer = {QStringList{QStringLiteral("actions"), QStringLiteral("body")}};
        else if (message.member() == QLatin1String("GetServerInformation"))
            answer = {QStringLiteral("journey"), QStringLiteral("quendrel"), QStringLiteral("1"), QStringLiteral("1.2")};
        connection.send(message.createReply(answer));
        return true;
    }
    std::atomic<int> shown{0};
};

// A keyring daemon of the session, over a home of its own where no keyring was ever made.
struct SessionKeyring {
    QProcess daemon;

    bool start(const QString &home)
    {
        QDir().mkpath(home);
        QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
        daemon.setProcessEnvironment(env);
        daemon.start(QStringLiteral("gnome-keyring-daemon"), {QStringLiteral("--foreground"), QStringLiteral("--components=secrets")});
        if (!daemon.waitForStarted(5000))
            return false;
        return tolva::test::processUntil(
            [] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); },
            10000);
    }
    void stop()
    {
        daemon.terminate();
        daemon.waitForFinished(5000);
        tolva::test::processUntil(
            [] { return !QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); },
            5000);
    }
    ~SessionKeyring()
    {
        if (daemon.state() != QProcess::NotRunning) {
            daemon.kill();
            daemon.waitForFinished(2000);
        }
    }
};

// The start came up on the home: no consent, no onboarding.
void expectTheHomeOfALearnerWhoIsKnown(JourneyApp &app, const char *when)
{
    SCOPED_TRACE(when);
    ASSERT_TRUE(app.waitFor(QStringLiteral("nextStepHome"), 30000)) << qPrintable(app.describeScreen());
    EXPECT_FALSE(app.find(QStringLiteral("privacyAcceptAll")));
    EXPECT_FALSE(app.find(QStringLiteral("onboardingStart")));
}

// Lines that say a keyring call waited for its limit.
int keyringTimeouts(const tolva::LogCapture &log)
{
    int n = 0;
    for (const auto &r : log.withTag(QStringLiteral("keychain")))
        n += r.message.contains(QStringLiteral("sans réponse")) ? 1 : 0;
    return n;
}

} // namespace

TEST(KeyringComesAndGoesJourney, TheDeviceKeepsItsStateWhicheverKeyringItsSessionHas)
{
    for (const char *program : {"dbus-daemon", "gnome-keyring-daemon"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            GTEST_SKIP() << program << " is not installed (debian-packages.txt)";
    }
    QTemporaryDir sessionHome;
    JourneyBus bus;
    ASSERT_TRUE(bus.start(sessionHome.path())) << "the session bus did not start";
    // The application's and libsecret's session bus, from the first call on.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
    PrompterStandIn prompter;
    QDBusConnection prompterBus = QDBusConnection::connectToBus(bus.address, QStringLiteral("journey-prompter"));
    ASSERT_TRUE(prompterBus.registerVirtualObject(QStringLiteral("/"), &prompter, QDBusConnection::SubPath));
    for (const char *name : {"org.gnome.keyring.SystemPrompter", "org.gnome.keyring.PrivatePrompter"})
        ASSERT_TRUE(prompterBus.registerService(QString::fromLatin1(name)));
    // The desktop's notifications, where the application and the agent show reminders.
    QDBusConnection notificationsBus = QDBusConnection::connectToBus(bus.address, QStringLiteral("journey-notifications"));
    NotificationsStandIn notifications;
    ASSERT_TRUE(notificationsBus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications));
    ASSERT_TRUE(notificationsBus.registerService(QStringLiteral("org.freedesktop.Notifications")));

    JourneyApp app;
    // The day is the machine's: the reminder agent, a process of its own, follows its clock.
    app.clock().set(std::max(app.clock().nowMs(), QDateTime::currentMSecsSinceEpoch()));
    app.useDeviceOfTheSession(QStringLiteral("laptop"));
    tolva::LogCapture log;

    // --- A session without a keyring: a new learner.
    app.start();
    app.onboardWithNewAccount(kEmail, kPassword);
    app.learnAFirstSession();
    app.stop();

    // --- A session whose keyring was never unlocked at a login.
    SessionKeyring keyring;
    ASSERT_TRUE(keyring.start(sessionHome.filePath(QStringLiteral("keyring-home")))) << "the keyring did not start";
    app.start();
    expectTheHomeOfALearnerWhoIsKnown(app, "with the keyring");
    // The password typed again is kept by the keyring for its session.
    ASSERT_TRUE(app.synchroniseFromSettings(kPassword)) << qPrintable(app.describeScreen());
    tolva::SecretServiceKeychain secrets;
    EXPECT_EQ(tolva::test::await(secrets.read(QStringLiteral("userPassword"))), kPassword);
    EXPECT_EQ(tolva::test::await(secrets.readLasting(QStringLiteral("userPassword"))), std::nullopt)
        << "only the session collection: nothing made on the learner's behalf";
    EXPECT_EQ(tolva::test::await(secrets.read(QStringLiteral("onboarding_done"))), std::nullopt) << "settings stay in the device's file";
    app.stop();
    keyring.stop();

    // --- Without a keyring again.
    app.start();
    expectTheHomeOfALearnerWhoIsKnown(app, "without the keyring again");

    EXPECT_EQ(prompter.calls.load(), 0) << "a keyring window was asked for";
    EXPECT_EQ(keyringTimeouts(log), 0) << "a keyring call waited for its limit";

    // --- The application quits as `main` does: the agent gets the reminders, and ends with the
    // session's bus.
    // The start's plan is in place.
    const auto notifier = std::dynamic_pointer_cast<tolva::DesktopNotifier>(app.container()->read(tolva::notificationSinkProvider));
    ASSERT_TRUE(notifier);
    ASSERT_TRUE(app.waitUntil([&] { return !notifier->pending().empty(); }, 30000)) << "nothing planned";
    QProcess agent;
    agent.setProcessChannelMode(QProcess::ForwardedChannels);
    bool handed = false;
    tolva::handRemindersToAgent(app.container(), [&] {
        handed = true;
        agent.start(tolva::reminderAgentProgram(), {});
    });
    app.stop();
    ASSERT_TRUE(handed) << "reminders are planned and the learner said yes on this device";
    ASSERT_TRUE(agent.waitForStarted(30000)) << qPrintable(tolva::reminderAgentProgram());
    ASSERT_TRUE(tolva::test::processUntil(
        [&] {
            return agent.state() == QProcess::NotRunning ||
                   QDBusConnection::sessionBus().interface()->isServiceRegistered(tolva::reminderAgentBusName()).value();
        },
        60000));
    ASSERT_EQ(agent.state(), QProcess::Running) << "the agent delivers the plan";
    // The keyring library's connection ends this process with SIGTERM when the bus goes, as a
    // desktop session's end would; the journey outlives its bus to look at the agent.
    std::signal(SIGTERM, SIG_IGN);
    // The session ends while the agent may still be starting, as when the session ends with the
    // application.
    bus.daemon.kill();
    EXPECT_TRUE(tolva::test::processUntil([&] { return agent.state() == QProcess::NotRunning; }, 60000))
        << "the agent outlived its session bus";
    if (agent.state() != QProcess::NotRunning) {
        agent.kill();
        agent.waitForFinished(2000);
    }
}
