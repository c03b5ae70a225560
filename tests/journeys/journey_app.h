#pragma once

// The real application for journeys: the start-up of `main` over fresh data folders, the
// window of Main.qml, and a learner's hands. Journeys act only through objects that screens
// name (objectName): tap, type, read; they check the course database at the end with a
// connection of their own.
//
// What a journey gets from the harness:
// - a fake clock (local time, Europe/Paris) that only moves when the journey says so; timers
//   stay real, and waits run the event loop until what is awaited is on screen;
// - a "device": a keychain in memory that outlives restarts (the platform's Secret Service);
// - local servers on 127.0.0.1: the content store (timestamps and content files of courses)
//   (also the utility server: translation) and the synchronisation server, which the
//   application is pointed at;
// - start() / stop() as the learner opens and closes the application (one engine per process,
//   whose window comes again at each start), installWithoutWindow() for earlier uses of the
//   installation, useDataFolder() to run the next start over another data folder (a second
//   installation), and useDevice() to move between devices, each with its folder and keychain.
//
// A QML error printed while the journey runs (a broken binding, a type error) fails it.
//
// One journey per process (CTest runs each test on its own): the application keeps
// process-wide state (the QML engine's singletons).

#include "core/clock.h"
#include "core/state/provider_container.h"
#include "core/storage/keychain.h"
#include "support/local_content_store.h"
#include "support/local_sync_server.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <vector>

class QQmlEngine;

namespace tolva {
class Boot;
}

namespace tolva::journey {

// A local time in the journeys' time zone (Europe/Paris).
qint64 journeyLocalMs(int y, int m, int d, int h, int min);

class JourneyApp {
public:
    // Over a home folder of its own, removed at the end; or over `home`, kept (budget probes run
    // two processes over one home).
    explicit JourneyApp(const QString &home = {});
    ~JourneyApp();
    JourneyApp(const JourneyApp &) = delete;
    JourneyApp &operator=(const JourneyApp &) = delete;

    // --- Before a start ---
    // A learner who already chose privacy and went through the onboarding on this device (the
    // installation is known, so the start keeps the device's keychain).
    void seedReturningLearner();
    // The next start uses this data folder (under the journey's own home): another installation
    // of the application on the same device.
    void useDataFolder(const QString &name);
    // The next starts run on another device: a keychain of its own, empty (the previous device's
    // keychain is left as it was).
    void useFreshKeychain();
    // The next starts run on the device `name`: its own data folder and keychain, kept while the
    // journey moves to other devices and back. A device without a keyring keeps its settings in
    // the application's file and its secrets only in memory, for one run: each start is a new
    // run.
    void useDevice(const QString &name, bool keyring = true);
    // The next starts run on the device `name` with the application's own keychain: settings in
    // the device's file, secrets in the Secret Service of the process's session bus whenever one
    // answers there (asked at each start, as the application does).
    void useDeviceOfTheSession(const QString &name);
    // Set-up only, after the course is installed: the learner signed in to `email` on this device
    // as a sign-in leaves it (the password in the keychain, the account's e-mail on the device and
    // in the course database).
    void seedSignedInAccount(const QString &courseCode, const QString &email, const QString &password);
    // Services of the container replaced for the next starts (after the harness's own).
    void addOverride(Override o) { _extraOverrides.push_back(std::move(o)); }
    // The next starts fetch card recordings from the content store (as from the trial services)
    // instead of the maker's host, which the harness never reaches.
    void serveCardSounds() { _cardSoundsServed = true; }

    // --- The application ---
    // Starts as `main` does and waits until the application (not the splash or error screen) is
    // mounted and its first location shown. Once per journey (one window per process).
    void start();
    // A run of the application without its window (the start-up and its jobs, then the end), as
    // an earlier use of this installation: it installs the course, and set-up can follow.
    void installWithoutWindow();
    // A run without the window that lasts until `done` holds (a job of the start-up, such as its
    // synchronisation, has ended), then ends as stop() does; fails the journey after `limitMs`.
    void runWithoutWindowUntil(const std::function<bool()> &done, int limitMs = 30000);
    // Closes the window and ends the application as its event loop ending does (the foreground
    // time is written and the writes in flight finish, within the exit's limit), then releases
    // everything it held.
    void stop();
    bool running() const { return bool(_boot); }
    QQuickWindow *window() const { return _window; }
    ProviderContainer *container() const;

    FakeClock &clock() { return *_clock; }
    // The next day(s) at the same time; the clock never moves by itself.
    void advanceDays(int days);

    test::LocalContentStore &contentStore() { return _contentStore; }
    // Puts a small course on the content store: `words` pairs of (learnt word, translation),
    // one card each, in one category, for the course `code` translated into `translation`.
    void publishCourse(const QString &code, const QString &translation, const std::vector<std::pair<QString, QString>> &words);
    // Puts the shipped English course on the content store translated into `translation`: the
    // same categories and cards (so progress stays attached to them), the French texts standing
    // for that language's, except the cards of `words` (card id, its text in that language).
    void publishShippedCourseIn(const QString &translation, const std::vector<std::pair<qint64, QString>> &words);
    test::LocalSyncServer &syncServer() { return _syncServer; }
    std::shared_ptr<MemoryKeychain> keychain() const { return _keychain; }

