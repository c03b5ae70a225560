/*
 * Checks where a password, a sign-in method, the account email and the first-run time end up
 * between the course database and a keychain. Each test builds a course database, a settings
 * repository over it and a keychain, seeds values on one side or both, then calls the credential
 * store, `readAccountEmail`, `reconcileDatabaseIdentity` or `firstRunAtProvider`. It checks the
 * value returned, what each side holds afterwards and what was logged. Several tests are tables of
 * cases, each run against fresh fixtures so no case sees another's rows or keychain items.
 */
#include "features/account/credential_store.h"
#include "features/course_database/db_holder.h"
#include "core/errors.h"
#include "core/log.h"
#include "features/device_settings/global_param_store.h"
#include "support/course_db.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva;
using test::await;

namespace {
// Members are built in declaration order, so `c` exists before `settings` takes `c.db`, and
// `keychain` exists before the two stores that share it. Because the keychain is shared, an item a
// test puts in `keychain->items` is seen by both `credentials` and `store`.
struct Fixture {
    test::CourseDb c;
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    SettingsRepositoryPtr settings = std::make_shared<SettingsRepository>(c.db);
    CredentialStore credentials{settings, keychain};
    GlobalParamStore store{keychain};
};
} // namespace

TEST(CredentialStore, MovesAPasswordKeptInTheDatabaseIntoTheKeychain)
{
    Fixture f;
    LogCapture log;
    // With no password in either place, the result is an empty optional rather than an empty
    // string.
    EXPECT_EQ(await(f.credentials.password()), std::nullopt);
    await(f.settings->setLocalParam(QStringLiteral("userPassword"), QStringLiteral("pa55")));
    // One call both returns the database copy and moves it: the next two checks see it only in the
    // keychain.
    EXPECT_EQ(await(f.credentials.password()), QStringLiteral("pa55"));
    EXPECT_EQ(f.keychain->items[QStringLiteral("userPassword")], QStringLiteral("pa55"));
    EXPECT_EQ(f.c.localParam(QStringLiteral("userPassword")), std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("credentials"), QStringLiteral("Mot de passe migré vers le stockage sécurisé")));

    // An empty keychain value is still an answer.
    f.keychain->items[QStringLiteral("userPassword")] = QString();
    await(f.settings->setLocalParam(QStringLiteral("userPassword"), QStringLiteral("old")));
    // The keychain holds an empty string, so that is what is returned, and the 'old' value just
    // written to the database is not used.
    EXPECT_EQ(await(f.credentials.password()), QString());
}

namespace {
// A Secret Service whose only open collection is the keyring's session one: it keeps secrets
// while the keyring runs, not for the next login.
class SessionOnlySecrets final : public Keychain {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override { return kept.read(key); }
    // Reads and writes go to the in-memory `kept`, so a write seems to succeed, but the lasting
    // read always finds nothing.
    QCoro::Task<std::optional<QString>> readLasting(QString) override { co_return std::nullopt; }
    QCoro::Task<void> write(QString key, QString value) override { return kept.write(key, value); }
    QCoro::Task<void> remove(QString key) override { return kept.remove(key); }
    QCoro::Task<std::map<QString, QString>> readAll() override { return kept.readAll(); }
    QCoro::Task<void> removeAll() override { return kept.removeAll(); }
    MemoryKeychain kept;
};

// A keyring that reads but refuses to store (no collection it may write to).
class RefusingSecrets final : public Keychain {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<void> write(QString, QString) override
    {
        // The `co_return` makes this body a coroutine, so the error reaches the caller through the
        // returned task.
        throw PlatformError(QStringLiteral("no_collection"), QStringLiteral("aucune collection ouverte"));
        co_return;
    }
    QCoro::Task<void> remove(QString) override { co_return; }
    QCoro::Task<std::map<QString, QString>> readAll() override { co_return std::map<QString, QString>(); }
    QCoro::Task<void> removeAll() override { co_return; }
};
} // namespace

