/*
 * Clears the signed-in account from the keychain, the database and the device-wide parameters.
 * `forgetAccount` attempts both of its removals and logs, rather than rethrows, what fails.
 * `signOut` runs `forgetAccount`, clears the stored e-mail and the web sign-on token, calls the
 * optional purge callback and resets the analytics user, in that order.
 */
#include "features/settings/sign_out.h"

#include "core/analytics/analytics.h"
#include "core/log.h"
#include "core/storage/global_param_store.h"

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
        auto clearing = credentials->clearPassword();
        co_await std::move(clearing);
    } catch (...) {
        failure = std::current_exception();
    }
    // `std::exchange` resets `failure`, so the check after the database step logs only a failure
    // of that step.
    if (failure)
        logAccountNotForgotten(std::exchange(failure, nullptr));
    try {
        auto forgetting = forgetDatabaseIdentity(db);
        co_await std::move(forgetting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logAccountNotForgotten(failure);
}

QCoro::Task<void> signOut(CredentialStorePtr credentials, AppDatabasePtr db, std::shared_ptr<GlobalParamStore> store,
                          WebSessionPurge purgeWebSession)
{
    // The copy is kept because `credentials` is moved into `forgetAccount` but is still needed for
    // the token.
    const CredentialStorePtr credentialsForWeb = credentials;
    auto forgetting = forgetAccount(std::move(credentials), std::move(db));
    co_await std::move(forgetting);
    auto clearing = store->clearAccountEmail();
    co_await std::move(clearing);
    // The signed-out account's web session must not survive it.
    auto clearingToken = credentialsForWeb->clearWebSignOnToken();
    co_await std::move(clearingToken);
    // The purge callback is optional; an empty one is skipped.
    if (purgeWebSession)
        purgeWebSession();
    // Runs last; any exception from the awaited steps before it ends `signOut` before the reset.
    Analytics::instance().resetUser();
}

} // namespace tolva
