#include "core/clock.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/storage/keychain.h"
#include "support/held_keychain.h"
#include "support/qt_test_helpers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <atomic>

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

TEST(FileKeychain, AnUnparsableFileIsKeptAsideBeforeAnythingRewritesIt)
{
    Clock::setInstance(std::make_shared<FakeClock>(1'700'000'000'000)); // 2023-11-14 22:13:20 UTC
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("device_settings.json"));
    const QString aside = path + QStringLiteral(".damaged-20231114T221320Z");
    const auto writeGarbage = [&path] {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"ui_locale\": \"fr\", trunc");
    };
    writeGarbage();
    FileKeychain kc(path);
    LogCapture log;

    EXPECT_TRUE(await(kc.readAll()).empty());
    EXPECT_FALSE(QFile::exists(path));
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{\"ui_locale\": \"fr\", trunc"));
    EXPECT_TRUE(log.contains(QStringLiteral("keychain"), QStringLiteral("Fichier de réglages illisible, mis de côté : ") + aside));

    // A write starts a new file; a second damaged file at the same second gets its own name.
    await(kc.write(QStringLiteral("ui_locale"), QStringLiteral("de")));
    EXPECT_EQ(await(kc.read(QStringLiteral("ui_locale"))), QStringLiteral("de"));
    writeGarbage();
    await(kc.write(QStringLiteral("ui_locale"), QStringLiteral("es")));
    EXPECT_TRUE(QFile::exists(aside + QStringLiteral("-2")));
    EXPECT_EQ(await(kc.readAll()), (std::map<QString, QString>{{QStringLiteral("ui_locale"), QStringLiteral("es")}}));
    Clock::setInstance(nullptr);
}

namespace {
// One start of the application on a device whose Secret Service answers or not.
struct Start {
    QString fallbackPath;
    std::shared_ptr<MemoryKeychain> secretService;
    bool available;
    std::shared_ptr<std::atomic<int>> probes = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> probedOnUiThread = std::make_shared<std::atomic<bool>>(false);

    std::shared_ptr<DeviceKeychain> keychain() const
    {
        QThread *ui = QThread::currentThread();
        return std::make_shared<DeviceKeychain>(DeviceKeychain::Sources{
            [available = available, probes = probes, onUi = probedOnUiThread, ui] {
                ++*probes;
                if (QThread::currentThread() == ui)
                    *onUi = true;
                return available;
            },
            [service = secretService] { return service; }, fallbackPath});
    }
};
} // namespace

TEST(DeviceKeychain, AStartWithoutTheSecretServiceAfterItHeldTheSettingsWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("device/device_settings.json"));
    const QString note = DeviceKeychain::secretServiceNotePath(path);
    auto secretService = std::make_shared<MemoryKeychain>();
    {
        // Settings left in the file by starts before the Secret Service came.
        FileKeychain early(path);
        await(early.write(QStringLiteral("ui_locale"), QStringLiteral("de")));
    }
    const auto fileContent = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = fileContent();
    LogCapture log;

    // With the Secret Service: it holds the settings, and a note beside the file says so.
    Start withService{path, secretService, true};
    auto first = withService.keychain();
    // Early callers share one probe, asked off the UI thread.
    auto reading = first->read(QStringLiteral("ui_locale"));
    auto writing = first->write(QStringLiteral("ui_locale"), QStringLiteral("fr"));
    EXPECT_EQ(await(std::move(reading)), std::nullopt) << "the file is not read";
    await(std::move(writing));
    EXPECT_EQ(await(first->store()), DeviceKeychain::Store::secretService);
    EXPECT_EQ(*withService.probes, 1);
    EXPECT_FALSE(*withService.probedOnUiThread);
    EXPECT_EQ(secretService->items[QStringLiteral("ui_locale")], QStringLiteral("fr"));
    EXPECT_EQ(await(first->readAll()).size(), 1u);
    EXPECT_EQ(secretService->items.size(), 1u) << "reading everything leaves everything in place";
    EXPECT_TRUE(QFile::exists(note));
    bool leftAside = false;
    for (const auto &r : log.withTag(QStringLiteral("keychain")))
        leftAside = leftAside || r.message.contains(path);
    EXPECT_TRUE(leftAside) << "the settings of the file are not dropped silently";

    // Without it later: defaults, nothing written, the file and the note untouched, said in the log.
    Start without{path, std::make_shared<MemoryKeychain>(), false};
    auto second = without.keychain();
    EXPECT_EQ(await(second->read(QStringLiteral("ui_locale"))), std::nullopt) << "not the stale file's value";
    await(second->write(QStringLiteral("ui_locale"), QStringLiteral("es")));
    await(second->remove(QStringLiteral("ui_locale")));
    await(second->removeAll());
    EXPECT_THROW(await(second->readAll()), PlatformError) << "the previous-install check leaves everything alone";
    EXPECT_EQ(await(second->store()), DeviceKeychain::Store::readOnly);
    EXPECT_EQ(fileContent(), before);
    EXPECT_TRUE(QFile::exists(note));
    EXPECT_TRUE(without.secretService->items.empty());
    bool explained = false;
    for (const auto &r : log.withTag(QStringLiteral("keychain")))
        explained = explained || (r.level == LogLevel::Error && r.message.contains(note));
    EXPECT_TRUE(explained);
    EXPECT_TRUE(log.contains(QStringLiteral("keychain"), QStringLiteral("Réglage non écrit, service de secrets absent : ui_locale")));

    // The Secret Service back: its settings are there as they were.
    EXPECT_EQ(await(withService.keychain()->read(QStringLiteral("ui_locale"))), QStringLiteral("fr"));

    // Once the note is deleted, a device without the service uses the file.
    ASSERT_TRUE(QFile::remove(note));
    auto third = Start{path, std::make_shared<MemoryKeychain>(), false}.keychain();
    EXPECT_EQ(await(third->read(QStringLiteral("ui_locale"))), QStringLiteral("de"));
    EXPECT_EQ(await(third->store()), DeviceKeychain::Store::file);
}