// A password of an earlier version moves out of the database only once it is kept where the
// next start finds it.
TEST(CredentialStore, APasswordTheKeychainDoesNotKeepForTheNextStartStaysInTheDatabase)
{
    struct Case {
        const char *name;
        std::function<std::shared_ptr<Keychain>(const QString &settingsFile)> keychain;
    };
    // Makes a factory over a settings file path. Each call builds a new `DeviceKeychain` whose
    // availability probe returns `available` and whose service comes from `service`, so a second
    // call acts like the next start over the same file.
    const auto device = [](bool available, std::function<std::shared_ptr<Keychain>()> service) {
        return [available, service](const QString &file) -> std::shared_ptr<Keychain> {
            return std::make_shared<DeviceKeychain>(DeviceKeychain::Sources{[available] { return available; }, service, file});
        };
    };
    // In all four cases the keychain cannot give the password back at a later start, so each must
    // leave the database copy in place.
    const Case cases[] = {
        {"the fallback file", [](const QString &file) { return std::make_shared<FileKeychain>(file); }},
        {"the device's keychain without a Secret Service", device(false, [] { return std::shared_ptr<Keychain>(); })},
        {"a keyring with only its session collection", device(true, [] { return std::make_shared<SessionOnlySecrets>(); })},
        {"a keyring that refuses it", device(true, [] { return std::make_shared<RefusingSecrets>(); })},
    };
    // Each case gets its own database, temporary directory and log capture.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        test::CourseDb c;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("device_settings.json"));
        auto settings = std::make_shared<SettingsRepository>(c.db);
        LogCapture log;
        await(settings->setLocalParam(QStringLiteral("userPassword"), QStringLiteral("pa55")));
        {
            // The block ends this store before the next start is simulated with a new one.
            CredentialStore credentials(settings, k.keychain(file));
            EXPECT_EQ(await(credentials.password()), QStringLiteral("pa55"));
            EXPECT_EQ(c.localParam(QStringLiteral("userPassword")), QStringLiteral("pa55")) << "the only lasting copy is not erased";
            // The second call still finds the password, because the database copy is still there.
            EXPECT_EQ(await(credentials.password()), QStringLiteral("pa55")) << "and reads again at the next call";
        }
        // The next start finds it.
        EXPECT_EQ(await(CredentialStore(settings, k.keychain(file)).password()), QStringLiteral("pa55"));
        // The log must say the password was left in the database, not that it moved, and no record
        // may contain the password text itself.
        EXPECT_FALSE(log.contains(QStringLiteral("credentials"), QStringLiteral("Mot de passe migré vers le stockage sécurisé")));
        EXPECT_TRUE(log.contains(QStringLiteral("credentials"),
                                 QStringLiteral("Mot de passe laissé dans la base : le trousseau ne garde pas les secrets")));
        for (const auto &r : log.records())
            EXPECT_FALSE(r.message.contains(QLatin1String("pa55")));

        // A start whose keychain keeps it moves it.
        auto lasting = std::make_shared<MemoryKeychain>();
        // Same settings and file, but the service is an in-memory keychain that keeps what it is
        // given: this time the password is written under `userPassword` and erased from the
        // database.
        EXPECT_EQ(await(CredentialStore(settings, device(true, [lasting] { return lasting; })(file)).password()), QStringLiteral("pa55"));
        EXPECT_EQ(lasting->items[QStringLiteral("userPassword")], QStringLiteral("pa55"));
        EXPECT_EQ(c.localParam(QStringLiteral("userPassword")), std::nullopt);
    }
}

TEST(CredentialStore, SaveAndClear)
{
    Fixture f;
    await(f.settings->setLocalParam(QStringLiteral("userPassword"), QStringLiteral("old")));
    // Saving a password also erases the older copy set two lines above, which is checked at the
    // next assertion but one.
    await(f.credentials.savePassword(QStringLiteral("new"), QStringLiteral("apple")));
    EXPECT_EQ(await(f.credentials.authMethod()), QStringLiteral("apple"));
    EXPECT_EQ(f.c.localParam(QStringLiteral("userPassword")), std::nullopt);
    // Saving with no method removes the one stored before.
    await(f.credentials.savePassword(QStringLiteral("new"), std::nullopt));
    EXPECT_EQ(await(f.credentials.authMethod()), std::nullopt);
    f.keychain->items[QStringLiteral("authMethod")] = QStringLiteral("google");
    // A keychain value outside the known methods reads as no method.
    EXPECT_EQ(await(f.credentials.authMethod()), std::nullopt) << "only apple and fb are methods";

    await(f.settings->setLocalParam(QStringLiteral("authMethod"), QStringLiteral("fb")));
    // Clearing removes every keychain item and also the `authMethod` left in the database.
    await(f.credentials.clearPassword());
    EXPECT_TRUE(f.keychain->items.empty());
    EXPECT_EQ(f.c.localParam(QStringLiteral("authMethod")), std::nullopt);
}

