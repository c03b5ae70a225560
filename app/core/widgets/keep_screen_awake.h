#pragma once

// Keeps the display on while it exists (a screen wraps its content in one): on when made, off
// when destroyed. The switch is replaceable and asynchronous (its D-Bus calls never block the
// UI thread); a failure of the switch is logged and ignored.

#include <QCoroTask>
#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tolva {

class KeepScreenAwake : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
public:
    using Toggle = std::function<QCoro::Task<void>(bool enable)>;

    explicit KeepScreenAwake(QObject *parent = nullptr);
    ~KeepScreenAwake() override;

    void classBegin() override {}
    void componentComplete() override;

    // The platform's wake lock by default; tests record the calls instead. Started, not awaited.
    static Toggle toggle;

private:
    static void apply(bool on);
    bool _on = false;
};

// The session screen saver's inhibition, one cookie for the process. Switches arrive while an
// earlier call still waits for its answer (on then off at once): they are applied in turn, so
// an "off" releases the cookie that the pending "on" brings back.
class WakeLockSwitch {
public:
    // Inhibit (answers the cookie) when `inhibit`, else release `cookie`.
    using Call = std::function<QCoro::Task<quint32>(bool inhibit, quint32 cookie)>;

    explicit WakeLockSwitch(Call call);
    QCoro::Task<void> set(bool on);
    bool held() const { return _cookie != 0; }

private:
    Call _call;
    bool _wanted = false;
    bool _busy = false;
    quint32 _cookie = 0;
};

} // namespace tolva
