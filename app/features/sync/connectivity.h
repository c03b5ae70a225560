#pragma once

// The network state: the list of connections that are up (one "none" entry when there is no
// network). The platform source follows QNetworkInformation; tests push states by hand.

#include "core/state/provider_container.h"

#include <QList>
#include <QObject>

#include <memory>

namespace tolva {

enum class ConnectivityResult { none, wifi, mobile, ethernet, other };

class ConnectivitySource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QList<ConnectivityResult> current() const { return _current; }
    // Publishes a new state (the platform source does it on each change).
    void publish(QList<ConnectivityResult> state)
    {
        _current = state;
        emit changed(state);
    }
    void fail(const QString &error) { emit failed(error); }

signals:
    void changed(QList<ConnectivityResult> state);
    void failed(QString error);

private:
    QList<ConnectivityResult> _current{ConnectivityResult::none};
};

// The source of the platform, made on first read.
std::shared_ptr<ConnectivitySource> platformConnectivitySource();

extern const Provider<std::shared_ptr<ConnectivitySource>> connectivityProvider;

} // namespace tolva
