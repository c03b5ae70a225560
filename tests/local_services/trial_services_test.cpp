// The trial services answer the application's own clients: content, accounts, synchronisation
// of the course list, translation and recordings, and keep their accounts between runs.

#include "features/content/content_store.h"
#include "core/network/http_send.h"
#include "features/product/services_address.h"
#include "features/account/account_server_calls.h"
#include "features/account/user_apps.h"
#include "features/sync/sync_engine.h"
#include "features/user_cards_screens/translation_service.h"
#include "local_services/trial_services.h"
#include "support/course_db.h"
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

// Each test gets a fresh temporary home. data() is the services' folder inside it, so a second
// TrialServices built on the same path finds what the first one saved.
class TrialServicesTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    QString data() const { return home.filePath(QStringLiteral("trial")); }
};

// Sends the request through tolvaHttpSend and waits for the response. readBody is passed on; the
// recording check passes false because only its status matters.
HttpResponse get(const QString &url, bool readBody = true)
{
    return test::await(tolvaHttpSend(QUrl(url), 10000, std::nullopt, {}, readBody));
}

} // namespace

TEST_F(TrialServicesTest, EveryShippedCourseIsServedWithItsStampAndRecordings)
{
    // start must succeed before baseUrl() is used; errorText() explains a failure in the assertion
    // message.
    TrialServices services(data());
    ASSERT_TRUE(services.start(0)) << qPrintable(services.errorText());
    const QStringList shipped = QDir(QStringLiteral(":/assets/content")).entryList({QStringLiteral("tolva_content_*.json")});
    ASSERT_GE(shipped.size(), 2) << "both shipped courses";
    const QString store = services.baseUrl() + QStringLiteral("/ios");
    for (const QString &name : shipped) {
        // Shipped names follow tolva_content_<translation>_<course>.json. Section 2 is the
        // translation language, and everything after the third underscore, minus the five
        // characters of .json, is the course code: tolva_content_fr_en.json gives fr and en.
        const QString translation = name.section(QLatin1Char('_'), 2, 2);
        const QString code = name.section(QLatin1Char('_'), 3).chopped(5);
        const Course course(code, QString());
        QFile file(QStringLiteral(":/assets/content/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The served content must be byte-for-byte the shipped file.
        const HttpResponse content = get(containerContentUrl(store, course, translation).toString());
        EXPECT_EQ(content.status, 200) << qPrintable(name);
        EXPECT_EQ(content.body.toUtf8(), bytes) << qPrintable(name);
        const HttpResponse stamp = get(contentTimestampUrl(store, course).toString());
        EXPECT_EQ(stamp.status, 200);
        // The timestamp served for a course must equal the export_date field of its shipped
        // content.
        EXPECT_EQ(parseContentTimestamp(stamp.body),
                  nlohmann::ordered_json::parse(bytes.toStdString()).at("export_date").get<qint64>());
        EXPECT_TRUE(services.courses().contains(code));
    }
    // A shipped recording, at the store's path; nothing outside the served folder.
    const QString sound = QDir(QStringLiteral(":/assets/data/assets/sounds/en/sound")).entryList().value(0);
    ASSERT_FALSE(sound.isEmpty());
    // The recording is requested under /en, followed by its folder below the resource assets; only
    // the status is checked.
    EXPECT_EQ(get(services.baseUrl() + QStringLiteral("/en/data/assets/sounds/en/sound/") + sound, false).status, 200);
    // An encoded parent-folder step must not reach accounts.json in the data folder. A course code
    // the services do not have gets 404 rather than a timestamp.
    EXPECT_EQ(get(services.baseUrl() + QStringLiteral("/%2e%2e/accounts.json")).status, 404);
    EXPECT_EQ(get(services.baseUrl() + QStringLiteral("/ios/xx/sw/timestamp.txt")).status, 404);
}

TEST_F(TrialServicesTest, AnAccountCreatedThereOutlivesARestartAndItsPasswordIsNotWrittenInClear)
{
    const QString password = QStringLiteral("plain-Secret-42");
    // Taken before the account is made, so that the saved clock can be compared with the wall
    // clock.
    const qint64 began = QDateTime::currentMSecsSinceEpoch();
    {
        TrialServices services(data());
        ASSERT_TRUE(services.start(0)) << qPrintable(services.errorText());
        // Points the account calls at the trial services' address, in an otherwise default
        // configuration.
        const AccountServers servers = AccountServers::of(configWithServices(AppConfig{}, services.baseUrl()));
        const RegistrationResult created =
            test::await(registerAccountOnServer(QStringLiteral("lea@example.org"), QStringLiteral("en"), false, password,
                                                QStringLiteral("iOS"), servers));
        EXPECT_TRUE(created.created);
        EXPECT_TRUE(test::await(accountExists(QStringLiteral("lea@example.org"), servers)));
        // Runs pending events before the end of the block destroys the services; accounts.json is
        // read only after that.
        test::processEvents();
    }
    QFile saved(QDir(data()).filePath(QStringLiteral("accounts.json")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray state = saved.readAll();
    // The saved state must not contain the password text anywhere.
    EXPECT_FALSE(state.contains(password.toUtf8()));
    // Its synchronisation dates are today's, not the tests' fixed clock.
    EXPECT_GE(nlohmann::ordered_json::parse(state.toStdString(), nullptr, false).value("clock", qint64(0)), began);
    // Neither the group nor others may read the saved accounts.
    EXPECT_EQ(int(saved.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)), 0);

    // A second instance on the same data folder must know the account from the saved file alone.
    TrialServices again(data());
    ASSERT_TRUE(again.start(0)) << qPrintable(again.errorText());
    const AccountServers servers = AccountServers::of(configWithServices(AppConfig{}, again.baseUrl()));
    EXPECT_TRUE(test::await(accountExists(QStringLiteral("lea@example.org"), servers)));
    // The course list answers the right password only.
    const auto basic = [](const QString &pair) { return QStringLiteral("Basic ") + QString::fromLatin1(pair.toUtf8().toBase64()); };
    const QUrl apps(again.baseUrl() + QStringLiteral("/content/getUserAppsInfo"));
    // The right pair gets 200 and a wrong password 401, so the saved state still checks the
    // password after the restart.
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
    // The first card of the shipped French-English content gives a word pair the service must
    // know.
    const auto &card = doc.at("cards").at(0);
    const QString en = QString::fromStdString(card.at("en").get<std::string>());
    const QString fr = QString::fromStdString(card.at("fr").get<std::string>());
    auto translated = [&](const char *from, const char *to, const QString &text) {
        return test::await(translation.translate(QString::fromLatin1(from), QString::fromLatin1(to), text));
    };
    // The English word, upper-cased and padded with spaces, must still translate to the French
    // one, so lookups trim and ignore case.
    EXPECT_EQ(translated("en", "fr", QStringLiteral("  ") + en.toUpper() + QStringLiteral(" ")), fr);
    EXPECT_EQ(translated("fr", "en", fr), en);
    // Text that no card holds gives no translation rather than an echo of the input.
    EXPECT_EQ(translated("en", "fr", QStringLiteral("no card says this")), std::nullopt);
}

TEST_F(TrialServicesTest, RowsAreKeptPerCourseTheAccountListsItsCoursesAndDatesFollowTheWallClock)
{
    TrialServices services(data());
    ASSERT_TRUE(services.start(0)) << qPrintable(services.errorText());
    const QString email = QStringLiteral("lea@example.org"), password = QStringLiteral("pw-1234");
    // Registers the account with the sync service directly, without going through the account
    // calls.
    services.sync().addAccount(email, password, QStringLiteral("7"));
    const QUrl url(services.baseUrl() + kTolvaSyncPath);
    // A French speaker learning English, then the same learner learning Spanish from English.
    struct Device {
        QString ui, course;
        test::CourseDb db;
    };
    // Devices are held by pointer, so each CourseDb is built in place and never moved.
    std::vector<std::unique_ptr<Device>> devices;
    for (const auto &[ui, course] : {std::pair{"fr", "en"}, std::pair{"en", "es"}}) {
        auto device = std::make_unique<Device>();
        device->ui = QString::fromLatin1(ui);
        device->course = QString::fromLatin1(course);
        devices.push_back(std::move(device));
    }
    // Only the first device holds a card statistic, so it must end up in the en course's rows
    // alone.
    devices[0]->db.addCardStat(101001, 1);
    // Runs one synchronisation as a device would. The app name, version and device id are built
    // from the interface and course codes; the first device sends the app name tolva_fr_en.
    const auto exchange = [&](Device &d) {
        SyncInfo info;
        info.userEmail = email;
        info.userLanguage = d.ui;
        info.appName = QStringLiteral("tolva_%1_%2").arg(d.ui, d.course);
        info.userAgent = QStringLiteral("Quendrel-Qt/12.1.1+36 (iOS)");
        info.tolvaVersion = QStringLiteral("11.17 (%1-%2-lite)").arg(d.ui, d.course);
        info.lng = d.course;
        info.deviceUuid = QStringLiteral("quendrel-1-") + d.course;
        // The sync works on the device database's own connection, so its writes are visible to the
        // checks below.
        const auto handle = std::make_shared<SqlDatabase>(d.db.db->connection());
        return test::await(runSync(handle, std::nullopt, email, password, 20000, url, false, info, {}));
    };
    // before and after bracket both exchanges for the last_sync check.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(exchange(*devices[0]).ok);
    ASSERT_TRUE(exchange(*devices[1]).ok);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    // problems() holds what the sync service found wrong, and its text is printed on failure.
    EXPECT_TRUE(services.sync().problems().isEmpty()) << qPrintable(services.sync().problems().join(QLatin1Char('\n')));

    // The English course's progress never reaches the Spanish course.
    EXPECT_EQ(devices[1]->db.count(QStringLiteral("card_stat")), 0);
    EXPECT_EQ(services.sync().rows(email, QStringLiteral("card_stat"), QStringLiteral("en")).size(), 1u);
    EXPECT_TRUE(services.sync().rows(email, QStringLiteral("card_stat"), QStringLiteral("es")).empty());
    // Both courses are the account's, each with the interface it is learnt from.
    const QList<UserApp> apps = test::await(fetchUserApps(std::nullopt, email, password, services.baseUrl()));
    std::vector<std::pair<QString, std::optional<QString>>> listed;
    for (const UserApp &app : apps)
        listed.emplace_back(app.course().code(), app.source);
    EXPECT_EQ(listed, (std::vector<std::pair<QString, std::optional<QString>>>{{QStringLiteral("en"), QStringLiteral("fr")},
                                                                               {QStringLiteral("es"), QStringLiteral("en")}}));
    // The last synchronisation is the time of the exchange.
    for (const auto &device : devices) {
        // A null last_sync becomes 0 and fails the lower bound.
        const qint64 date = device->db.select(QStringLiteral("SELECT last_sync FROM sync_info")).at(0).at(0).toOptionalInt().value_or(0);
        EXPECT_GE(date, before);
        // after + 1 allows one millisecond past the reading taken after the exchanges.
        EXPECT_LE(date, after + 1);
    }
}
