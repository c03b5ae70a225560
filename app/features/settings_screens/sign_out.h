#pragma once

// Signing out of the account on this device. The learner's progress in the course database is
// kept; only what identifies or opens the account goes.

#include "core/analytics/analytics.h"
#include "features/account/credential_store.h"
#include "features/account/web_session.h"
#include "features/course_database/app_database.h"

#include <memory>

namespace tolva {

class GlobalParamStore;

// Forgets the stored password and the account identity of the open course database. Each step
// runs even when the other failed; failures are logged, never thrown.
QCoro::Task<void> forgetAccount(CredentialStorePtr credentials, AppDatabasePtr db);

// forgetAccount, then the device's account e-mail, the web session (its sign-on token, then the
// web views' cookies through `purgeWebSession`), and the identity that `analytics` knows. The
// settings screen runs it inside SyncController::runExclusive.
QCoro::Task<void> signOut(CredentialStorePtr credentials, AppDatabasePtr db, std::shared_ptr<GlobalParamStore> store,
                          WebSessionPurge purgeWebSession, AnalyticsPtr analytics);

} // namespace tolva
