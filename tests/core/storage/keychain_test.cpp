/*
 * Tests the keychains that hold device settings and secrets. FileKeychain keeps settings as JSON
 * in a file with no group or other read access, and never stores a password key. It sets an
 * unparsable file aside under a name stamped with the clock's time. DeviceKeychain keeps settings
 * in that file whether a keyring answers or not, sends secrets to the Secret Service when its
 * probe answers true, and brings back settings an earlier layout kept elsewhere. It forgets
 * everything for a new installation without blocking, and keeps a secret only in memory when no
 * store takes it. SecretServiceKeychain is tried against a live service and against a D-Bus object
 * that never replies.
 */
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
    // Parent folder "device" does not exist yet, so the first write must create it.
    FileKeychain kc(path);
    LogCapture log;

    await(kc.write(QStringLiteral("ui_locale"), QStringLiteral("fr")));
    // The write completes without error, yet the read below finds nothing: the password key is
    // dropped.
    await(kc.write(QStringLiteral("userPassword"), QStringLiteral("s3cret!")));
    EXPECT_EQ(await(kc.read(QStringLiteral("ui_locale"))), QStringLiteral("fr"));
    EXPECT_EQ(await(kc.read(QStringLiteral("userPassword"))), std::nullopt);
    EXPECT_EQ(await(kc.read(QStringLiteral("absent"))), std::nullopt);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_FALSE(content.contains("s3cret")) << "a secret never reaches the disk";
    // No group read, other read or other write bit may be set on the file.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions{});
    for (const auto &r : log.records())
        EXPECT_FALSE(r.message.contains(QLatin1String("s3cret"))) << "nor the log";

    // A second instance over the same file sees the same values (survives a restart).
    FileKeychain again(path);
    // Only ui_locale is counted; the password never reached the file.
    EXPECT_EQ(await(again.readAll()).size(), 1u);
    await(again.remove(QStringLiteral("ui_locale")));
    // kc sees the removal made through another instance, because the file changed on disk.
    EXPECT_TRUE(await(kc.readAll()).empty());
}

TEST(FileKeychain, AnUnparsableFileIsKeptAsideBeforeAnythingRewritesIt)
{
    // The fake clock fixes the time, so the set-aside name below is known in advance; it is reset
    // at the end.
    Clock::setInstance(std::make_shared<FakeClock>(1'700'000'000'000)); // 2023-11-14 22:13:20 UTC
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("device_settings.json"));
    // The set-aside name is the path plus ".damaged-" plus the clock's UTC time in compact form.
    const QString aside = path + QStringLiteral(".damaged-20231114T221320Z");
    const auto writeGarbage = [&path] {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Truncated JSON: the object is never closed.
        f.write("{\"ui_locale\": \"fr\", trunc");
    };
    writeGarbage();
    FileKeychain kc(path);
    LogCapture log;

    // The first read finds the damage. It returns an empty map, moves the file aside so the
    // original path is gone, and logs the new path.
    EXPECT_TRUE(await(kc.readAll()).empty());
    EXPECT_FALSE(QFile::exists(path));
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{\"ui_locale\": \"fr\", trunc"));
    // The log text is French and must match exactly, including the set-aside path.
    EXPECT_TRUE(log.contains(QStringLiteral("keychain"), QStringLiteral("Fichier de réglages illisible, mis de côté : ") + aside));

    // A write starts a new file; a second damaged file at the same second gets its own name.
    await(kc.write(QStringLiteral("ui_locale"), QStringLiteral("de")));
    EXPECT_EQ(await(kc.read(QStringLiteral("ui_locale"))), QStringLiteral("de"));
    // New garbage at the same fake second: the next write finds the first aside name taken and
    // uses the same name plus "-2".
    writeGarbage();
    await(kc.write(QStringLiteral("ui_locale"), QStringLiteral("es")));
    EXPECT_TRUE(QFile::exists(aside + QStringLiteral("-2")));
    // After the damaged file is set aside, only the write's own value remains.
    EXPECT_EQ(await(kc.readAll()), (std::map<QString, QString>{{QStringLiteral("ui_locale"), QStringLiteral("es")}}));
    Clock::setInstance(nullptr);
}

