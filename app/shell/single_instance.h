#pragma once

// One running application per user and data folder. The first start listens on the instance
// socket; a later start hands its arguments over it (`handoff::sendToRunningInstance`) and
// ends. A socket left by an instance that died, or by another user, is taken over; connections
// from another user's processes are refused, and one that stays idle is closed.

#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace tolva {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kIdleLimitMs = 5000;

    explicit SingleInstance(QObject *parent = nullptr);
    // Listens on `socketPath`; false when another instance answers there or it cannot listen.
    bool listen(const QString &socketPath);

signals:
    void argumentsReceived(const QStringList &arguments);

private:
    QLocalServer _server;
};

} // namespace tolva
