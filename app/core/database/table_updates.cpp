/*
 * Routes table-change notices to listeners on the UI thread: post and postToUi queue calls onto
 * the hub's thread, so they run in posting order, and deliver calls each listener whose table set
 * is empty or overlaps the written tables.
 */
#include "core/database/table_updates.h"

#include <QCoreApplication>
#include <QThread>

namespace tolva {

TableUpdateHub::TableUpdateHub()
{
    // Queued calls run on the thread the hub lives on, so it moves to the application's thread;
    // with no application yet it stays where it was made.
    if (auto *app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

TableSubscription TableUpdateHub::listen(QSet<QString> tables, Callback callback)
{
    const quint64 id = _nextId++;
    _listeners.emplace(id, Listener{std::move(tables), std::move(callback)});
    // Guarded pointer: a subscription closed after the hub is gone erases nothing.
    QPointer<TableUpdateHub> self(this);
    return TableSubscription([self, id] {
        if (self)
            self->_listeners.erase(id);
    });
}

void TableUpdateHub::post(QSet<QString> tables)
{
    if (tables.isEmpty())
        return;
    detail::countEvent();
    QMetaObject::invokeMethod(
        this, [this, tables, mark = detail::DeliveryMark()] { deliver(tables); }, Qt::QueuedConnection);
}

void TableUpdateHub::postToUi(std::function<void()> work)
{
    detail::countEvent();
    QMetaObject::invokeMethod(
        this, [work = std::move(work), mark = detail::DeliveryMark()] { work(); }, Qt::QueuedConnection);
}

void TableUpdateHub::deliver(const QSet<QString> &tables)
{
    // Listeners may subscribe or unsubscribe while being told: walk a snapshot of ids.
    std::vector<quint64> ids;
    ids.reserve(_listeners.size());
    for (const auto &[id, l] : _listeners)
        ids.push_back(id);
    for (const quint64 id : ids) {
        auto it = _listeners.find(id);
        if (it == _listeners.end())
            continue;
        if (it->second.tables.isEmpty() || it->second.tables.intersects(tables)) {
            // A copy, since the callback may unsubscribe and erase its own entry.
            auto callback = it->second.callback;
            callback(tables);
        }
    }
}

} // namespace tolva
