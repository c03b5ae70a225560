#pragma once

// An account on the trial server whose other device already made its own card "apple" under an
// id: a device that made a card under the same id and has not synchronised it yet sees its card
// moved to a free id by its next exchange.

#include "core/database/sql_database.h"
#include "features/sync/sync_engine.h"
#include "support/local_sync_server.h"
#include "support/qt_test_helpers.h"

#include <memory>

namespace tolva::test {

// The information record of an exchange on `course` for `email`, as a device in French sends it.
inline SyncInfo syncTestInfo(const QString &email, const QString &course = QStringLiteral("en"))
{
    SyncInfo i;
    i.userEmail = email;
    i.userLanguage = QStringLiteral("fr");
    i.appName = QStringLiteral("tolva_fr_") + course;
    i.userAgent = QStringLiteral("Quendrel-Qt/12.1.1+36 (iOS 17.2)");
    i.tolvaVersion = QStringLiteral("11.17 (fr-%1-lite)").arg(course);
    i.lng = course;
    i.deviceUuid = QStringLiteral("quendrel-3-4");
    return i;
}

struct MovingAccount {
    LocalSyncServer server;
    QString email = QStringLiteral("mover@example.com");

    explicit MovingAccount(qint64 takenId)
    {
        server.listen();
        server.addAccount(email, QStringLiteral("pw"), QStringLiteral("u-9"));
        server.putRow(email, QStringLiteral("user_card"),
                      {{"id", takenId}, {"en", "apple"}, {"fr", "la pomme"}, {"category", "userCat_800"}, {"level", 1}});
    }

    SyncInfo info() const { return syncTestInfo(email); }

    // One synchronisation of `db` through a handle of its own, as the controller runs it.
    SyncResult exchange(const std::shared_ptr<SqlDatabase> &db, SyncProgressCallback onProgress = {})
    {
        auto handle = std::make_shared<SqlDatabase>(db->connection());
        return await(runSync(handle, std::nullopt, email, QStringLiteral("pw"), 30000, server.url(), false, info(), std::move(onProgress)));
    }
};

} // namespace tolva::test