namespace {
// One start of the application on a device whose Secret Service answers or not.
struct Start {
    QString fallbackPath;
    std::shared_ptr<MemoryKeychain> secretService;
    bool available;
    // The counters are shared pointers, so the lambdas copied into the keychain update values the
    // test can still read.
    std::shared_ptr<std::atomic<int>> probes = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> probedOnUiThread = std::make_shared<std::atomic<bool>>(false);

    // Builds a fresh DeviceKeychain on each call, standing for one start of the application. Its
    // sources are the counting probe, the factory returning the shared service, and the file path.
    std::shared_ptr<DeviceKeychain> keychain() const
    {
        // The calling thread counts as the UI thread; a probe that runs on it sets
        // probedOnUiThread.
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

// A keyring that comes in one session and is gone in the next never changes which settings a
// start reads: the learner who answered the consent and finished onboarding keeps them.
TEST(DeviceKeychain, TheSettingsStayWhereTheyAreWhateverKeyringComesAndGoes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("device/device_settings.json"));
    auto keyring = std::make_shared<MemoryKeychain>();
    const QString done = QStringLiteral("onboarding_done"), locale = QStringLiteral("ui_locale"),
                  password = QStringLiteral("userPassword");
    struct Step {
        const char *name;
        bool keyring;
        QString locale; // written by this start
    };
    // The steps alternate no keyring and keyring, so each change of availability is met once in
    // each direction.
    const Step steps[] = {{"without a keyring", false, QStringLiteral("fr")},
                          {"with a keyring", true, QStringLiteral("de")},
                          {"without it again", false, QStringLiteral("es")},
                          {"with it again", true, QStringLiteral("it")}};
    QString previous;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // Every step reuses the same path and keyring object but a new keychain, as a restart
        // would.
        Start start{path, keyring, step.keyring};
        auto run = start.keychain();
        // The first step writes onboarding; each later step checks that onboarding and the
        // previous step's locale survived the change of keyring.
        if (previous.isEmpty()) {
            await(run->write(done, QStringLiteral("true")));
        } else {
            EXPECT_EQ(await(run->read(done)), QStringLiteral("true"));
            EXPECT_EQ(await(run->read(locale)), previous);
        }
        await(run->write(locale, step.locale));
        previous = step.locale;
        // Reading and writing settings never calls the probe.
        EXPECT_EQ(*start.probes, 0) << "settings never ask the bus";
        // Secrets go to the keyring when there is one.
        await(run->write(password, QStringLiteral("pw")));
        // The probe runs only once a secret is written or store() is asked; after that it has run
        // exactly once, off the UI thread.
        EXPECT_EQ(await(run->store()), step.keyring ? DeviceKeychain::Store::secretService : DeviceKeychain::Store::file);
        EXPECT_EQ(*start.probes, 1);
        EXPECT_FALSE(*start.probedOnUiThread);
        EXPECT_EQ(keyring->items.count(password), step.keyring ? 1u : 0u);
        EXPECT_FALSE(keyring->items.count(locale)) << "settings are not moved into the keyring";
        // Clearing the keyring makes each step count only its own password write.
        keyring->items.clear();
    }
    // No note is ever left beside the file.
    EXPECT_FALSE(QFile::exists(DeviceKeychain::secretServiceNotePath(path)));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("pw")) << "never a secret in the file";
}

