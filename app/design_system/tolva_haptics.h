#pragma once

// The three haptic presets. This machine has no vibration: the service records what it was
// asked, and a platform backend can be injected where one exists.

#include "core/qml_singleton.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tolva {

class TolvaHaptics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static TolvaHaptics *create(QQmlEngine *, QJSEngine *) { return sharedQmlSingleton(&instance()); }

private:
public:
    enum class Preset { Select, Flip, Retry, Heavy };
    Q_ENUM(Preset)
    using Backend = std::function<void(Preset)>;

    explicit TolvaHaptics(QObject *parent);
    static TolvaHaptics &instance();

    // Selection click: taps on navigation destinations, dialog buttons, banners, cards.
    Q_INVOKABLE void select() { perform(Preset::Select); }
    // Light impact: turning a card, verdicts other than again.
    Q_INVOKABLE void flip() { perform(Preset::Flip); }
    // Medium impact: the verdict again.
    Q_INVOKABLE void retry() { perform(Preset::Retry); }
    // Heavy impact: the strong beats of the onboarding's closing pattern.
    Q_INVOKABLE void heavy() { perform(Preset::Heavy); }

    void setBackend(Backend backend) { _backend = std::move(backend); }
    QList<Preset> calls() const { return _calls; }
    Q_INVOKABLE int count() const { return int(_calls.size()); }
    // The names of the recorded presets ("select", "flip", "retry", "heavy"), for QML tests.
    Q_INVOKABLE QStringList callNames() const;
    Q_INVOKABLE void clear() { _calls.clear(); }

signals:
    void performed(tolva::TolvaHaptics::Preset preset);

private:
    void perform(Preset preset);

    Backend _backend;
    QList<Preset> _calls;
};

} // namespace tolva
