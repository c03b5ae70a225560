#pragma once

// Device-wide settings, kept in the keychain so that they do not depend on the open course
// database and survive a reinstallation. Clearing writes the empty text; items are never
// deleted here. Each feature keeps the names and forms of its own items beside its code; this
// is the access they share.

#include "core/state/provider_container.h"
#include "core/storage/keychain.h"

#include <QDateTime>

#include <memory>
#include <optional>

namespace tolva {

// Cheap to copy (it shares the keychain). Each feature's keys class holds a copy; a task of
// theirs that waits more than once copies it again, so that a keys object may go before its
// tasks end.
class GlobalParamStore {
public:
    explicit GlobalParamStore(std::shared_ptr<Keychain> kv);

    QCoro::Task<std::optional<QString>> read(QString key) const;
    // The empty text (a cleared item) reads as none.
    QCoro::Task<std::optional<QString>> readNonEmpty(QString key) const;
    QCoro::Task<void> write(QString key, QString value) const;

    // A time as milliseconds since the epoch; none when absent or not a number.
    QCoro::Task<std::optional<QDateTime>> readTime(QString key) const;
    QCoro::Task<void> writeTime(QString key, QDateTime time) const;

    // A set of identifiers joined by `separator`; empty parts are skipped.
    QCoro::Task<bool> inSet(QString key, QChar separator, QString id) const;
    // Adds `id` unless it is there already (then nothing is written).
    QCoro::Task<void> addToSet(QString key, QChar separator, QString id) const;

    // Account. The account's own folder does not hold its device item yet.
    QCoro::Task<std::optional<QString>> accountEmail() const;
    QCoro::Task<bool> hasAccountEmailEntry() const;
    // The raw item: none when absent, empty after an explicit sign-out.
    QCoro::Task<std::optional<QString>> accountEmailEntry() const;
    QCoro::Task<void> setAccountEmail(QString email) const;
    QCoro::Task<void> clearAccountEmail() const;

    const std::shared_ptr<Keychain> &kv() const { return _kv; }

private:
    std::shared_ptr<Keychain> _kv;
};

extern const Provider<std::shared_ptr<GlobalParamStore>> globalParamStoreProvider;

} // namespace tolva
