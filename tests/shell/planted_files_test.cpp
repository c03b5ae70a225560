// What another program may put in the place of a file that ours keep: a pipe (an open that
// waits for ever), a link to a file elsewhere (written through, or read from), a huge file (read
// whole into memory) or a folder. Every file of the application, the reminder agent and the
// share program meets each of them.

#include "core/crash_reporter.h"
#include "features/device_settings/install_marker.h"
#include "core/storage/keychain.h"
#include "features/game_center/game_center_service.h"
#include "features/notifications/local_notifier.h"
#include "features/audio/sound_cache_io.h"
#include "features/notifications/reminder_autostart.h"
#include "features/web_platforms/authenticated_web_view.h"
#include "handoff/private_files.h"
#include "handoff/shared_container.h"
#include "qml_engine/local_pictures.h"
#include "shell/window_placement.h"
#include "support/qt_test_helpers.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tolva;

namespace {

// Fails the whole process when a step has not ended long after it should have: a hang is the
// fault looked for, and a test that waits for ever reports nothing.
class PlantedWatchdog {
public:
    explicit PlantedWatchdog(std::chrono::seconds bound)
        : _thread([this, bound] {
            // The predicate form of wait_for returns false only when the whole bound has passed
            // with _done still false, so spurious wake-ups cannot trigger the abort early.
            std::unique_lock lock(_mutex);
            if (!_ended.wait_for(lock, bound, [this] { return _done; })) {
                // The step name is read under the same mutex that step() writes it under, so the
                // message names the last step that was started.
                std::fprintf(stderr, "planted files: no end after %llds in %s\n", static_cast<long long>(bound.count()), _step.c_str());
                std::fflush(stderr);
                // abort ends the process from this thread even while the test's own thread is
                // stuck in a blocking open, which a gtest failure could not do.
                std::abort();
            }
        })
    {
    }
    // _done is set under the mutex before notify_all, so the flag change cannot slip between the
    // waiter's check and its wait. The thread then returns and is joined. The bound therefore runs
    // from construction to the end of the enclosing test, not per step.
    ~PlantedWatchdog()
    {
        {
            std::lock_guard lock(_mutex);
            _done = true;
        }
        _ended.notify_all();
        _thread.join();
    }
    // Only relabels what is running. The timer is not restarted, so every step of a test shares
    // the one bound.
    void step(const std::string &name)
    {
        std::lock_guard lock(_mutex);
        _step = name;
    }

private:
    std::mutex _mutex;
    std::condition_variable _ended;
    bool _done = false;
    std::string _step;
    // Declared last so the mutex, condition variable, flag and name are already built when the
    // thread's lambda starts using them.
    std::thread _thread;
};

// ru_maxrss is the process's peak resident size, in kibibytes on Linux. A peak never falls, so
// later differences from a starting value give the highest growth reached so far.
long plantedPeakMemoryKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Read as our programs read: a pipe in the place would hold the test itself.
QByteArray plantedContentOf(const QString &path)
{
    // The read is capped at 1 << 20 bytes, one mebibyte. When nothing comes back, "(none)" stands
    // in, so a comparison against expected content fails visibly instead of crashing.
    return private_files::readRegularFile(path, 1 << 20).value_or(QByteArray("(none)"));
}

bool plantedIsRegularFile(const QString &path)
{
    struct stat info {};
    // lstat rather than stat, so a link is judged as the link itself and not as the file it points
    // to.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// Whatever stands at `path` goes, a link or a pipe as itself.
void plantedClearPlace(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // unlink removes a file, a pipe or a link (not its target) but fails on a directory, which is
    // then removed with all it holds.
    if (::unlink(name.constData()) != 0)
        QDir(path).removeRecursively();
}

// 256 MiB, four times the 64 MiB growth allowed below, so reading it whole would exceed the limit.
constexpr qint64 kPlantedHugeBytes = 256ll * 1024 * 1024;
// Each field a kept file might hold is given the recognisable value "outside" or an odd size. A
// reader that followed the link would bring in values the checks can tell apart.
const QByteArray kPlantedOutside = R"({"ui_locale":"outside","x":1,"y":1,"width":900,"height":900,"scores":{},"k":"outside"})";

} // namespace

TEST(PlantedFiles, NoFileOfOurProgramsHangsWritesThroughALinkOrFillsTheMemory)
{
    QTemporaryDir home;
    // The kept files live under `data`, and the link target lives in a sibling folder, so a write
    // through a link lands outside the tree the test clears.
    const QString root = home.filePath(QStringLiteral("data"));
    const QString outsideDir = home.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outsideDir));
    const QString outside = outsideDir + QStringLiteral("/target.json");
    const handoff::SharedGroup group(QStringLiteral("group.test"), root);
    // A connection looked up by a name that was never opened, so the notifiers run without any
    // bus.
    const QDBusConnection noBus(QStringLiteral("tolva-planted-none"));

    // Each file with a use of it by the program's own code: reads it, writes it, and answers
    // whether what it wrote reads back.
    struct Kept {
        const char *name;
        QString path;
        std::function<bool(const QString &path)> use;
    };
    const Kept kept[] = {
        {"device_settings.json", root + QStringLiteral("/quendrel-device/device_settings.json"),
         [](const QString &path) {
             // readAll runs first so the read path meets the planted thing before the write path
             // does.
             FileKeychain settings(path);
             try {
                 test::await(settings.readAll());
                 test::await(settings.write(QStringLiteral("ui_locale"), QStringLiteral("fr")));
             } catch (const PlatformError &) {
                 return false;
             }
             // The read goes through a new FileKeychain, so the answer comes from the file and not
             // from the first object's memory.
             return test::await(FileKeychain(path).read(QStringLiteral("ui_locale"))) == QStringLiteral("fr");
         }},
        {"window.ini", root + QStringLiteral("/quendrel/window.ini"),
         [](const QString &path) {
             // The result is discarded: the read only has to return, without hanging or loading
             // the whole file.
             readWindowPlace(path);
             const SavedWindowPlace place{QRect(10, 20, 800, 600), false};
             return writeWindowPlace(path, place) && readWindowPlace(path) == place;
         }},
        {"defaults.json of the hand-off", group.defaultsPath(),
         [&group](const QString &) {
             auto defaults = handoff::SharedDefaults::open(group, true);
             if (!defaults)
                 return false;
             defaults->setText(QStringLiteral("k"), QStringLiteral("v"));
             // The group is opened anew only when synchronize succeeded, so a value that lives
             // only in memory cannot pass.
             const auto again = defaults->synchronize() ? handoff::SharedDefaults::open(group) : std::nullopt;
             return again && again->text(QStringLiteral("k")) == QStringLiteral("v");
         }},
        {"pending_notifications.json", root + QStringLiteral("/quendrel/pending_notifications.json"),
         [&noBus](const QString &path) {
             DesktopNotifier agent(noBus, path, nullptr, DesktopNotifier::Role::agent);
             test::await(agent.init());
             ScheduledNotification n;
             n.id = 7;
             n.title = QStringLiteral("t");
             n.body = QStringLiteral("b");
             n.when = QDateTime::currentDateTimeUtc().addDays(1);
             test::await(agent.schedule(n));
             // A second notifier over the same path has to find the one scheduled item, which
             // proves it reached the file.
             DesktopNotifier again(noBus, path, nullptr, DesktopNotifier::Role::agent);
             test::await(again.init());
             return again.pending().size() == 1;
         }},
        {"shown_reminders.json", shownMarksFile(root + QStringLiteral("/quendrel/pending_notifications.json")),
         [&noBus, root](const QString &) {
             DesktopNotifier application(noBus, root + QStringLiteral("/quendrel/pending_notifications.json"));
             return application.takeShownMarks().empty();
         }},
        {"crash_reports.jsonl", root + QStringLiteral("/quendrel/crash_reports.jsonl"),
         [](const QString &path) {
             LocalCrashRecorder recorder(path);
             recorder.recordFatal({QStringLiteral("StateError"), QStringLiteral("planted")}, {});
             // Reading back through plantedContentOf keeps the check itself from blocking on a
             // pipe.
             return plantedContentOf(path).contains("planted");
         }},
        {"game_center.json", root + QStringLiteral("/quendrel/game_center.json"),
         [](const QString &path) {
             readGameCenterRecord(path);
             try {
                 LocalGameCenter center(path, nullptr, true);
                 test::await(center.submitScore(QStringLiteral("board"), 5));
             } catch (const PlatformError &) {
                 return false;
             }
             // A fresh read must hold exactly one best score, the one just submitted.
             return readGameCenterRecord(path).bestScores.size() == 1;
         }},
        {"the web view's generation", root + QStringLiteral("/quendrel/webview/generation"),
         [](const QString &path) {
             // The storage is given the folder of the generation file, not the file. A purge
             // counts as done when the profile name changes.
             WebViewStorage storage(QFileInfo(path).absolutePath());
             const QString before = storage.profileName();
             try {
                 storage.purge();
             } catch (const PlatformError &) {
                 return false;
             }
             return storage.profileName() != before;
         }},
        {"the install marker", root + QStringLiteral("/quendrel/install_marker"),
         [](const QString &path) {
             // The version "1.0" and the number 1 give the expected prefix "1.0+1 ".
             FileInstallMarker marker(QFileInfo(path).absolutePath(), QFileInfo(path).absolutePath(), QStringLiteral("1.0"), 1);
             try {
                 marker.write();
             } catch (const PlatformError &) {
                 return false;
             }
             return plantedContentOf(marker.path()).startsWith("1.0+1 ");
         }},
        {"the reminders' consent", root + QStringLiteral("/quendrel/reminders_consent"),
         [](const QString &path) {
             const ReminderAutostart autostart{QFileInfo(path).absolutePath() + QStringLiteral("/autostart.desktop"), {}, path};
             recordReminderConsent(autostart, true);
             return reminderConsentGiven(autostart);
         }},
    };

    // How each thing is planted; `works`: whether the file's use still succeeds with it there
    // (a folder cannot be replaced; the hand-off refuses what is not a regular file).
    struct Planting {
        const char *name;
        std::function<void(const QString &path)> plant;
    };
    // An ASSERT inside one of these lambdas returns only from the lambda, so the step goes on to
    // use the file even after a failed planting.
    const Planting plantings[] = {
        {"a pipe", [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"a link to a file elsewhere", [&outside](const QString &path) { ASSERT_TRUE(QFile::link(outside, path)); }},
        {"a huge file",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(kPlantedHugeBytes)) << "a sparse file: no disk used";
         }},
        {"a folder", [](const QString &path) { ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside"))); }},
    };

    // Measured once before the loop: all 40 steps (10 files by 4 plantings) share the one 64 MiB
    // allowance.
    const long peakBefore = plantedPeakMemoryKiB();
    PlantedWatchdog watchdog(std::chrono::seconds(120));
    for (const Kept &k : kept) {
        for (const Planting &p : plantings) {
            const std::string step = std::string(k.name) + " / " + p.name;
            watchdog.step(step);
            SCOPED_TRACE(step);
            // Each step starts from an empty tree, so nothing planted or written by the previous
            // step remains. Only the parent folder is made, leaving the last name free for the
            // planting.
            QDir(root).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(QFileInfo(k.path).absolutePath()));
            {
                QFile target(outside);
                // The target is rewritten every step, so the comparison below holds against known
                // content even if an earlier step wrote through a link.
                ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
                target.write(kPlantedOutside);
            }
            p.plant(k.path);
            const bool worked = k.use(k.path);
            // Queued events run before the checks, so work the code deferred has happened when the
            // files are inspected.
            test::processEvents();

            EXPECT_EQ(plantedContentOf(outside), kPlantedOutside) << "nothing is written through the link";
            // Exactly one entry in the outside folder: a writer that resolved the link and put its
            // temporary beside the target would leave a second one.
            EXPECT_EQ(QDir(outsideDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"target.json"});
            EXPECT_LT(plantedPeakMemoryKiB() - peakBefore, 64 * 1024) << "the huge file is never read whole";
            // Nothing of the outside file came in: a setting read through the link would be there.
            if (QString(k.name) == QLatin1String("device_settings.json"))
                EXPECT_NE(test::await(FileKeychain(k.path).read(QStringLiteral("ui_locale"))), QStringLiteral("outside"));
            // For example, a folder never has to work; defaults.json with a pipe or a link does
            // not have to work but with a huge file it does; window.ini with a link has to work.
            const bool mustWork = QString(p.name) != QLatin1String("a folder") &&
                                  !(QString(k.name) == QLatin1String("defaults.json of the hand-off") &&
                                    QString(p.name) != QLatin1String("a huge file"));
            if (mustWork)
                EXPECT_TRUE(worked) << "the planted thing is replaced (or set aside) and the file works";
            // A temporary of ours never stays behind.
            for (const QString &entry : QDir(QFileInfo(k.path).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                EXPECT_FALSE(entry.contains(QStringLiteral(".new-"))) << qPrintable(entry);

            // Once the thing is gone, the program works as before.
            plantedClearPlace(k.path);
            // The place has been emptied, so the file's normal use must now succeed, and the file
            // left behind must be a regular file.
            EXPECT_TRUE(k.use(k.path)) << "after the planted thing is gone";
            EXPECT_TRUE(plantedIsRegularFile(k.path) || QString(k.name) == QLatin1String("shown_reminders.json"));
        }
    }
}

// The share program as a process over a planted hand-off file: it ends, writes nothing through
// the link, and says whether it handed the item over.
TEST(PlantedFiles, TheShareProgramEndsWhateverStandsInItsHandOffFile)
{
    QTemporaryDir home;
    const QString data = home.filePath(QStringLiteral("data"));
    const handoff::SharedGroup group(QStringLiteral("group.app.quendrel"), data);
    const QString outside = home.filePath(QStringLiteral("outside.json"));
    struct Case {
        const char *name;
        std::function<void(const QString &path)> plant;
        // The expected exit status: 0 only for the huge file, since the other three cannot be read
        // as the hand-off file.
        int exitCode;
    };
    const Case cases[] = {
        {"a pipe", [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, 1},
        {"a link", [&outside](const QString &path) { ASSERT_TRUE(QFile::link(outside, path)); }, 1},
        {"a huge file",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(kPlantedHugeBytes));
         },
         0},
        {"a folder", [](const QString &path) { ASSERT_TRUE(QDir().mkpath(path)); }, 1},
    };
    PlantedWatchdog watchdog(std::chrono::seconds(180));
    for (const Case &c : cases) {
        watchdog.step(std::string("share program / ") + c.name);
        SCOPED_TRACE(c.name);
        QDir(data).removeRecursively();
        // The group's folders exist before planting, so the planted thing takes the defaults
        // file's own name.
        ASSERT_TRUE(group.ensureCreated());
        {
            QFile target(outside);
            ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
            target.write("{\"ShareKey\":\"outside\"}");
        }
        c.plant(group.defaultsPath());
        QProcess share;
        auto env = QProcessEnvironment::systemEnvironment();
        // Without a session bus address the program runs with no bus. The data home is the folder
        // the group was rooted at, so the program finds the planted file, and the offscreen
        // platform needs no display.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        share.setProcessEnvironment(env);
        share.start(QStringLiteral(TOLVA_SHARE_BIN), {QStringLiteral("bonjour")});
        // 150 s per run, under the watchdog's 180 s, so a single hang is reported as a failed
        // assertion before the abort.
        ASSERT_TRUE(share.waitForFinished(150000)) << "the share program hangs";
        // The program's standard output is attached to the message, so a wrong exit status shows
        // what the program printed.
        EXPECT_EQ(share.exitCode(), c.exitCode) << share.readAllStandardOutput().toStdString();
        EXPECT_EQ(plantedContentOf(outside), "{\"ShareKey\":\"outside\"}");
    }
}

