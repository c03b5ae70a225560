/*
 * Checks that stopping the attribution service while its start is suspended leaves it stopped. The
 * slow client passes most calls to a local client. It holds the authorisation question and the
 * initialisation open on two one-shot signals and counts initialisations, so the test can call
 * stop at either point and only then release both. The local client's recorded state shows whether
 * tracking started and which consent was sent last.
 */
#include "core/async.h"
#include "features/attribution/attribution_service.h"
#include "support/qt_test_helpers.h"

#include <gtest/gtest.h>

using namespace tolva;

namespace {

// A client whose authorisation question and initialisation answer when the test says so.
class SlowAttributionClient final : public AttributionClient {
public:
    void setConsent(const AttributionConsent &consent) override { local.setConsent(consent); }
    QCoro::Task<bool> requestTrackingAuthorization() override
    {
        // Suspends until the test sets authorised, then always answers yes.
        co_await authorised.ready();
        co_return true;
    }
    void onDeepLink(DeepLinkCallback callback) override { local.onDeepLink(std::move(callback)); }
    QCoro::Task<void> init() override
    {
        // Counted before the wait, so the test can tell that the initialisation has been entered
        // while it is still suspended.
        ++inits;
        co_await initialised.ready();
    }
    void setCustomerUserId(const QString &id) override { local.setCustomerUserId(id); }
    void start() override { local.start(); }
    void stop() override { local.stop(); }
    QCoro::Task<void> logEvent(QString name, nlohmann::ordered_json values) override { return local.logEvent(name, values); }
    QCoro::Task<std::optional<QString>> deviceId() override { return local.deviceId(); }

    LocalAttributionClient local;
    OneShot<> authorised;
    OneShot<> initialised;
    int inits = 0;
};

} // namespace

// The learner withdraws the consent while the start is on its way: the withdrawal wins.
TEST(AttributionService, AWithdrawalDuringTheStartWins)
{
    for (const bool duringInit : {false, true}) {
        SCOPED_TRACE(duringInit ? "during the initialisation" : "during the authorisation question");
        auto client = std::make_shared<SlowAttributionClient>();
        AttributionService service(client, [] { return std::optional<PrivacyChoice>(PrivacyChoice{true, true, false, {}}); });
        auto starting = service.start();
        startDetached(std::move(starting));
        test::processEvents();
        if (duringInit) {
            client->authorised.set();
            // Waits until the initialisation is entered, so the stop below lands while it is
            // suspended.
            ASSERT_TRUE(test::processUntil([&] { return client->inits == 1; }));
        }
        service.stop();
        // Both waits are released only after stop, so the start resumes with the withdrawal
        // already made.
        client->authorised.set();
        client->initialised.set();
        test::processEvents();
        EXPECT_FALSE(client->local.started);
        EXPECT_FALSE(service.started());
        EXPECT_TRUE(service.stopped());
        ASSERT_FALSE(client->local.consents.empty());
        // The choice had its second field true; the last consent sent must have it false.
        EXPECT_EQ(client->local.consents.back(), (AttributionConsent{true, false, false})) << "the consent given is withdrawn";
    }
}
