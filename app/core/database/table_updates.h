#pragma once

// Table-change notices of one database connection, delivered on the UI thread.

#include "core/database/database_traffic.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <map>

namespace tolva {

// Keeps a table listener alive; closing or destroying it stops the notices.
class TableSubscription {
public:
    TableSubscription() = default;
    explicit TableSubscription(std::function<void()> close)
        : _close(std::move(close))
    {
    }
    TableSubscription(TableSubscription &&other) noexcept
        : _close(std::exchange(other._close, nullptr))
    {
    }
    TableSubscription &operator=(TableSubscription &&other) noexcept
    {
        if (this != &other) {
            close();
            _close = std::exchange(other._close, nullptr);
        }
        return *this;
    }
    TableSubscription(const TableSubscription &) = delete;
    TableSubscription &operator=(const TableSubscription &) = delete;
    ~TableSubscription() { close(); }
    void close()
    {
        if (auto c = std::exchange(_close, nullptr))
            c();
    }

private:
    std::function<void()> _close;
};

class TableUpdateHub : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const QSet<QString> &tables)>;

    // Lives on the UI thread whatever thread makes it.
    TableUpdateHub();

    // Calls `callback` after each write to one of `tables` (to any table when empty). UI thread.
    TableSubscription listen(QSet<QString> tables, Callback callback);

    // Any thread: queues the notice of written tables for the UI thread.
    void post(QSet<QString> tables);
    // Any thread: runs `work` on the UI thread, in order with the notices.
    void postToUi(std::function<void()> work);
    // UI thread: tells the listeners now (a worker's notice that came with its results).
    void deliver(const QSet<QString> &tables);

private:

    struct Listener {
        QSet<QString> tables;
        Callback callback;
    };
    std::map<quint64, Listener> _listeners;
    quint64 _nextId = 1;
};

} // namespace tolva