// What the application only reads from its caches, a recording or a picture: a pipe, a link or a
// folder in its place is not read (a pipe would block the open for ever), a plain file is.
TEST(PlantedFiles, ACachedSoundOrPictureThatIsNotAPlainFileOfTheCacheIsNotRead)
{
    QTemporaryDir cache;
    // The picture sits inside the cache folder itself. The link below therefore points at a
    // readable PNG in the same folder and must still be refused.
    const QString outside = cache.filePath(QStringLiteral("outside.png"));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(outside));
    FileSoundCache sounds(cache.path());
    LocalPictureProvider pictures;
    const auto pictureOf = [&](const QString &path) {
        QSize size;
        // The provider is asked with a file URL; a null image means it did not read the file.
        return pictures.requestImage(QUrl::fromLocalFile(path).toString(), &size, {});
    };

    PlantedWatchdog watchdog(std::chrono::seconds(120));
    const struct {
        const char *name;
        std::function<void(const QString &path)> plant;
        bool read;
    } cases[] = {
        {"a plain file", [&](const QString &path) { ASSERT_TRUE(QFile::copy(outside, path)); }, true},
        {"a pipe", [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, false},
        {"a link to a file elsewhere", [&](const QString &path) { ASSERT_TRUE(QFile::link(outside, path)); }, false},
        {"a folder", [](const QString &path) { ASSERT_TRUE(QDir().mkpath(path)); }, false},
    };
    // Counting from 0, the cases get the names planted1.png to planted4.png, so no planting meets
    // an earlier one.
    int n = 0;
    for (const auto &c : cases) {
        watchdog.step(c.name);
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("planted%1.png").arg(++n);
        c.plant(cache.filePath(name));
        // Both readers must agree with `read`: a URL and a non-null image only for the plain file.
        EXPECT_EQ(sounds.cachedFileUrl(name).has_value(), c.read);
        EXPECT_EQ(!pictureOf(cache.filePath(name)).isNull(), c.read);
    }
}
