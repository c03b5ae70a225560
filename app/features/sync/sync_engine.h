#pragma once

// One synchronisation of a course database with the server: decides whether this is a first
// synchronisation, sends the changed rows of the synchronised tables, applies the server's rows
// in one transaction, records the new date, clears the change log, and repeats the exchange
// while the server reports an inconsistency. Server rows win.
//
// The engine is driven from the UI thread; encoding and decoding run on pool threads, and the
// statements go to the database's worker through a handle of the engine's own. Applying and
// finishing are one job on that worker: statements sent meanwhile wait until it commits or
// rolls back, and are never part of it.

#include "features/sync/sync_progress.h"
#include "features/sync/sync_result.h"
#include "features/sync/sync_transport.h"
#include "features/sync/sync_wire.h"

#include <QCoroTask>

#include <memory>

namespace tolva {

class SqlDatabase;

// Ids per statement in the change-log and lookup IN lists (below SQLite's parameter limit).
inline constexpr int kSyncIdChunk = 900;

class SyncEngine {
public:
    SyncEngine(std::shared_ptr<SqlDatabase> database, SyncTransport transport, SyncProgressCallback onProgress = {});

    // The account this engine exchanges with: the keys the device remembers belong to it.
    void setAccount(QString email);
    // Creates the change log and sync_info when missing; answers whether this is a first
    // synchronisation (no date, or 0).
    QCoro::Task<bool> initSync();
    QCoro::Task<void> setFirstSync();
    QCoro::Task<void> setSyncDate(QString value);
    QCoro::Task<void> prepareFullBackup();
    // Another account: none of this device's own cards and statistics are known to it (unless an
    // earlier attempt of the same switch already exchanged with it: then of those the exchanges
    // send only what changed since or what the account has not seen).
    QCoro::Task<void> forgetKnownKeys();
    // One exchange. Transport failures are results; database failures propagate.
    QCoro::Task<SyncResult> syncNow(SyncInfo info);
    // syncNow, repeated at most 3 more times while the answer raises a consistency flag.
    QCoro::Task<SyncResult> syncWithConsistency(SyncInfo info);

private:
    std::shared_ptr<SqlDatabase> _db;
    SyncTransport _transport;
    SyncProgressCallback _onProgress;
    bool _firstSync = false;
    // Whether syncNow holds back the rows the account has not seen (see sync_known_keys.h).
    bool _holdBack = false;
    QString _account;
    // Whether an answer's consistency flag is written with the exchange (the loop acts on it).
    bool _actOnFlags = true;
    // A first synchronisation with the account the device's keys belong to (signed in again):
    // it sends only what the account lacks.
    bool _onlyNew = false;
    bool _keptOwn = false; // see forgetKnownKeys
    // The run's log has said that this device's clock is off the server's.
    bool _clockTold = false;
};

// The run on the worker: transport and engine for these credentials, initSync, a first
// synchronisation forced for an account switch, then syncWithConsistency.
QCoro::Task<SyncResult> runSync(std::shared_ptr<SqlDatabase> database, std::optional<QString> authenticationMethod,
                                QString email, QString password, qint64 timeoutMs, QUrl url, bool isAccountSwitch,
                                SyncInfo info, SyncProgressCallback onProgress);

} // namespace tolva
