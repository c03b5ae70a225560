#include "features/content/content_store.h"
#include "features/product/services_address.h"

#include <gtest/gtest.h>

using namespace tolva;

TEST(ServicesAddressTest, TheOptionWinsOverTheEnvironmentAndOnlySafeAddressesAreTaken)
{
    struct Case {
        const char *option;
        const char *environment;
        std::optional<QString> address;
        bool refused;
    };
    const Case cases[] = {
        {"", "", std::nullopt, false},
        {"", "  ", std::nullopt, false},
        {"", "http://127.0.0.1:47180", QStringLiteral("http://127.0.0.1:47180"), false},
        {"http://localhost:9000/", "http://127.0.0.1:47180", QStringLiteral("http://localhost:9000"), false},
        {"http://[::1]:5000", "", QStringLiteral("http://[::1]:5000"), false},
        {"https://services.example.org", "", QStringLiteral("https://services.example.org"), false},
        // Passwords go in every synchronisation: never in clear over a network.
        {"http://192.168.1.20:47180", "", std::nullopt, true},
        {"ftp://127.0.0.1", "", std::nullopt, true},
        {"http://127.0.0.1:47180/api", "", std::nullopt, true},
        {"http://user:secret@127.0.0.1:47180", "", std::nullopt, true},
        {"http://127.0.0.1:47180?x=1", "", std::nullopt, true},
        {"127.0.0.1:47180", "", std::nullopt, true},
        {"", "not an address", std::nullopt, true},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_EQ(servicesAddress(QString::fromUtf8(c.option), QString::fromUtf8(c.environment), &error), c.address)
            << c.option << " / " << c.environment;
        EXPECT_EQ(!error.isEmpty(), c.refused) << c.option << " / " << c.environment << ": " << qPrintable(error);
    }
}

TEST(ServicesAddressTest, EveryServiceOfTheConfigurationMovesAndTheRestStays)
{
    const AppConfig maker;
    const AppConfig trial = configWithServices(maker, QStringLiteral("http://127.0.0.1:47180"));
    EXPECT_EQ(trial.syncServerUrl, QStringLiteral("http://127.0.0.1:47180"));
    EXPECT_EQ(trial.utilityServerUrl, QStringLiteral("http://127.0.0.1:47180"));
    EXPECT_EQ(trial.cardSoundBaseUrl, QStringLiteral("http://127.0.0.1:47180"));
    EXPECT_EQ(trial.cardImageBaseUrl, QStringLiteral("http://127.0.0.1:47180/images/"));
    AppConfig rest = trial;
    rest.syncServerUrl = maker.syncServerUrl;
    rest.utilityServerUrl = maker.utilityServerUrl;
    rest.cardSoundBaseUrl = maker.cardSoundBaseUrl;
    rest.cardImageBaseUrl = maker.cardImageBaseUrl;
    EXPECT_EQ(rest, maker);
    // The build's addresses are the maker's.
    EXPECT_TRUE(maker.syncServerUrl.startsWith(QLatin1String("https://")));
}