// The start-up reads and writes settings before the first screen: with a Secret Service that
// does not answer (a keyring waiting for a password), none of that may wait for it.
TEST(DeviceKeychain, SettingsDoNotWaitForASecretServiceThatDoesNotAnswer)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("device/device_settings.json"));
    const auto startWith = [&path](std::shared_ptr<Keychain> service, QString at = {}) {
        return std::make_shared<DeviceKeychain>(
            DeviceKeychain::Sources{[] { return true; }, [service] { return service; }, at.isEmpty() ? path : at});
    };
    const auto ui = QStringLiteral("ui_locale"), course = QStringLiteral("current_learning_lang"),
               password = QStringLiteral("userPassword");
    constexpr int kAtOnce = 1000; // the await's limit: far below any keyring's prompt

    // A device whose Secret Service held the settings before the copy existed: the first start
    // copies them in the background.
    auto answering = std::make_shared<MemoryKeychain>();
    answering->items = {{ui, QStringLiteral("de")}, {course, QStringLiteral("es")}, {password, QStringLiteral("pw")}};
    auto first = startWith(answering);
    EXPECT_EQ(await(first->read(ui)), QStringLiteral("de"));
    await(first->settled());
    QFile copy(DeviceKeychain::settingsCopyPath(path));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    const QByteArray copied = copy.readAll();
    EXPECT_TRUE(copied.contains("\"es\""));
    EXPECT_FALSE(copied.contains("pw")) << "never a secret in the copy";
    EXPECT_FALSE(copied.contains("userPassword"));
    EXPECT_EQ(copy.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    // A later start, the keyring silent: settings are read and written at once; a secret waits.
    auto held = std::make_shared<test::HeldKeychain>();
    held->inner.items = answering->items;
    auto second = startWith(held);
    EXPECT_EQ(await(second->read(course), kAtOnce), QStringLiteral("es"));
    await(second->write(ui, QStringLiteral("fr")), kAtOnce);
    await(second->write(ui, QStringLiteral("it")), kAtOnce);
    await(second->remove(course), kAtOnce);
    EXPECT_EQ(await(second->read(ui), kAtOnce), QStringLiteral("it"));
    EXPECT_EQ(await(second->read(course), kAtOnce), std::nullopt);
    bool secretRead = false;
    std::optional<QString> secret;
    // Named: the coroutine reads its captures from the closure after it resumes.
    const auto readSecret = [&]() -> QCoro::Task<void> {
        secret = co_await second->read(password);
        secretRead = true;
    };
    auto readingSecret = readSecret();
    test::processEvents();
    EXPECT_FALSE(secretRead) << "secrets live in the Secret Service only";
    // The Secret Service gets the writes in their order once it answers.
    held->release();
    await(second->settled());
    ASSERT_TRUE(test::processUntil([&] { return secretRead; }));
    EXPECT_EQ(secret, QStringLiteral("pw"));
    EXPECT_EQ(held->inner.items[ui], QStringLiteral("it"));
    EXPECT_FALSE(held->inner.items.count(course));

    // A new installation (a data folder without a copy): the earlier items are forgotten
    // without waiting, and the copy's first fill, still waiting, does not bring them back.
    auto silent = std::make_shared<test::HeldKeychain>();
    silent->inner.items = held->inner.items;
    auto fresh = startWith(silent, dir.filePath(QStringLiteral("new/device_settings.json")));
    EXPECT_TRUE(await(fresh->forgetEverythingInBackground(), kAtOnce));
    EXPECT_EQ(await(fresh->read(ui), kAtOnce), std::nullopt) << "nothing of the earlier installation is read";
    await(fresh->write(course, QStringLiteral("fr")), kAtOnce);
    silent->release();
    await(fresh->settled());
    EXPECT_EQ(silent->inner.items, (std::map<QString, QString>{{course, QStringLiteral("fr")}}));
    EXPECT_EQ(await(fresh->read(ui)), std::nullopt);
    EXPECT_EQ(await(fresh->read(course)), QStringLiteral("fr"));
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

namespace {

// A Secret Service that takes every call and never answers (a keyring waiting for the learner
// to choose a password, or hung).
class SilentObject : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        message.setDelayedReply(true);
        ++calls;
        return true;
    }
    std::atomic<int> calls{0};
};

} // namespace

