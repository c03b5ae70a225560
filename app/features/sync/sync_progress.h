#pragma once

// The progress of a running synchronisation, as the progress view shows it. The run reports
// plain maps through a port; only the port's listener, on the UI thread, writes the provider.

#include "core/state/provider_container.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tolva {

enum class SyncPhase { contacting = 0, downloading = 1, installing = 2, done = 3 };

struct SyncProgress {
    SyncPhase phase = SyncPhase::contacting;
    qint64 receivedBytes = 0;
    std::optional<qint64> totalBytes;
    qint64 appliedRows = 0;
    std::optional<qint64> totalRows;
    std::optional<qint64> cardCount;

    // {"phase": index, "receivedBytes", "totalBytes", "appliedRows", "totalRows", "cardCount"},
    // integers or null.
    QVariantMap toMap() const;
    // Throws FormatError for a phase index outside 0..3; missing counts read as 0.
    static SyncProgress fromMap(const QVariantMap &map);
    QString toString() const;
    bool operator==(const SyncProgress &) const = default;
};

// Called by the engine and the transport, from whichever thread does the work.
using SyncProgressCallback = std::function<void(const SyncProgress &)>;

class SyncProgressNotifier : public Notifier<std::optional<SyncProgress>> {
public:
    std::optional<SyncProgress> build() override { return std::nullopt; }
    void set(const SyncProgress &progress) { setState(progress); }
    void clear() { setState(std::nullopt); }
};
extern const NotifierProvider<SyncProgressNotifier> syncProgressProvider;

// The sending end of a progress port; copies share it. send() may be called from any thread:
// the message is handed to the UI thread, and dropped once the port is closed.
class SyncProgressPort {
public:
    struct State;
    explicit SyncProgressPort(std::shared_ptr<State> state)
        : _state(std::move(state))
    {
    }
    void send(QVariant message) const;
    SyncProgressCallback callback() const
    {
        return [port = *this](const SyncProgress &p) { port.send(p.toMap()); };
    }

private:
    std::shared_ptr<State> _state;
};

struct SyncProgressPort::State {
    QPointer<ProviderContainer> container;
    std::atomic<bool> closed{false};
};

// Opens a port whose map messages set syncProgressProvider (other messages are ignored),
// awaits `body(port)`, then, whether it succeeded or failed, closes the port and clears the
// provider. UI thread.
template <class R>
QCoro::Task<R> withSyncProgressPort(ProviderContainer &container, std::function<QCoro::Task<R>(SyncProgressPort)> body)
{
    auto state = std::make_shared<SyncProgressPort::State>();
    state->container = &container;
    QPointer<ProviderContainer> guard = &container;
    std::exception_ptr failure;
    std::optional<R> result;
    try {
        result.emplace(co_await body(SyncProgressPort(state)));
    } catch (...) {
        failure = std::current_exception();
    }
    state->closed = true;
    if (guard)
        guard->readNotifier(syncProgressProvider).clear();
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*result);
}

} // namespace tolva
