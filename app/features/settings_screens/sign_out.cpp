/*
 * Signs the account out on this device. forgetAccount clears the stored password and the open
 * database's account identity, trying each even when the other throws, and logs failures instead
 * of rethrowing. signOut then clears the stored e-mail, the web sign-on token, the web cookies
 * through the optional callback, and the analytics user.
 */
#include "features/settings_screens/sign_out.h"

#include "core/log.h"
#include "features/device_settings/global_param_store.h"

namespace tolva {

namespace {
void logAccountNotForgotten(std::exception_ptr error)
{
    logError(QStringLiteral("account"), QStringLiteral("Account not forgotten in the open database"), error);
}
} // namespace

QCoro::Task<void> forgetAccount(CredentialStorePtr credentials, AppDatabasePtr db)
{
    // A failing keychain must not keep the account in the database, nor the reverse.
    std::exception_ptr failure;
    try {
        co_await credentials->clearPassword();
    } catch (...) {
        failure = std::current_exception();
    }
    // std::exchange empties `failure`, so the later check sees only the database step's error and
    // a keychain failure is not logged twice.
    if (failure)
        logAccountNotForgotten(std::exchange(failure, nullptr));
    try {
        co_await forgetDatabaseIdentity(db);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logAccountNotForgotten(failure);
}

QCoro::Task<void> signOut(CredentialStorePtr credentials, AppDatabasePtr db, std::shared_ptr<GlobalParamStore> store,
                          WebSessionPurge purgeWebSession, AnalyticsPtr analytics)
{
    // `credentials` is moved into forgetAccount, so this copy is what clears the web token
    // afterwards.
    const CredentialStorePtr credentialsForWeb = credentials;
    co_await forgetAccount(std::move(credentials), std::move(db));
    co_await store->clearAccountEmail();
    // The signed-out account's web session must not survive it.
    co_await credentialsForWeb->clearWebSignOnToken();
    if (purgeWebSession)
        purgeWebSession();
    if (analytics)
        analytics->resetUser();
}

} // namespace tolva