// Run by secret_service_test.sh in a process of its own (libsecret keeps the first service it
// meets): the keychain's calls fail within their limit, and no pool thread stays behind, which
// the end of the process would wait for.
TEST(SilentSecretService, CallsFailInTimeAndHoldNoPoolThread)
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (qEnvironmentVariableIsSet("TOLVA_REQUIRE_SECRET_SERVICE"))
            FAIL() << "no session bus in the test session";
        GTEST_SKIP() << "no session bus";
    }
    const QString name = QStringLiteral("org.quendrel.tests.SilentSecrets");
    SilentObject silent;
    ASSERT_TRUE(bus.registerService(name));
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath));
    qputenv("SECRET_SERVICE_BUS_NAME", name.toUtf8());

    constexpr qint64 limitMs = 300;
    SecretServiceKeychain kc(QStringLiteral("quendrel-tests"), limitMs);
    QElapsedTimer clock;
    clock.start();
    const std::vector<std::pair<const char *, std::function<QCoro::Task<void>()>>> calls = {
        {"write", [&] { return kc.write(QStringLiteral("a"), QStringLiteral("1")); }},
        {"read", [&]() -> QCoro::Task<void> { co_await kc.read(QStringLiteral("a")); }},
        {"readAll", [&]() -> QCoro::Task<void> { co_await kc.readAll(); }},
    };
    qint64 first = -1;
    for (const auto &[what, call] : calls) {
        const auto error = captureError([&] { await(call()); });
        EXPECT_EQ(error.typeName, QStringLiteral("PlatformException")) << what;
        EXPECT_TRUE(error.text.contains(QStringLiteral("timeout"))) << what << ": " << error.text.toStdString();
        if (first < 0)
            first = clock.elapsed();
    }
    const qint64 later = clock.elapsed() - first;
    // A busy machine only makes the first call longer; two calls that each waited for the
    // limit would take longer than it.
    EXPECT_GE(first, limitMs) << "the first call waits for its limit";
    EXPECT_LT(later, first) << "once silent, the service is not waited for again: the two later calls took " << later
                            << " ms, the first " << first << " ms";
    EXPECT_GT(silent.calls.load(), 0) << "the calls reached the silent service";
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(500));
    bus.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
    bus.unregisterService(name);
}

TEST(DeviceKeychain, ASecretServesTheRunThatWroteItWhereNoStoreKeepsIt)
{
    struct Case {
        const char *name;
        bool secretService;
        bool serviceFails;
    };
    for (const Case &c : {Case{"no Secret Service", false, false}, Case{"a Secret Service that refuses it", true, true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("device/device_settings.json"));
        auto service = std::make_shared<MemoryKeychain>();
        if (c.serviceFails)
            service->failure = std::make_pair(QStringLiteral("no_collection"), QStringLiteral("Object does not exist"));
        Start start{path, service, c.secretService};
        auto run = start.keychain();
        const QString password = QStringLiteral("userPassword");
        const auto error = captureError([&] { await(run->write(password, QStringLiteral("pw-of-the-run"))); });
        EXPECT_EQ(error.typeName.isEmpty(), !c.serviceFails);
        EXPECT_EQ(await(run->read(password)), QStringLiteral("pw-of-the-run"));

        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            EXPECT_FALSE(file.readAll().contains("pw-of-the-run")) << "never on disk";
        service->failure.reset();
        EXPECT_TRUE(service->items.empty());
        // The next run does not have it; a removal forgets it in this one.
        EXPECT_EQ(await(start.keychain()->read(password)), std::nullopt);
        await(run->remove(password));
        EXPECT_EQ(await(run->read(password)), std::nullopt);
    }
}