// Earlier versions moved the settings into the Secret Service once one answered, left a note
// beside the file, and then ignored the file; the settings come back into the file, the newer
// ones first, and the note goes.
TEST(DeviceKeychain, SettingsAnEarlierVersionKeptInTheSecretServiceComeBack)
{
    struct Case {
        const char *name;
        bool completeCopy;
        bool keyring;
        QString locale; // read afterwards
        bool noteStays;
    };
    // With a complete copy, the copy's "fr" wins even without a keyring. With no complete copy but
    // a keyring, the keyring's "it" wins. With neither, the file's own "de" stays. In every case
    // the note and the copy are gone afterwards.
    const Case cases[] = {
        {"from the settings copy, without a keyring", true, false, QStringLiteral("fr"), false},
        {"from the keyring when the copy was never filled", false, true, QStringLiteral("it"), false},
        {"neither: the file", false, false, QStringLiteral("de"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("device/device_settings.json"));
        const QString note = DeviceKeychain::secretServiceNotePath(path);
        const QString copy = DeviceKeychain::settingsCopyPath(path);
        {
            FileKeychain early(path);
            await(early.write(QStringLiteral("ui_locale"), QStringLiteral("de")));
            await(early.write(QStringLiteral("onboarding_done"), QStringLiteral("true")));
            FileKeychain copied(copy);
            await(copied.write(QStringLiteral("ui_locale"), QStringLiteral("fr")));
            if (c.completeCopy)
                await(copied.write(QStringLiteral("settings_copy_complete"), QStringLiteral("yes")));
            QFile n(note);
            ASSERT_TRUE(n.open(QIODevice::WriteOnly));
        }
        auto keyring = std::make_shared<MemoryKeychain>();
        // The keyring also holds a password, which must not be copied into the file.
        keyring->items = {{QStringLiteral("ui_locale"), QStringLiteral("it")}, {QStringLiteral("userPassword"), QStringLiteral("pw")}};
        LogCapture log;
        auto run = Start{path, keyring, c.keyring}.keychain();
        EXPECT_EQ(await(run->read(QStringLiteral("ui_locale"))), c.locale);
        EXPECT_EQ(await(run->read(QStringLiteral("onboarding_done"))), QStringLiteral("true")) << "what only the file held stays";
        EXPECT_EQ(QFile::exists(note), c.noteStays);
        EXPECT_FALSE(QFile::exists(copy));
        // A separate FileKeychain confirms that the chosen locale was written to disk.
        EXPECT_EQ(await(FileKeychain(path).read(QStringLiteral("ui_locale"))), c.locale) << "kept in the file";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        // Neither the password nor the copy's completion marker is carried into the file.
        EXPECT_FALSE(content.contains("pw") || content.contains("settings_copy_complete"));
        EXPECT_FALSE(log.withTag(QStringLiteral("keychain")).empty()) << "said in the log";
    }
}

// A new installation over an earlier one's keyring: the settings are forgotten at once, the
// keyring's items in the background, and a secret of the new installation waits for that
// rather than being deleted by it.
TEST(DeviceKeychain, ANewInstallationDoesNotWaitForTheKeyringToForget)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("device/device_settings.json"));
    await(FileKeychain(path).write(QStringLiteral("ui_locale"), QStringLiteral("de")));
    auto held = std::make_shared<test::HeldKeychain>();
    held->inner.items = {{QStringLiteral("userPassword"), QStringLiteral("old")}};
    // The probe answers true, and the service is a HeldKeychain whose calls wait until release().
    // Its inner items start with an old password.
    auto fresh = std::make_shared<DeviceKeychain>(DeviceKeychain::Sources{[] { return true; }, [held] { return held; }, path});
    constexpr int kAtOnce = 1000; // the await's limit: far below any keyring's prompt

    // Without a keyring the caller reads and removes the items itself.
    auto without = std::make_shared<DeviceKeychain>(
        DeviceKeychain::Sources{[] { return false; }, [] { return std::shared_ptr<Keychain>(); }, path});
    // Without a keyring this returns false: nothing is forgotten, and the settings stay for the
    // caller to remove.
    EXPECT_FALSE(await(without->forgetEverythingInBackground()));
    EXPECT_EQ(await(without->read(QStringLiteral("ui_locale"))), QStringLiteral("de"));

    // With a keyring it returns true within kAtOnce, although the held keychain has not answered.
    EXPECT_TRUE(await(fresh->forgetEverythingInBackground(), kAtOnce));
    // Settings are forgotten at once, and new settings can be written straight away.
    EXPECT_EQ(await(fresh->read(QStringLiteral("ui_locale")), kAtOnce), std::nullopt);
    await(fresh->write(QStringLiteral("ui_locale"), QStringLiteral("fr")), kAtOnce);
    bool written = false;
    const auto writeSecret = [&]() -> QCoro::Task<void> {
        co_await fresh->write(QStringLiteral("userPassword"), QStringLiteral("new"));
        written = true;
    };
    // The secret write waits behind the held removal, so written stays false until release.
    auto writing = writeSecret();
    test::processEvents();
    EXPECT_FALSE(written);
    held->release();
    await(fresh->settled());
    ASSERT_TRUE(test::processUntil([&] { return written; }));
    // Only the new password remains: the old one was removed before the new one was written, not
    // after it.
    EXPECT_EQ(held->inner.items, (std::map<QString, QString>{{QStringLiteral("userPassword"), QStringLiteral("new")}}));
    EXPECT_EQ(await(fresh->read(QStringLiteral("ui_locale"))), QStringLiteral("fr"));
}

