/*
 * Runs a dbus-daemon of its own and offers a notification service that records what it is asked
 * instead of showing anything. PrivateSessionBus::start launches the daemon and reads the address
 * it prints. TestNotificationService is built with a connection, and click and dismiss send the
 * signals a desktop would send back on it. Notify and CloseNotification append to the public
 * vectors shown and closed, which tests read afterwards.
 */
#pragma once

// A private session bus (its own dbus-daemon) and a small notification service of our own on
// it, as a desktop offers one, for the tests of the notifier and the reminder agent.

#include "support/qt_test_helpers.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace tolva::test {

class TestNotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
        uint id = 0;
        // The unique bus name of the connection that asked.
        QString sender;
    };
    explicit TestNotificationService(QDBusConnection bus)
        : _bus(std::move(bus))
    {
    }
    std::vector<Shown> shown;
    std::vector<uint> closed;

    void click(uint id)
    {
        auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                 QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
        // The signal carries the notification id and the action key "default", the action a click
        // on the body invokes.
        signal << id << QStringLiteral("default");
        _bus.send(signal);
    }
    // The learner dismissed it (reason 2).
    void dismiss(uint id)
    {
        auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                 QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("NotificationClosed"));
        signal << id << uint(2);
        _bus.send(signal);
    }

public slots:
    uint Notify(const QString &appName, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &, int)
    {
        // Ids start at 40 and rise by one per call: the first notification gets 40, the third 42.
        // When the slot is called directly rather than over the bus, sender stays empty.
        shown.push_back({appName, summary, body, actions, uint(shown.size() + 40), calledFromDBus() ? message().service() : QString()});
        return shown.back().id;
    }
    void CloseNotification(uint id) { closed.push_back(id); }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

private:
    QDBusConnection _bus;
};

// A private session bus for one test.
struct PrivateSessionBus {
    QProcess daemon;
    QString address;

    static bool available() { return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty(); }

    bool start()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty())
            return false;
        // --nofork keeps the daemon as this QProcess's child, so the destructor's terminate
        // reaches it; --print-address=1 writes the address to standard output.
        daemon.start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                               QStringLiteral("--print-address=1")});
        if (!daemon.waitForStarted(5000))
            return false;
        // The wait's result is not checked: with no line within 5 s, readLine yields nothing and
        // start returns false.
        processUntil([this] { return daemon.canReadLine(); }, 5000);
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        return !address.isEmpty();
    }
    ~PrivateSessionBus()
    {
        daemon.terminate();
        daemon.waitForFinished(2000);
    }
};

} // namespace tolva::test
