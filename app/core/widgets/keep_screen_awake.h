#pragma once

// Keeps the display on while it exists (a screen wraps its content in one): on when made, off
// when destroyed. The switch is replaceable; a failure of the switch is logged and ignored.

#include <QObject>
#include <QQmlParserStatus>

#include <functional>

namespace tolva {

class KeepScreenAwake : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
public:
    using Toggle = std::function<void(bool enable)>;

    explicit KeepScreenAwake(QObject *parent = nullptr);
    ~KeepScreenAwake() override;

    void classBegin() override {}
    void componentComplete() override;

    // The platform's wake lock by default; tests record the calls instead.
    static Toggle toggle;

private:
    static void apply(bool on);
    bool _on = false;
};

} // namespace tolva
