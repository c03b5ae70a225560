/*
 * Tests the install marker and the startup step that clears keychain items a deleted installation
 * left behind. FileInstallMarker writes a version-and-time line under a support folder, and it
 * recognises course databases by file name in a documents folder. forgetPreviousInstallKeychain
 * weighs the marker, those databases and the keychain contents, and it reports one of six
 * outcomes. The tests also check what it writes to the log and to the boot diagnostics.
 */
#include "core/boot_diagnostics.h"
#include "core/log.h"
#include "features/device_settings/install_marker.h"
#include "support/qt_test_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva;
using test::await;

namespace {
// Each Install has its own temporary root holding the support and documents folders, with version
// "12.1.1" and build 36.
struct Install {
    QTemporaryDir root;
    FileInstallMarker marker{root.filePath(QStringLiteral("support")), root.filePath(QStringLiteral("documents")),
                             QStringLiteral("12.1.1"), 36};
    MemoryKeychain keychain;

    // Creates an empty file in the documents folder, making the folder first if needed.
    void addFile(const QString &name)
    {
        QDir().mkpath(root.filePath(QStringLiteral("documents")));
        QFile f(root.filePath(QStringLiteral("documents/") + name));
        f.open(QIODevice::WriteOnly);
    }
};
} // namespace

TEST(InstallMarker, LineFormat)
{
    const QDateTime t = QDateTime::fromString(QStringLiteral("2024-05-01T09:30:00.000Z"), Qt::ISODateWithMs);
    // The line is version "+" build, a space, the UTC time in ISO form with milliseconds, then a
    // newline.
    EXPECT_EQ(FileInstallMarker::markerLine(QStringLiteral("12.1.1"), 36, t), QByteArray("12.1.1+36 2024-05-01T09:30:00.000Z\n"));
}

TEST(InstallMarker, CourseDatabasesAreRecognisedByName)
{
    struct Case {
        const char *file;
        bool counts;
    };
    // Names of the form quendrel.db or quendrel_<something>.db count. An empty suffix after the
    // underscore, a -wal side file or another prefix do not.
    for (const auto &c : std::vector<Case>{{"quendrel_en.db", true}, {"quendrel.db", true}, {"quendrel_en-varco.db", true},
                                           {"quendrel_.db", false}, {"quendrel_en.db-wal", false}, {"other.db", false}}) {
        SCOPED_TRACE(c.file);
        Install i;
        EXPECT_FALSE(i.marker.hasCourseDatabases());
        i.addFile(QString::fromLatin1(c.file));
        EXPECT_EQ(i.marker.hasCourseDatabases(), c.counts);
    }
}

