#include "core/log.h"
#include "core/storage/keychain.h"
#include "support/qt_test_helpers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva;
using test::await;

TEST(FileKeychain, KeepsSettingsInAPrivateFileAndRefusesSecrets)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("device/device_settings.json"));
    FileKeychain kc(path);
    LogCapture log;

    await(kc.write(QStringLiteral("ui_locale"), QStringLiteral("fr")));
    await(kc.write(QStringLiteral("userPassword"), QStringLiteral("s3cret!")));
    EXPECT_EQ(await(kc.read(QStringLiteral("ui_locale"))), QStringLiteral("fr"));
    EXPECT_EQ(await(kc.read(QStringLiteral("userPassword"))), std::nullopt);
    EXPECT_EQ(await(kc.read(QStringLiteral("absent"))), std::nullopt);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_FALSE(content.contains("s3cret")) << "a secret never reaches the disk";
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions{});
    for (const auto &r : log.records())
        EXPECT_FALSE(r.message.contains(QLatin1String("s3cret"))) << "nor the log";

    // A second instance over the same file sees the same values (survives a restart).
    FileKeychain again(path);
    EXPECT_EQ(await(again.readAll()).size(), 1u);
    await(again.remove(QStringLiteral("ui_locale")));
    EXPECT_TRUE(await(kc.readAll()).empty());
}

TEST(FileKeychain, AnUnreadableFileReadsAsEmptyAndIsNotDeleted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("device_settings.json"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{not json");
    f.close();
    FileKeychain kc(path);
    EXPECT_TRUE(await(kc.readAll()).empty());
    EXPECT_TRUE(QFile::exists(path));
}

TEST(SecretServiceKeychain, RoundTripWhenAServiceAnswers)
{
    if (!SecretServiceKeychain::available()) {
        if (qEnvironmentVariableIsSet("TOLVA_REQUIRE_SECRET_SERVICE"))
            FAIL() << "the Secret Service of the test session does not answer";
        GTEST_SKIP() << "no Secret Service on this session bus";
    }
    SecretServiceKeychain kc(QStringLiteral("quendrel-tests"));
    await(kc.write(QStringLiteral("a"), QStringLiteral("1")));
    EXPECT_EQ(await(kc.read(QStringLiteral("a"))), QStringLiteral("1"));
    EXPECT_EQ(await(kc.readAll()).count(QStringLiteral("a")), 1u);
    await(kc.removeAll());
    EXPECT_EQ(await(kc.read(QStringLiteral("a"))), std::nullopt);
}