TEST(SecretServiceKeychain, RoundTripWhenAServiceAnswers)
{
    // The test is skipped when no service answers, unless the environment requires one.
    if (!SecretServiceKeychain::available()) {
        if (qEnvironmentVariableIsSet("TOLVA_REQUIRE_SECRET_SERVICE"))
            FAIL() << "the Secret Service of the test session does not answer";
        GTEST_SKIP() << "no Secret Service on this session bus";
    }
    SecretServiceKeychain kc(QStringLiteral("quendrel-tests"));
    await(kc.write(QStringLiteral("a"), QStringLiteral("1")));
    EXPECT_EQ(await(kc.read(QStringLiteral("a"))), QStringLiteral("1"));
    EXPECT_EQ(await(kc.readAll()).count(QStringLiteral("a")), 1u);
    // removeAll must clear what this label wrote, so a later read finds nothing.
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
        // No reply is ever sent, so every caller waits until its own timeout.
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
    // Registers the silent object under a private bus name and points the Secret Service client at
    // that name through the environment.
    ASSERT_TRUE(bus.registerService(name));
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath));
    qputenv("SECRET_SERVICE_BUS_NAME", name.toUtf8());

    // Each keychain call gets 300 ms.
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
        // captureError runs the call and records the type and text of what it threw.
        const auto error = captureError([&] { await(call()); });
        EXPECT_EQ(error.typeName, QStringLiteral("PlatformException")) << what;
        EXPECT_TRUE(error.text.contains(QStringLiteral("timeout"))) << what << ": " << error.text.toStdString();
        if (first < 0)
            first = clock.elapsed();
    }
    // Time taken by the second and third calls together.
    const qint64 later = clock.elapsed() - first;
    // A busy machine only makes the first call longer; two calls that each waited for the
    // limit would take longer than it.
    EXPECT_GE(first, limitMs) << "the first call waits for its limit";
    // If first is 310 ms and both later calls also waited 300 ms each, later would be 600 and fail
    // this check.
    EXPECT_LT(later, first) << "once silent, the service is not waited for again: the two later calls took " << later
                            << " ms, the first " << first << " ms";
    EXPECT_GT(silent.calls.load(), 0) << "the calls reached the silent service";
    // Pool threads must all finish within 500 ms, or the process end would wait for them.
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
        // With this failure set, the in-memory service refuses the write with that error.
        if (c.serviceFails)
            service->failure = std::make_pair(QStringLiteral("no_collection"), QStringLiteral("Object does not exist"));
        Start start{path, service, c.secretService};
        auto run = start.keychain();
        const QString password = QStringLiteral("userPassword");
        // The write throws only when the service refuses, yet in both cases the run reads the
        // secret back from memory.
        const auto error = captureError([&] { await(run->write(password, QStringLiteral("pw-of-the-run"))); });
        EXPECT_EQ(error.typeName.isEmpty(), !c.serviceFails);
        EXPECT_EQ(await(run->read(password)), QStringLiteral("pw-of-the-run"));

        QFile file(path);
        // The file may not exist, since only a secret was written.
        if (file.open(QIODevice::ReadOnly))
            EXPECT_FALSE(file.readAll().contains("pw-of-the-run")) << "never on disk";
        // The failure is cleared so the checks below read the service for real and find it empty.
        service->failure.reset();
        EXPECT_TRUE(service->items.empty());
        // readLasting looks only in stores that outlive the run, so the in-memory secret is not
        // found.
        EXPECT_EQ(await(run->readLasting(password)), std::nullopt) << "a later start does not find it";
        // The next run does not have it; a removal forgets it in this one.
        EXPECT_EQ(await(start.keychain()->read(password)), std::nullopt);
        // Removal also forgets the copy held in memory.
        await(run->remove(password));
        EXPECT_EQ(await(run->read(password)), std::nullopt);
    }
}