TEST(PreviousInstallKeychain, EveryOutcome)
{
    // Diagnostics are reset so last() reflects only what this test's calls add.
    BootDiagnostics::instance().resetForTests();
    LogCapture log;

    {
        Install i;
        i.keychain.items = {{QStringLiteral("ui_locale"), QStringLiteral("fr")}};
        i.marker.write();
        // An existing marker means the keychain belongs to this installation and nothing is
        // removed.
        EXPECT_EQ(await(forgetPreviousInstallKeychain(i.marker, i.keychain)), PreviousInstallKeychain::owned);
        EXPECT_EQ(i.keychain.items.size(), 1u);
    }
    {
        SCOPED_TRACE("databases without a marker: an installation that predates it keeps everything");
        Install i;
        i.addFile(QStringLiteral("quendrel_en.db"));
        i.keychain.items = {{QStringLiteral("ui_locale"), QStringLiteral("fr")}};
        EXPECT_EQ(await(forgetPreviousInstallKeychain(i.marker, i.keychain)), PreviousInstallKeychain::adopted);
        EXPECT_EQ(i.keychain.items.size(), 1u);
        EXPECT_TRUE(i.marker.exists());
        // section with start 1 drops the first two-space-separated field and keeps the rest of the
        // diagnostic line.
        EXPECT_EQ(bootDiagnostics().last().section(QStringLiteral("  "), 1),
                  QStringLiteral("keychain : installation antérieure au marqueur, conservé"));
    }
    {
        Install i;
        // With no marker, no course database and an empty keychain, the outcome is fresh and a
        // marker is written.
        EXPECT_EQ(await(forgetPreviousInstallKeychain(i.marker, i.keychain)), PreviousInstallKeychain::fresh);
        EXPECT_TRUE(i.marker.exists());
    }
    {
        SCOPED_TRACE("a fresh installation deletes what a deleted one left");
        Install i;
        i.keychain.items = {{QStringLiteral("userPassword"), QStringLiteral("hunter2")},
                            {QStringLiteral("account_email"), QStringLiteral("a@b.c")}};
        log.clear();
        // No marker and no course databases, yet the keychain holds items: every item is deleted.
        EXPECT_EQ(await(forgetPreviousInstallKeychain(i.marker, i.keychain)), PreviousInstallKeychain::cleared);
        EXPECT_TRUE(i.keychain.items.empty());
        // The log and the diagnostic name the deleted keys only, and the loop below checks that
        // the password value never appears in any record.
        EXPECT_TRUE(log.contains(QStringLiteral("keychain"),
                                 QStringLiteral("2 item(s) of a previous install deleted: account_email, userPassword")));
        EXPECT_EQ(bootDiagnostics().last().section(QStringLiteral("  "), 1),
                  QStringLiteral("keychain : 2 clé(s) d’une installation précédente effacée(s) (account_email, userPassword)"));
        for (const auto &r : log.records())
            EXPECT_FALSE(r.message.contains(QLatin1String("hunter2")));
    }
    {
        Install i;
        i.keychain.items = {{QStringLiteral("ui_locale"), QStringLiteral("fr")}};
        i.keychain.failure = std::make_pair(QStringLiteral("-25308"), QStringLiteral("locked"));
        // A keychain that cannot be read deletes nothing and leaves no marker written.
        EXPECT_EQ(await(forgetPreviousInstallKeychain(i.marker, i.keychain)), PreviousInstallKeychain::unreadable);
        EXPECT_FALSE(i.marker.exists());
        EXPECT_EQ(bootDiagnostics().last().section(QStringLiteral("  "), 1), QStringLiteral("keychain : illisible (locked), rien effacé"));
    }
    {
        SCOPED_TRACE("a marker that cannot be written");
        QTemporaryDir root;
        QFile blocker(root.filePath(QStringLiteral("support")));
        // A file at the support path stops the marker folder from being created, so writing the
        // marker fails.
        blocker.open(QIODevice::WriteOnly); // a file where the folder should be
        blocker.close();
        FileInstallMarker marker(root.filePath(QStringLiteral("support")), root.filePath(QStringLiteral("documents")),
                                 QStringLiteral("12.1.1"), 36);
        MemoryKeychain keychain;
        EXPECT_EQ(await(forgetPreviousInstallKeychain(marker, keychain)), PreviousInstallKeychain::failed);
        EXPECT_TRUE(bootDiagnostics().last().contains(QStringLiteral("keychain : échec (PlatformException), rien de plus")));
    }
    BootDiagnostics::instance().resetForTests();
}

// forApplication places the marker under XDG_DATA_HOME, so switching it mid-process looks like a
// second installation. The variable and the application keychain are restored at the end.
TEST(PreviousInstallKeychain, EachStartLooksAtTheDataFolderItRunsOver)
{
    // One process, two installations one after the other (as a second data folder is): the
    // second start finds no marker of its own and clears what the keychain holds.
    const QByteArray previousDataHome = qgetenv("XDG_DATA_HOME");
    QTemporaryDir root;
    auto keychain = std::make_shared<MemoryKeychain>();
    Keychain::setApplication(keychain);
    BootDiagnostics::instance().resetForTests();

    qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("first")).toUtf8());
    EXPECT_EQ(await(forgetPreviousInstallKeychain()), PreviousInstallKeychain::fresh);
    EXPECT_TRUE(FileInstallMarker::forApplication().exists());
    keychain->items = {{QStringLiteral("userPassword"), QStringLiteral("hunter2")}};
    EXPECT_EQ(await(forgetPreviousInstallKeychain()), PreviousInstallKeychain::owned);

    qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("second")).toUtf8());
    EXPECT_FALSE(FileInstallMarker::forApplication().exists());
    // The second data folder has no marker, so the items left from the first one are cleared and a
    // marker is written there.
    EXPECT_EQ(await(forgetPreviousInstallKeychain()), PreviousInstallKeychain::cleared);
    EXPECT_TRUE(keychain->items.empty());
    EXPECT_TRUE(FileInstallMarker::forApplication().exists());

    qputenv("XDG_DATA_HOME", previousDataHome);
    Keychain::setApplication(nullptr);
    BootDiagnostics::instance().resetForTests();
}

// The first-run time is stored in the param store under "install_first_run_at" as epoch
// milliseconds. It reads nullopt until set.
TEST(InstallMarker, TheFirstRunTimeIsKeptInTheDeviceSettings)
{
    const auto kc = std::make_shared<MemoryKeychain>();
    const GlobalParamStore store(kc);
    EXPECT_EQ(await(installFirstRunAt(store)), std::nullopt);
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(1765000000123);
    await(setInstallFirstRunAt(store, t));
    EXPECT_EQ(kc->items[QStringLiteral("install_first_run_at")], QStringLiteral("1765000000123"));
    EXPECT_EQ(await(installFirstRunAt(store)), t);
}
