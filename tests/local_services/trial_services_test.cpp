// The trial services answer the application's own clients: content, accounts, synchronisation
// of the course list, translation and recordings, and keep their accounts between runs.

#include "core/content/content_store.h"
#include "core/network/http_send.h"
#include "core/services_address.h"
#include "core/account/account_server_calls.h"
#include "features/user_cards/translation_service.h"
#include "local_services/trial_services.h"
#include "support/qt_test_helpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tolva;
using tolva::services::TrialServices;

namespace {

class TrialServicesTest : public ::testing::Test {
protected:
    void TearDown() override { setContentStoreBase({}); }
    QTemporaryDir home;
    QString data() const { return home.filePath(QStringLiteral("trial")); }
};

HttpResponse get(const QString &url, bool readBody = true)
{
    return test::await(tolvaHttpSend(QUrl(url), 10000, std::nullopt, {}, readBody));
}

} // namespace

TEST_F(TrialServicesTest, EveryShippedCourseIsServedWithItsStampAndRecordings)
{
    TrialServices services(data());
    ASSERT_TRUE(services.start(0)) << qPrintable(services.errorText());
    const QStringList shipped = QDir(QStringLiteral(":/assets/content")).entryList({QStringLiteral("tolva_content_*.json")});
    ASSERT_GE(shipped.size(), 2) << "both shipped courses";
    setContentStoreBase(services.baseUrl() + QStringLiteral("/ios"));
    for (const QString &name : shipped) {
        const QString translation = name.section(QLatin1Char('_'), 2, 2);
        const QString code = name.section(QLatin1Char('_'), 3).chopped(5);
        const Course course(code, QString());
        QFile file(QStringLiteral(":/assets/content/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const HttpResponse content = get(containerContentUrl(course, translation).toString());
        EXPECT_EQ(content.status, 200) << qPrintable(name);
        EXPECT_EQ(content.body.toUtf8(), bytes) << qPrintable(name);
        const HttpResponse stamp = get(contentTimestampUrl(course).toString());
        EXPECT_EQ(stamp.status, 200);
        EXPECT_EQ(parseContentTimestamp(stamp.body),
                  nlohmann::ordered_json::parse(bytes.toStdString()).at("export_date").get<qint64>());
        EXPECT_TRUE(services.courses().contains(code));
    }
    // A shipped recording, at the store's path; nothing outside the served folder.
    const QString sound = QDir(QStringLiteral(":/assets/data/assets/sounds/en/sound")).entryList().value(0);
    ASSERT_FALSE(sound.isEmpty());
    EXPECT_EQ(get(services.baseUrl() + QStringLiteral("/en/data/assets/sounds/en/sound/") + sound, false).status, 200);
    EXPECT_EQ(get(services.baseUrl() + QStringLiteral("/%2e%2e/accounts.json")).status, 404);
    EXPECT_EQ(get(services.baseUrl() + QStringLiteral("/ios/xx/sw/timestamp.txt")).status, 404);
}

TEST_F(TrialServicesTest, AnAccountCreatedThereOutlivesARestartAndItsPasswordIsNotWrittenInClear)
{
    const QString password = QStringLiteral("plain-Secret-42");
    const qint64 began = QDateTime::currentMSecsSinceEpoch();
    {
        TrialServices services(data());
        ASSERT_TRUE(services.start(0)) << qPrintable(services.errorText());
        const AccountServers servers = AccountServers::of(configWithServices(AppConfig{}, services.baseUrl()));
        const RegistrationResult created =
            test::await(registerAccountOnServer(QStringLiteral("lea@example.org"), QStringLiteral("en"), false, password,
                                                QStringLiteral("iOS"), servers));
        EXPECT_TRUE(created.created);
        EXPECT_TRUE(test::await(accountExists(QStringLiteral("lea@example.org"), servers)));
        test::processEvents();
    }
    QFile saved(QDir(data()).filePath(QStringLiteral("accounts.json")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray state = saved.readAll();
    EXPECT_FALSE(state.contains(password.toUtf8()));
    // Its synchronisation dates are today's, not the tests' fixed clock.
    EXPECT_GE(nlohmann::ordered_json::parse(state.toStdString(), nullptr, false).value("clock", qint64(0)), began);
    EXPECT_EQ(int(saved.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)), 0);

    TrialServices again(data());
    ASSERT_TRUE(again.start(0)) << qPrintable(again.errorText());
    const AccountServers servers = AccountServers::of(configWithServices(AppConfig{}, again.baseUrl()));
    EXPECT_TRUE(test::await(accountExists(QStringLiteral("lea@example.org"), servers)));
    // The course list answers the right password only.
    const auto basic = [](const QString &pair) { return QStringLiteral("Basic ") + QString::fromLatin1(pair.toUtf8().toBase64()); };
    const QUrl apps(again.baseUrl() + QStringLiteral("/content/getUserAppsInfo"));
    EXPECT_EQ(test::await(tolvaHttpSend(apps, 10000, std::nullopt, {{QStringLiteral("Authorization"), basic(QStringLiteral("lea@example.org:") + password)}})).status, 200);
    EXPECT_EQ(test::await(tolvaHttpSend(apps, 10000, std::nullopt, {{QStringLiteral("Authorization"), basic(QStringLiteral("lea@example.org:wrong"))}})).status, 401);
}

TEST_F(TrialServicesTest, TranslationKnowsTheWordsOfTheShippedCourses)
{
    TrialServices services(data());
    ASSERT_TRUE(services.start(0)) << qPrintable(services.errorText());
    TranslationService translation(QUrl(services.baseUrl() + kTranslationPath), QStringLiteral("x"));
    // A card of the shipped English course, both ways, whatever the case and spaces.
    QFile file(QStringLiteral(":/assets/content/tolva_content_fr_en.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto doc = nlohmann::ordered_json::parse(file.readAll().toStdString());
    const auto &card = doc.at("cards").at(0);
    const QString en = QString::fromStdString(card.at("en").get<std::string>());
    const QString fr = QString::fromStdString(card.at("fr").get<std::string>());
    auto translated = [&](const char *from, const char *to, const QString &text) {
        return test::await(translation.translate(QString::fromLatin1(from), QString::fromLatin1(to), text));
    };
    EXPECT_EQ(translated("en", "fr", QStringLiteral("  ") + en.toUpper() + QStringLiteral(" ")), fr);
    EXPECT_EQ(translated("fr", "en", fr), en);
    EXPECT_EQ(translated("en", "fr", QStringLiteral("no card says this")), std::nullopt);
}