TEST(AccountIdentity, ReadAccountEmailFollowsTheDeviceAccount)
{
    struct Case {
        std::optional<QString> device;
        std::optional<QString> database;
        std::optional<QString> expected;
    };
    const auto s = [](const char *t) { return std::optional<QString>(QString::fromUtf8(t)); };
    const std::vector<Case> cases{
        {s("a@b.c"), std::nullopt, s("a@b.c")},
        {s("a@b.c"), s("A@B.c"), s("A@B.c")},
        {s("a@b.c"), s("x@y.z"), s("a@b.c")},
        {s(""), s("x@y.z"), std::nullopt},
        {std::nullopt, s("x@y.z"), s("x@y.z")},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        Fixture f;
        if (c.device)
            f.keychain->items[QStringLiteral("account_email")] = *c.device;
        if (c.database)
            await(f.settings->setVariable(QStringLiteral("userEmail"), *c.database));
        EXPECT_EQ(await(readAccountEmail(*f.settings, f.store)), c.expected)
            << c.device.value_or(QStringLiteral("<none>")).toStdString() << " / "
            << c.database.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST(AccountIdentity, ReconcileAdoptsKeepsOrForgets)
{
    struct Case {
        std::optional<QString> device;
        std::optional<QString> database;
        IdentityReconciliation expected;
        bool forgotten;
    };
    const auto s = [](const char *t) { return std::optional<QString>(QString::fromUtf8(t)); };
    // Outcomes traced from the table: no device value and a database email is adopted. An empty
    // device value, or one that differs from the database, forgets the database identity. A
    // case-insensitive match, or a device value with an empty database, leaves things unchanged.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, IdentityReconciliation::unchanged, false},
        {std::nullopt, s("x@y.z"), IdentityReconciliation::adopted, false},
        {s(""), s("x@y.z"), IdentityReconciliation::forgotten, true},
        {s(""), std::nullopt, IdentityReconciliation::forgotten, true},
        {s("a@b.c"), std::nullopt, IdentityReconciliation::unchanged, false},
        {s("a@b.c"), s("A@b.C"), IdentityReconciliation::unchanged, false},
        {s("a@b.c"), s("x@y.z"), IdentityReconciliation::forgotten, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.database.value_or(QStringLiteral("<none>")).toStdString());
        Fixture f;
        LogCapture log;
        if (c.device)
            f.keychain->items[QStringLiteral("account_email")] = *c.device;
        // Only a database with an email also gets a uid, a password and a sync row, so that
        // forgetting can be shown to wipe all of them.
        if (c.database) {
            await(f.settings->setVariable(QStringLiteral("userEmail"), *c.database));
            await(f.settings->setVariable(QStringLiteral("uid"), QStringLiteral("42")));
            await(f.settings->setLocalParam(QStringLiteral("userPassword"), QStringLiteral("pw")));
            f.c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_info (last_sync TIMESTAMP)"));
            f.c.exec(QStringLiteral("INSERT INTO sync_info (last_sync) VALUES (12)"));
        }
        EXPECT_EQ(await(reconcileDatabaseIdentity(f.c.db, f.store)), c.expected);
        if (c.forgotten) {
            EXPECT_EQ(await(f.settings->getVariable(QStringLiteral("userEmail"))), std::nullopt);
            EXPECT_EQ(await(f.settings->getVariable(QStringLiteral("uid"))), std::nullopt);
            EXPECT_EQ(f.c.localParam(QStringLiteral("userPassword")), std::nullopt);
            if (c.database) {
                EXPECT_EQ(f.c.count(QStringLiteral("sync_info")), 0);
            }
            // The stale-account log line is expected only when there was a database email to
            // forget. For an empty device value and an empty database the result is still
            // `forgotten`, but nothing is logged.
            EXPECT_EQ(log.contains(QStringLiteral("account"), QStringLiteral("Stale account forgotten in a course database")),
                      c.database.has_value());
        }
        if (c.expected == IdentityReconciliation::adopted) {
            // Adopting copies the database email, as written, into the device's `account_email`.
            EXPECT_EQ(f.keychain->items[QStringLiteral("account_email")], *c.database);
        }
    }
}

TEST(AccountIdentity, AFailureIsLoggedAndSkipped)
{
    Fixture f;
    LogCapture log;
    // With the keychain made to fail, reconciliation must return `skipped` rather than throw,
    // which the awaited comparison below would not survive.
    f.keychain->failure = std::make_pair(QStringLiteral("-1"), QStringLiteral("locked"));
    EXPECT_EQ(await(reconcileDatabaseIdentity(f.c.db, f.store)), IdentityReconciliation::skipped);
    EXPECT_TRUE(log.contains(QStringLiteral("account"), QStringLiteral("Course database identity not reconciled")));
}

TEST(FirstRunAt, TheEarlierTimeWinsAndIsKeptInTheKeychain)
{
    struct Case {
        std::optional<qint64> database;
        std::optional<qint64> keychain;
        std::optional<qint64> expected;
    };
    // The smaller time wins: 1000 against 5000 gives 1000, and 9000 against 5000 gives 5000. A
    // missing side takes the other side's value, and two missing sides give none.
    for (const auto &c : std::vector<Case>{{1000, 5000, 1000}, {9000, 5000, 5000}, {std::nullopt, 5000, 5000},
                                           {1000, std::nullopt, 1000}, {std::nullopt, std::nullopt, std::nullopt}}) {
        Fixture f;
        // Removes any first-run time already in the course database, so only the case's own value
        // is there.
        f.c.exec(QStringLiteral("DELETE FROM variable WHERE name = 'FirstRunTime'"));
        if (c.database)
            await(f.settings->setVariable(QStringLiteral("FirstRunTime"), QString::number(*c.database)));
        if (c.keychain)
            f.keychain->items[QStringLiteral("install_first_run_at")] = QString::number(*c.keychain);
        auto store = std::make_shared<GlobalParamStore>(f.keychain);
        // Overrides the providers that `firstRunAtProvider` depends on, so it reads this fixture's
        // settings, keychain and database.
        ProviderContainer container({settingsRepositoryProvider.overrideWithValue(f.settings), globalParamStoreProvider.overrideWithValue(store),
                                     databaseHolderProvider.overrideWith([db = f.c.db] { return std::make_unique<DbHolder>(db); })});
        container.read(firstRunAtProvider);
        // The first read starts the load. Events are then processed until it is no longer loading,
        // and the test stops here if that never happens.
        ASSERT_TRUE(test::processUntil([&] { return !container.read(firstRunAtProvider).isLoading(); }));
        const auto &value = container.read(firstRunAtProvider).value();
        EXPECT_EQ(value ? std::optional<qint64>(value->toMSecsSinceEpoch()) : std::nullopt, c.expected);
        if (c.expected) {
            // The winning time is written back to the keychain as a decimal count of milliseconds.
            EXPECT_EQ(f.keychain->items[QStringLiteral("install_first_run_at")], QString::number(*c.expected));
        }
    }
}

TEST(CredentialStore, WithoutASecretServiceNoPasswordIsWrittenAnywhere)
{
    // The text is unusual enough that finding it in a file's bytes cannot happen by chance.
    const QByteArray secret = "Zq9-unusual-secret-7741";
    test::CourseDb c;
    QTemporaryDir device;
    auto keychain = std::make_shared<FileKeychain>(device.filePath(QStringLiteral("device_settings.json")));
    auto settings = std::make_shared<SettingsRepository>(c.db);
    CredentialStore credentials(settings, keychain);

    // A copy left in the database by an earlier version is read where it is; saving the
    // password (a sign-in) erases it and keeps nothing.
    await(settings->setLocalParam(QStringLiteral("userPassword"), QString::fromLatin1(secret)));
    EXPECT_EQ(await(credentials.password()), QString::fromLatin1(secret));
    await(credentials.savePassword(QString::fromLatin1(secret), std::nullopt));
    // Writes an ordinary setting so the device file has content to scan and to reopen below.
    await(keychain->write(QStringLiteral("ui_locale"), QStringLiteral("fr")));
    // After the save, neither the database nor the file keychain holds the password.
    EXPECT_EQ(await(credentials.password()), std::nullopt) << "the learner signs in again";

    // Every file, in subfolders too, under both the database directory and the device directory is
    // read whole and searched for the secret's bytes.
    for (const QTemporaryDir *dir : {&c.dir, &device}) {
        QDirIterator it(dir->path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_FALSE(f.readAll().contains(secret)) << f.fileName().toStdString();
        }
    }
    // The settings themselves survive a restart.
    FileKeychain again(device.filePath(QStringLiteral("device_settings.json")));
    // A new `FileKeychain` over the same path reads back the setting, so the file was written to
    // disk and not only held in memory.
    EXPECT_EQ(await(again.read(QStringLiteral("ui_locale"))), QStringLiteral("fr"));
}