    // --- What a learner does often ---
    // On a fresh installation: accepts the privacy choice, answers the onboarding (the shipped
    // English course) with a new account, says yes to reminders and ends the wizard.
    void onboardWithNewAccount(const QString &email, const QString &password);
    // From the home card: the learning path over the first two of the new cards proposed, its
    // practice steps and its evaluation, back to the home.
    void learnAFirstSession();
    // From the home, in the settings: "synchronise now", typing `password` where the account
    // screen asks for it, back to the home; true when the synchronisation succeeded.
    bool synchroniseFromSettings(const QString &password);
    // From the explore tab: a card of one's own, saved; the form is gone after.
    void makeOwnCard(const QString &word, const QString &translation);

    // --- A learner's hands and eyes (visible items only) ---
    QQuickItem *find(const QString &name) const;
    // Waits (running the event loop) for a visible item; fails the journey when it never shows.
    QQuickItem *waitFor(const QString &name, int limitMs = 10000);
    bool waitUntil(const std::function<bool()> &done, int limitMs = 10000);
    bool waitGone(const QString &name, int limitMs = 10000);
    // Waits until a named item has come in: fully opaque, its middle on screen, and standing
    // still (entrances and slides done).
    bool waitSettled(const QString &name, int limitMs = 10000);
    // Taps the middle of a named item once the pages stand still, after tapping away a coach
    // mark that covers the screen and scrolling the item's list until it is on screen.
    void tap(const QString &name);
    // Waits until no page of the window is coming or going (a page that slides or fades in takes
    // no taps until it stands still), as a learner waits for the screen to settle.
    bool waitUntilStill(int limitMs = 10000);
    // Taps the link of a named Text whose visible words contain `linkText`.
    void tapLink(const QString &name, const QString &linkText);
    // Opens a named drop-down and taps its entry that reads `entryText` (entries are named
    // "<drop-down>_<index>").
    void chooseEntry(const QString &dropDown, const QString &entryText);
    // Types into a named text field (focus, then the keys).
    void type(const QString &name, const QString &text);
    // The text that a named item shows (its `text`, or the texts inside it; markup removed).
    QString textOf(const QString &name) const;
    // On the learn page: turns and answers every card with `verdict` (the verdict button's
    // name) until the session's end view shows; answers how many cards were answered.
    int answerCardsUntilEnd(const QString &verdict = QStringLiteral("btnGood"), int limit = 200);
    // The same until the item `shownAfter` shows: a practice step of the learning path closes
    // its page after its last card, back to the path ("learningStepsScreen").
    int answerCardsUntilShown(const QString &shownAfter, const QString &verdict, int limit = 200);
    // The learner thinks this long over each card before turning it (the clock moves on); 0 by
    // default (the clock stands still).
    void setThinkingTime(qint64 ms) { _thinkingMs = ms; }

    // --- The course database ---
    QString dataFolder() const { return _dataHome; }
    QString courseDatabasePath(const QString &courseCode) const;
    // Rows of a query over a course database, read with a connection of the journey's own.
    std::vector<QVariantMap> query(const QString &courseCode, const QString &sql) const;
    qint64 scalar(const QString &courseCode, const QString &sql) const;
    // Set-up only, while the application is stopped: statements over a course database, as an
    // earlier version or another device would have left it; with `values`, one statement whose
    // parameters they are (bound as texts).
    void writeWhileStopped(const QString &courseCode, const QString &sql, const QStringList &values = {});
    // Set-up only: `count` cards of the first level learnt at `learntAtMs` in an earlier session,
    // each answered once and due at `dueMs` (the interval between them), with that day's statistics.
    void seedLearntCards(const QString &courseCode, int count, qint64 learntAtMs, qint64 dueMs);

    // Where the journey failed to find something: the top of the visual tree, for the message.
    QString describeScreen() const;

    // Every file and folder under the data, configuration and cache folders (not those folders
    // themselves, which the journey made) that the group or others may read, write or enter,
    // with its mode: what the application and the programs it starts wrote should be none.
    QStringList entriesOpenToOthers() const;

    // Goes through the coach mark shown, if any, as a learner does (a tap does it first).
    void dismissCoachMark();

private:
    std::unique_ptr<Boot> makeBoot();
    void runStartUp();
    void scrollIntoView(QQuickItem *item);
    QQuickItem *findIn(QQuickItem *from, const QString &name) const;

    QTemporaryDir _ownHome;
    QString _home;
    QString _dataHome;
    std::shared_ptr<FakeClock> _clock;
    std::shared_ptr<MemoryKeychain> _keychain = std::make_shared<MemoryKeychain>();
    struct Device {
        std::shared_ptr<MemoryKeychain> keychain;
        std::optional<QString> settingsFile; // no keyring: the fallback file of the device
        bool sessionKeyring = false;         // the application's own keychain over that file
    };
    std::map<QString, Device> _devices;
    std::optional<QString> _settingsFile;
    bool _sessionKeyring = false;
    QQmlEngine *_engine = nullptr;
    test::LocalContentStore _contentStore;
    test::LocalSyncServer _syncServer;
    std::vector<Override> _extraOverrides;
    std::unique_ptr<Boot> _boot;
    QQuickWindow *_window = nullptr;
    QObject *_root = nullptr;
    qint64 _thinkingMs = 0;
    bool _cardSoundsServed = false;
};

} // namespace tolva::journey
