/*
 * Runs the whole application end to end inside a test and acts as a learner would. The constructor
 * installs process-wide state: a fake clock, an in-memory keychain, a QML error recorder and two
 * local servers, one for content and one for synchronisation. Set-up methods choose the device,
 * seed keychain entries and write course databases, and they need the application stopped. `start`
 * builds a fresh `Boot` and the one shared QML engine, and `stop` tears them down so the database
 * files are free again. While running, the interaction methods find items by object name in the
 * visible scene, then tap, type, scroll and wait on them.
 */
#include "journeys/journey_app.h"
#include "features/onboarding/onboarding_keys.h"
#include "features/privacy/privacy_choice_keys.h"

#include "features/product/app_config_providers.h"
#include "core/async.h"
#include "features/cards/review_clock.h"
#include "features/content/content_store.h"
#include "features/device_settings/privacy_choice.h"
#include "core/state/provider_scope.h"
#include "features/device_settings/global_param_store.h"
#include "features/device_settings/install_marker.h"
#include "features/course_database/settings_repository.h"
#include "features/product/course.h"
#include "features/course_database/db_holder.h"
#include "features/sharing/handoff_receiver.h"
#include "features/sync/sync_controller.h"
#include "features/sync/sync_wire.h"
#include "qml_engine/local_pictures.h"
#include "qml_engine/scene_children.h"
#include "shell/boot.h"
#include "support/qt_test_helpers.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

namespace tolva::journey {

namespace {
// QML errors printed while the application runs: a journey that passes over a broken binding
// still fails.
QStringList &journeyQmlErrors()
{
    // A function-local static keeps one list for the whole process. Nothing here clears it, so any
    // error recorded during the run fails the destructor's check.
    static QStringList errors;
    return errors;
}
// The handler that was installed before ours. `recordQmlErrors` forwards every message to it so
// output still prints, and the destructor reinstalls it.
QtMessageHandler g_previousJourneyHandler = nullptr;

// Records only warnings and worse whose text starts with a `qrc:` URL and names one of the listed
// QML failures. Every message, recorded or not, then goes on to the previous handler if there is
// one.
void recordQmlErrors(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Static so the pattern is compiled once. A warning "qrc:/Tolva/Main.qml:10: TypeError: …" is
    // recorded, but the same text sent as a debug message is not.
    static const QRegularExpression qmlError(
        QStringLiteral("^qrc:/.*(TypeError|ReferenceError|Binding loop|Unable to assign|is not a type|Cannot assign)"));
    if (type != QtDebugMsg && type != QtInfoMsg && qmlError.match(message).hasMatch())
        journeyQmlErrors() << message;
    if (g_previousJourneyHandler)
        g_previousJourneyHandler(type, context, message);
}

// Journeys start on a Tuesday morning, away from any change of summer time.
const qint64 kJourneyStartMs = journeyLocalMs(2026, 5, 12, 9, 30);
} // namespace

// Reads the arguments as local wall-clock time in the machine's zone, so the same arguments give
// different instants on machines in different zones.
qint64 journeyLocalMs(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min)).toMSecsSinceEpoch();
}

// An empty `home` falls back to `_ownHome`'s path. Every other path built here (data folders,
// device files, content store) lies under `_home`.
JourneyApp::JourneyApp(const QString &home)
    : _home(home.isEmpty() ? _ownHome.path() : home)
    , _clock(std::make_shared<FakeClock>(kJourneyStartMs))
    , _contentStore(_home + QStringLiteral("/content-store"))
{
    // Counts constructions across the process. A second journey would share the message handler,
    // the clock, the keychain and the error list that are installed or kept process-wide here.
    static int journeysInThisProcess = 0;
    if (++journeysInThisProcess > 1)
        ADD_FAILURE() << "one journey per process: run them with CTest, or one at a time with --gtest_filter";
    // Installed before anything runs, so QML errors from the very first start are caught.
    g_previousJourneyHandler = qInstallMessageHandler(recordQmlErrors);
    // The fake clock is installed before any start-up, so every time the application reads starts
    // at `kJourneyStartMs`.
    Clock::setInstance(_clock);
    ReviewClock::reset();
    Keychain::setApplication(_keychain);
    // Points `XDG_DATA_HOME` at "<home>/data-first" until a device is chosen.
    useDataFolder(QStringLiteral("first"));
    // Both servers must listen before `makeBoot` reads their URLs. A failure is reported, but
    // construction carries on.
    if (!_contentStore.listen() || !_syncServer.listen())
        ADD_FAILURE() << "the local servers could not listen";
    // Synchronisation dates follow the journey's time, as a real server's follow the day's.
    _syncServer.setWallClock([clock = _clock] { return clock->nowMs(); });
    // The shipped course is the latest there is: no content update at start.
    _contentStore.writeFile(QStringLiteral("ios/en/sw/timestamp.txt"), "0");
}

// Undoes the constructor's global state in reverse order. It checks the recorded QML errors last,
// after `stop` has closed the window and any errors raised while closing are in.
JourneyApp::~JourneyApp()
{
    if (running())
        stop();
    Keychain::setApplication(nullptr);
    Clock::setInstance(nullptr);
    qInstallMessageHandler(g_previousJourneyHandler);
    EXPECT_TRUE(journeyQmlErrors().isEmpty()) << "QML errors:\n" << qPrintable(journeyQmlErrors().join(QLatin1Char('\n')));
}

// Example: home "/h" and name "phone" give "/h/data-phone". `mkpath` does nothing if the folder
// exists, and only an application started after this call reads the new variable.
void JourneyApp::useDataFolder(const QString &name)
{
    _dataHome = _home + QStringLiteral("/data-") + name;
    QDir().mkpath(_dataHome);
    qputenv("XDG_DATA_HOME", _dataHome.toUtf8());
}

// Writes through the current `_keychain`, so call it after choosing the device and before `start`.
// The privacy choice is stamped with the fake clock's present time in UTC.
void JourneyApp::seedReturningLearner()
{
    FileInstallMarker::forApplication().write();
    const GlobalParamStore store(_keychain);
    test::await(tolva::PrivacyChoiceKeys(store).setPrivacyChoice(PrivacyChoice{true, false, false, _clock->now().toUTC()}));
    test::await(tolva::OnboardingKeys(store).markOnboardingDone());
}

// Clears the settings file and the session flag, so the next `makeBoot` matches neither of its
// keychain branches and leaves this bare in-memory keychain installed. Devices already stored in
// `_devices` keep their own keychains.
void JourneyApp::useFreshKeychain()
{
    _keychain = std::make_shared<MemoryKeychain>();
    _settingsFile.reset();
    _sessionKeyring = false;
    Keychain::setApplication(_keychain);
}

// On first use of a name, creates the device's keychain and, unless `keyring` is set, the path of
// its settings file. Later calls reuse what was stored and ignore `keyring`.
void JourneyApp::useDevice(const QString &name, bool keyring)
{
    ASSERT_FALSE(running()) << "a device changes while the application is stopped";
    // `try_emplace` inserts a default device only when the name is new, so `added` tells first use
    // apart.
    auto [device, added] = _devices.try_emplace(name);
    if (added) {
        device->second.keychain = std::make_shared<MemoryKeychain>();
        if (!keyring)
            device->second.settingsFile = _home + QStringLiteral("/device-") + name + QStringLiteral("/device_settings.json");
    }
    useDataFolder(name);
    _keychain = device->second.keychain;
    _settingsFile = device->second.settingsFile;
    _sessionKeyring = device->second.sessionKeyring;
    Keychain::setApplication(_keychain);
}

// Sets the session flag both on the stored device and on the current selection. `makeBoot` then
// takes its first branch whenever this device has a settings file; if the device was first made
// with `keyring` set, it has none, and neither branch applies.
void JourneyApp::useDeviceOfTheSession(const QString &name)
{
    ASSERT_FALSE(running()) << "a device changes while the application is stopped";
    useDevice(name, false);
    _devices[name].sessionKeyring = true;
    _sessionKeyring = true;
}

// The password goes to the keychain, the e-mail to the global store and to the course database's
// `variable` table. `writeWhileStopped` opens without create, so the course database must already
// exist, for example from `installWithoutWindow`.
void JourneyApp::seedSignedInAccount(const QString &courseCode, const QString &email, const QString &password)
{
    ASSERT_FALSE(running()) << "set-up writes only while the application is stopped";
    test::await(_keychain->write(settings_keys::userPassword, password));
    const GlobalParamStore store(_keychain);
    test::await(store.setAccountEmail(email));
    // The e-mail is outside text: bound, never spliced into the statement.
    writeWhileStopped(courseCode, QStringLiteral("INSERT OR REPLACE INTO variable (name, value) VALUES ('userEmail', ?)"), {email});
}

// Moves the fake clock by whole days through `QDateTime::addDays` on its present time; a negative
// count moves it back.
void JourneyApp::advanceDays(int days)
{
    _clock->set(_clock->now().addDays(days).toMSecsSinceEpoch());
}

// Each pair becomes one card in a single category "501" at level 1. Rows count from 1, so the
// third pair has row 3 and id 500003.
void JourneyApp::publishCourse(const QString &code, const QString &translation, const std::vector<std::pair<QString, QString>> &words)
{
    // `ordered_json` keeps keys in insertion order, so the dumped file lists them as written.
    nlohmann::ordered_json cards = nlohmann::ordered_json::array();
    int row = 0;
    for (const auto &[word, meaning] : words) {
        ++row;
        cards.push_back({{"id", 500000 + row},
                         {"category", "501"},
                         {"level", 1},
                         {"row", row},
                         {code.toStdString(), word.toStdString()},
                         {translation.toStdString(), meaning.toStdString()}});
    }
    // The category's name key carries the translation, for example "name_de" for "de".
    const nlohmann::ordered_json doc = {
        {"export_date", 1},
        {"categories", {{{"id", "501"}, {"name_" + translation.toStdString(), "Premiers mots"}}}},
        {"cards", cards}};
    // Example: code "es" and translation "fr" write "ios/es/sw/tolva_content_fr_es.json". The
    // timestamp becomes "1", which for "en" replaces the "0" the constructor wrote.
    _contentStore.writeFile(QStringLiteral("ios/%1/sw/tolva_content_%2_%1.json").arg(code, translation), QByteArray::fromStdString(doc.dump()));
    _contentStore.writeFile(QStringLiteral("ios/%1/sw/timestamp.txt").arg(code), "1");
}

// Reads the shipped content from the resources, moves its French keys to `translation` and writes
// it as the English course in that translation. This leaves the timestamp alone.
void JourneyApp::publishShippedCourseIn(const QString &translation, const std::vector<std::pair<qint64, QString>> &words)
{
    QFile shipped(QStringLiteral(":/") + AppConfig().shippedContentAsset());
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const nlohmann::ordered_json source = nlohmann::ordered_json::parse(shipped.readAll().toStdString());
    const std::string to = translation.toStdString();
    // "fr", "name_fr", "txt_fr" become the translation's keys.
    auto translated = [&](const nlohmann::ordered_json &row) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (const auto &[key, value] : row.items()) {
            if (key == "fr")
                out[to] = value;
            else if (key.size() > 3 && key.ends_with("_fr"))
                out[key.substr(0, key.size() - 2) + to] = value;
            else
                out[key] = value;
        }
        return out;
    };
    // `export_date` is copied from the shipped file. Categories and cards keep their source order.
    nlohmann::ordered_json doc = {{"export_date", source.at("export_date")},
                                  {"categories", nlohmann::ordered_json::array()},
                                  {"cards", nlohmann::ordered_json::array()}};
    for (const auto &category : source.at("categories"))
        doc["categories"].push_back(translated(category));
    for (const auto &card : source.at("cards")) {
        nlohmann::ordered_json row = translated(card);
        // An id that matches no card changes nothing. If an id appears twice in `words`, the later
        // word wins because it is written last.
        for (const auto &[id, word] : words) {
            if (row.at("id").get<qint64>() == id)
                row[to] = word.toStdString();
        }
        doc["cards"].push_back(std::move(row));
    }
    _contentStore.writeFile(QStringLiteral("ios/en/sw/tolva_content_%1_en.json").arg(translation), QByteArray::fromStdString(doc.dump()));
}

// Null whenever no `Boot` exists, that is before the first start or after `stop`.
ProviderContainer *JourneyApp::container() const
{
    return _boot ? _boot->container() : nullptr;
}

// Builds a new `Boot` for every start. With a settings file, it first installs a `DeviceKeychain`
// over that file. The Secret Service sources are live only for a device of the session; otherwise
// they report it unavailable and yield no keychain.
std::unique_ptr<Boot> JourneyApp::makeBoot()
{
    if (_settingsFile && _sessionKeyring) {
        Keychain::setApplication(std::make_shared<DeviceKeychain>(DeviceKeychain::Sources{
            &SecretServiceKeychain::available, [] { return std::make_shared<SecretServiceKeychain>(); }, *_settingsFile}));
    } else if (_settingsFile) {
        // A device without a Secret Service: every start is a new run of the application's own
        // keychain over the same file.
        Keychain::setApplication(std::make_shared<DeviceKeychain>(
            DeviceKeychain::Sources{[] { return false; }, [] { return std::shared_ptr<Keychain>(); }, *_settingsFile}));
    }
    // Starts from the application's own services, then layers the journey's servers and overrides
    // on top.
    BootServices services = BootServices::application();
    AppConfig config;
    config.syncServerUrl = _syncServer.url().adjusted(QUrl::RemovePath).toString();
    // The maker's utility server (translation) is the content store's: journeys give it canned
    // answers.
    config.utilityServerUrl = _contentStore.baseUrl();
    // Card sounds come from the content store only when `_cardSoundsServed` is set; otherwise the
    // config's own value stays.
    if (_cardSoundsServed)
        config.cardSoundBaseUrl = _contentStore.baseUrl();
    // Overrides are appended in order: the config, the sync URL, then each of the journey's
    // `_extraOverrides`.
    services.extraOverrides.push_back(appConfigProvider.overrideWithValue(config));
    services.extraOverrides.push_back(syncUrlProvider.overrideWithValue(_syncServer.url()));
    // The "/ios" suffix matches the "ios/…" paths that the publish methods and the constructor
    // write.
    services.contentStoreBase = _contentStore.baseUrl() + QStringLiteral("/ios");
    for (const Override &o : _extraOverrides)
        services.extraOverrides.push_back(o);
    return std::make_unique<Boot>(std::move(services));
}

// Runs `main` detached and processes events until the stage is App or Error, for at most 30 s. A
// gtest `ASSERT` returns only from this method, so callers carry on after a failure.
void JourneyApp::runStartUp()
{
    startDetached(_boot->runMain());
    ASSERT_TRUE(waitUntil([&] { return _boot->stage() == Boot::Stage::App || _boot->stage() == Boot::Stage::Error; }, 30000))
        << "the start-up did not end";
    ASSERT_EQ(_boot->stage(), Boot::Stage::App) << qPrintable(_boot->errorText());
}

// Runs a full start-up with no window and stops at once, for example so that the course databases
// exist before set-up writes.
void JourneyApp::installWithoutWindow()
{
    ASSERT_FALSE(running()) << "the application is already running";
    _boot = makeBoot();
    runStartUp();
    stop();
}

// With no window `find` returns null, so `done` has to test other state, such as the container or
// the servers.
void JourneyApp::runWithoutWindowUntil(const std::function<bool()> &done, int limitMs)
{
    ASSERT_FALSE(running()) << "the application is already running";
    _boot = makeBoot();
    runStartUp();
    EXPECT_TRUE(waitUntil(done, limitMs)) << "the run without the window did not get where it should";
    stop();
}

// Order matters: the window must be created and exposed before `runStartUp`, so that the first
// route has a scene to appear in.
void JourneyApp::start()
{
    ASSERT_FALSE(running()) << "the application is already running";
    _boot = makeBoot();

    // One engine per process: the module's singleton instances (texts, theme, icons) belong to
    // the first engine that reads them, and `Boot` follows each start. Never destroyed: an engine
    // destroyed while its image reader thread runs waits for it forever.
    if (!_engine) {
        // Created on the first start and kept for every later one; `stop` deletes only the root
        // object.
        _engine = new QQmlEngine;
        setUpQmlEngine(*_engine);
    }
    QQmlComponent component(_engine, QUrl(QStringLiteral("qrc:/Tolva/Main.qml")));
    _root = component.create();
    ASSERT_TRUE(_root) << qPrintable(component.errorString());
    // `Main.qml`'s root must be a window; any other type fails here.
    _window = qobject_cast<QQuickWindow *>(_root);
    ASSERT_TRUE(_window);
    // Every tap and visibility check is measured against this window size.
    _window->resize(390, 844);
    _window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(_window));

    // As `main`: a hand-off stored while the application was closed is launch data.
    HandoffReceiver::instance().didFinishLaunching(std::nullopt);
    runStartUp();
    // `routeScreen` is the first named item expected once start-up has shown something.
    ASSERT_TRUE(waitFor(QStringLiteral("routeScreen"))) << "no screen was shown after the start-up";
}

// Closes the window, waits for pending writes and closes retired database connections. It then
// keeps the current database while the QML root and the `Boot` go, and closes that database last.
void JourneyApp::stop()
{
    if (!running())
        return;
    if (_window)
        _window->close();
    test::await(_boot->finishWritesBeforeExit());
    // This copy keeps the current database alive after `_boot.reset()`, so it can be closed once
    // nothing else uses it.
    AppDatabasePtr db;
    if (ProviderContainer *c = _boot->container()) {
        auto &holder = c->readNotifier(databaseHolderProvider);
        test::await(holder.closeRetired().wait());
        db = holder.current();
    }
    delete _root;
    _root = nullptr;
    _window = nullptr;
    // Lets queued work from the deleted root run before the boot it may still reach is destroyed.
    test::processEvents();
    _boot.reset();
    test::processEvents();
    // Closed for good, so that the journey's own connections find the file free.
    if (db)
        test::await(db->close());
}

// `waitSettled` waits for the form because it slides in, and a tap during the slide could miss.
// Waiting for it to go confirms the save was taken.
void JourneyApp::makeOwnCard(const QString &word, const QString &translation)
{
    tap(QStringLiteral("tab_2"));
    tap(QStringLiteral("exploreAddCard"));
    ASSERT_TRUE(waitSettled(QStringLiteral("userCardFormScreen"))) << qPrintable(describeScreen());
    type(QStringLiteral("userCardWord"), word);
    type(QStringLiteral("userCardTranslation"), translation);
    tap(QStringLiteral("userCardSave"));
    ASSERT_TRUE(waitGone(QStringLiteral("userCardFormScreen"))) << qPrintable(describeScreen());
}

// Each `tap` waits for its item, so the list is also the order in which the screens appear. The
// course is "en" and the first name is fixed.
void JourneyApp::onboardWithNewAccount(const QString &email, const QString &password)
{
    tap(QStringLiteral("privacyAcceptAll"));
    tap(QStringLiteral("onboardingStart"));
    tap(QStringLiteral("onboardingCourse_en"));
    tap(QStringLiteral("onboardingObjective_travel"));
    tap(QStringLiteral("onboardingReassuranceNext"));
    tap(QStringLiteral("onboardingDaily_10"));
    tap(QStringLiteral("onboardingLevel_a1"));
    tap(QStringLiteral("onboardingRecapNext"));
    tap(QStringLiteral("onboardingWhyNext"));
    type(QStringLiteral("onboardingFirstName"), QStringLiteral("Léa"));
    type(QStringLiteral("onboardingEmail"), email);
    type(QStringLiteral("onboardingPassword"), password);
    tap(QStringLiteral("onboardingCreateAccount"));
    tap(QStringLiteral("newsletterContinueWithout"));
    tap(QStringLiteral("onboardingNotifContinue"));
    tap(QStringLiteral("onboardingDone"));
}

// Picks three stacked cards (4, 3, 2), then runs three practice steps and the session. Each is
// expected to show exactly two cards, matching the two words chosen beyond what a step shows.
void JourneyApp::learnAFirstSession()
{
    ASSERT_TRUE(waitFor(QStringLiteral("nextStepHome")));
    // A first start offers the path; a device whose day's session is done offers more.
    ASSERT_TRUE(waitUntil([&] { return !textOf(QStringLiteral("cardPrimary")).isEmpty() || find(QStringLiteral("cardLearnMore")); }))
        << qPrintable(describeScreen());
    // Whichever offer the home shows: "learn more" when present, otherwise the primary card.
    tap(find(QStringLiteral("cardLearnMore")) ? QStringLiteral("cardLearnMore") : QStringLiteral("cardPrimary"));
    ASSERT_TRUE(waitFor(QStringLiteral("stackCard_4")));
    for (const char *tile : {"stackCard_4", "stackCard_3", "stackCard_2"})
        tap(QString::fromLatin1(tile));
    tap(QStringLiteral("learnButton"));
    const std::pair<const char *, const char *> practice[] = {{"listenRepeatBody", "nextButton"},
                                                              {"flashcardBody", "verdictRight"},
                                                              {"writingBody", "verdictRight"}};
    for (const auto &[body, verdict] : practice) {
        ASSERT_TRUE(waitFor(QStringLiteral("learningStepsScreen")));
        tap(QStringLiteral("nextButton"));
        ASSERT_TRUE(waitFor(QString::fromLatin1(body))) << qPrintable(describeScreen());
        ASSERT_TRUE(waitGone(QStringLiteral("learningStepsScreen")));
        // Each step ends when the steps screen comes back; listen-and-repeat moves on with "next",
        // the others with "right".
        EXPECT_EQ(answerCardsUntilShown(QStringLiteral("learningStepsScreen"), QString::fromLatin1(verdict)), 2) << body;
    }
    ASSERT_TRUE(waitFor(QStringLiteral("learningStepsScreen")));
    tap(QStringLiteral("nextButton"));
    ASSERT_TRUE(waitFor(QStringLiteral("learnSessionScreen")));
    EXPECT_EQ(answerCardsUntilEnd(), 2);
    tap(QStringLiteral("homeButton"));
    ASSERT_TRUE(waitFor(QStringLiteral("nextStepHome")));
}

// Returns false on any timeout. Success means the sync controller holds a summary after the
// exchange.
bool JourneyApp::synchroniseFromSettings(const QString &password)
{
    const auto loading = [this] { return container() && container()->read(syncControllerProvider).isLoading(); };
    tap(QStringLiteral("tab_4"));
    tap(QStringLiteral("plusSettings"));
    if (!waitSettled(QStringLiteral("settingsScreen")))
        return false;
    // Counting exchanges first means only a new round trip with the server counts as ended, not an
    // earlier one.
    const size_t before = _syncServer.exchanges().size();
    tap(QStringLiteral("syncNowButton"));
    // Ended means at least one new exchange and the controller no longer loading.
    const auto ended = [&] { return _syncServer.exchanges().size() > before && !loading(); };
    if (!waitUntil([&] { return ended() || find(QStringLiteral("accountPasswordNeeded")); }, 30000))
        return false;
    if (find(QStringLiteral("accountPasswordNeeded"))) {
        type(QStringLiteral("accountSyncPasswordField"), password);
        tap(QStringLiteral("accountSyncButton"));
        if (!waitUntil(ended, 30000))
            return false;
        // The password prompt is a page of its own, so it takes one extra back before the settings
        // screen is left.
        tap(QStringLiteral("appBarBack"));
    }
    // Read before leaving the screens, while the container is certainly still up.
    const bool ok = container() && container()->read(syncControllerProvider).summary.has_value();
    tap(QStringLiteral("appBarBack"));
    tap(QStringLiteral("tab_0"));
    return ok;
}

// Depth-first in child order, and the first match wins. An invisible item hides its whole subtree,
// while a match with zero width or height is skipped but its children are still searched.
QQuickItem *JourneyApp::findIn(QQuickItem *from, const QString &name) const
{
    if (!from || !from->isVisible())
        return nullptr;
    if (from->objectName() == name && from->width() > 0 && from->height() > 0)
        return from;
    for (QQuickItem *child : ownSceneChildren(from)) {
        if (QQuickItem *found = findIn(child, name))
            return found;
    }
    return nullptr;
}

QQuickItem *JourneyApp::find(const QString &name) const
{
    // Null when no window is shown, as in runs without a window.
    return _window ? findIn(_window->contentItem(), name) : nullptr;
}

bool JourneyApp::waitUntil(const std::function<bool()> &done, int limitMs)
{
    return test::processUntil(done, limitMs);
}

QQuickItem *JourneyApp::waitFor(const QString &name, int limitMs)
{
    QQuickItem *item = nullptr;
    // The lambda stores the found item, so the last successful poll's pointer is returned. On
    // timeout the result is null and a failure is added, but the caller goes on.
    if (!waitUntil([&] { return (item = find(name)) != nullptr; }, limitMs))
        ADD_FAILURE() << "never shown: " << qPrintable(name) << "\n" << qPrintable(describeScreen());
    return item;
}

// No failure is added here; the caller decides what a timeout means.
bool JourneyApp::waitGone(const QString &name, int limitMs)
{
    return waitUntil([&] { return find(name) == nullptr; }, limitMs);
}

// Settled means the item is found, its opacity multiplied over all ancestors is above 0.99, and
// its centre is inside the window. The centre must also stay unchanged for five polls in a row.
// Each poll first runs events for about 20 ms, so it takes at least about 100 ms; any move resets
// the count to 0. Needs a window.
bool JourneyApp::waitSettled(const QString &name, int limitMs)
{
    const QRectF screen(0, 0, _window->width(), _window->height());
    QPointF last(-1, -1);
    int stillFor = 0;
    return waitUntil(
        [&] {
            // A condition that is never true just runs events for the full 20 ms.
            test::processUntil([] { return false; }, 20);
            QQuickItem *item = find(name);
            qreal opacity = 1;
            for (QQuickItem *p = item; p; p = p->parentItem())
                opacity *= p->opacity();
            const QPointF centre = item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)) : QPointF(-1, -1);
            // Missing, faded or off-screen items also reset the count, so fading in or sliding in
            // both keep waiting.
            stillFor = item && opacity > 0.99 && screen.contains(centre) && centre == last ? stillFor + 1 : 0;
            last = centre;
            return stillFor >= 5;
        },
        limitMs);
}

// At most ten bubbles are cleared. After each click it waits up to 3 s for that button to be
// replaced or gone, comparing pointers, so a reused button just ends the wait.
void JourneyApp::dismissCoachMark()
{
    // A coach mark explains a control the first time; the learner skips it (or, on its last
    // bubble, goes on).
    for (int i = 0; i < 10; ++i) {
        // "Skip" comes before "next", so a mark with both is skipped at once.
        QQuickItem *button = find(QStringLiteral("coachMarkSkip"));
        if (!button)
            button = find(QStringLiteral("coachMarkNext"));
        if (!button)
            return;
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(_window, Qt::LeftButton, {}, centre.toPoint());
        waitUntil([&] { return find(QStringLiteral("coachMarkSkip")) != button && find(QStringLiteral("coachMarkNext")) != button; }, 3000);
    }
}

// Waits for the item, forces one frame, waits until no navigator is busy and clears coach marks.
// It then finds the item again, scrolls it into view and clicks at its centre once that centre is
// inside the window.
void JourneyApp::tap(const QString &name)
{
    QQuickItem *item = waitFor(name);
    if (!item)
        return;
    // What the learner sees is what was last drawn: positioners place their items when a frame
    // is prepared, so a tap aims after one.
    QSignalSpy drawn(_window, &QQuickWindow::frameSwapped);
    _window->update();
    // At most 1 s; a window that draws no new frame is not an error here.
    drawn.wait(1000);
    if (!waitUntilStill())
        ADD_FAILURE() << "the pages never stopped moving";
    dismissCoachMark();
    // The item may have left with its page.
    item = waitFor(name);
    if (!item)
        return;
    scrollIntoView(item);
    // A sheet that slides in from below is tapped once it stands still on screen.
    auto centreOf = [&] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); };
    QPointF centre = centreOf();
    if (!QRectF(0, 0, _window->width(), _window->height()).contains(centre)) {
        // `waitSettled` requires the centre to be inside the window, so success here leaves a
        // point that can be clicked.
        if (!waitSettled(name) || !(item = find(name))) {
            ADD_FAILURE() << qPrintable(name) << " is out of reach at " << centre.x() << ", " << centre.y();
            return;
        }
        centre = centreOf();
    }
    QTest::mouseClick(_window, Qt::LeftButton, {}, centre.toPoint());
    test::processEvents();
}

// Moving means any visible item whose class name starts with "NavigatorView" reports `busy`. The
// prefix also matches types derived from it in QML.
bool JourneyApp::waitUntilStill(int limitMs)
{
    std::function<bool(QQuickItem *)> moving = [&](QQuickItem *item) {
        if (!item || !item->isVisible())
            return false;
        if (QByteArray(item->metaObject()->className()).startsWith("NavigatorView") && item->property("busy").toBool())
            return true;
        const auto children = ownSceneChildren(item);
        return std::any_of(children.begin(), children.end(), moving);
    };
    return waitUntil([&] { return _window && !moving(_window->contentItem()); }, limitMs);
}

// Finds the anchor whose plain text contains `linkText`, ignoring case, and then the first point
// of the item where `linkAt` reports that anchor's href.
void JourneyApp::tapLink(const QString &name, const QString &linkText)
{
    QQuickItem *item = waitFor(name);
    if (!item)
        return;
    dismissCoachMark();
    // The link whose words the learner reads, then the first point of the text that opens it.
    static const QRegularExpression anchor(QStringLiteral("<a [^>]*href=\"([^\"]*)\"[^>]*>(.*?)</a>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    QString href;
    for (auto it = anchor.globalMatch(item->property("text").toString()); it.hasNext();) {
        const auto m = it.next();
        if (QTextDocumentFragment::fromHtml(m.captured(2)).toPlainText().contains(linkText, Qt::CaseInsensitive)) {
            href = m.captured(1);
            break;
        }
    }
    ASSERT_FALSE(href.isEmpty()) << "no link reads " << qPrintable(linkText) << " in " << qPrintable(name);
    // A grid every 4 px from 2: a height of 20 tries y = 2, 6, 10, 14, 18. The click lands 1 px
    // right of the hit point.
    for (qreal y = 2; y < item->height(); y += 4) {
        for (qreal x = 2; x < item->width(); x += 4) {
            QString at;
            QMetaObject::invokeMethod(item, "linkAt", Q_RETURN_ARG(QString, at), Q_ARG(qreal, x), Q_ARG(qreal, y));
            if (at == href) {
                QTest::mouseClick(_window, Qt::LeftButton, {}, item->mapToScene(QPointF(x + 1, y)).toPoint());
                test::processEvents();
                return;
            }
        }
    }
    ADD_FAILURE() << "the link " << qPrintable(linkText) << " could not be reached";
}

// Entries are named "<dropDown>_0", "_1" and so on. Reading stops at the first missing index, so a
// gap hides later entries.
void JourneyApp::chooseEntry(const QString &dropDown, const QString &entryText)
{
    // The screen slides in before the learner opens its drop-down.
    waitSettled(dropDown);
    tap(dropDown);
    // The list opens and lays its entries out; the learner reads them until the one they want.
    QString wanted;
    // Holds the texts of the last poll, which the failure message lists.
    QStringList read;
    waitUntil([&] {
        read.clear();
        for (int i = 0;; ++i) {
            const QString entry = dropDown + QLatin1Char('_') + QString::number(i);
            if (!find(entry))
                return false;
            read << textOf(entry);
            if (read.back() == entryText) {
                wanted = entry;
                return true;
            }
        }
    }, 5000);
    if (wanted.isEmpty()) {
        ADD_FAILURE() << "no entry of " << qPrintable(dropDown) << " reads " << qPrintable(entryText) << "; it offers: "
                      << qPrintable(read.join(QStringLiteral(", ")));
        return;
    }
    tap(wanted);
    // The list closes before the learner does anything else.
    waitGone(wanted);
}

// Keys are sent to the window, which delivers them to the focused input. Each press carries key
// code 0 and the character as text. Characters outside the Basic Multilingual Plane go as two
// separate UTF-16 halves.
void JourneyApp::type(const QString &name, const QString &text)
{
    tap(name);
    QQuickItem *item = find(name);
    if (!item)
        return;
    // The kit's field is a column around its input: the keys go to the input.
    if (auto *input = item->property("input").value<QQuickItem *>())
        item = input;
    item->forceActiveFocus();
    // One key press and release per character, carrying the character (accents included).
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(_window, &press);
        QCoreApplication::sendEvent(_window, &release);
    }
    test::processEvents();
}

// Descent stops at the first visible item with a non-empty text, so a labelled button yields its
// label only. An unknown name gives an empty string.
QString JourneyApp::textOf(const QString &name) const
{
    // The item's own text, or the texts of the visible items inside it, in order.
    QStringList texts;
    std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
        if (!item->isVisible())
            return;
        const QVariant text = item->property("text");
        if (text.isValid() && text.canConvert<QString>() && !text.toString().isEmpty()) {
            const QString t = text.toString();
            // Zero-width spaces (where an address may break) are not read.
            texts << QString(Qt::mightBeRichText(t) ? QTextDocumentFragment::fromHtml(t).toPlainText() : t).remove(QChar(0x200B));
            return;
        }
        for (QQuickItem *child : ownSceneChildren(item))
            collect(child);
    };
    if (QQuickItem *item = find(name))
        collect(item);
    return texts.join(QLatin1Char(' '));
}

// Only the nearest Flickable ancestor is moved; the loop returns after it. Example: a height of
// 600, contentY 0, the item's centre at 900 and contentHeight 1000 with originY 0. The target is
// 600, maxY is 400, so contentY becomes 400.
void JourneyApp::scrollIntoView(QQuickItem *item)
{
    // The learner scrolls the list that holds the item until the item is on screen.
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        const QRectF inFlickable = item->mapRectToItem(p, QRectF(0, 0, item->width(), item->height()));
        const qreal contentY = p->property("contentY").toReal();
        if (inFlickable.top() < 0 || inFlickable.bottom() > p->height()) {
            const qreal maxY = p->property("contentHeight").toReal() - p->height() + p->property("originY").toReal();
            const qreal target = contentY + inFlickable.center().y() - p->height() / 2;
            p->setProperty("contentY", std::clamp(target, p->property("originY").toReal(), std::max(maxY, p->property("originY").toReal())));
            test::processEvents();
        }
        return;
    }
}

// Answers cards until the session's end view appears, with the verdict and limit passed on.
int JourneyApp::answerCardsUntilEnd(const QString &verdict, int limit)
{
    return answerCardsUntilShown(QStringLiteral("sessionEndView"), verdict, limit);
}

int JourneyApp::answerCardsUntilShown(const QString &shownAfter, const QString &verdict, int limit)
{
    // Returns the cards answered. Reaching `limit` without `shownAfter` fails the test.
    int answered = 0;
    while (answered < limit) {
        if (!waitUntil([&] { return find(shownAfter) || find(QStringLiteral("flipCardButton")); })) {
            ADD_FAILURE() << "neither a card nor " << qPrintable(shownAfter) << "\n" << qPrintable(describeScreen());
            return answered;
        }
        if (find(shownAfter))
            return answered;
        // Which card is shown: the page's presentation key changes with every card.
        auto shownCard = [this] {
            QQuickItem *page = find(QStringLiteral("learnSessionScreen"));
            QObject *model = page ? page->property("model").value<QObject *>() : nullptr;
            return model ? model->property("presentationKey").toString() : QString();
        };
        const QString card = shownCard();
        // Moves the fake clock by `_thinkingMs` before the flip, so each answer takes that long in
        // the application's time.
        _clock->advance(_thinkingMs);
        tap(QStringLiteral("flipCardButton"));
        if (!waitFor(verdict))
            return answered;
        tap(verdict);
        ++answered;
        // The card swipes out before the next one comes.
        if (!waitUntil([&] { return shownCard() != card || find(shownAfter); })) {
            ADD_FAILURE() << "the answered card stayed\n" << qPrintable(describeScreen());
            return answered;
        }
    }
    ADD_FAILURE() << "the session did not end after " << limit << " cards";
    return answered;
}

// Lists only named items, indented one space for each named ancestor. Unnamed wrappers add no
// depth. Once more than 200 names are listed, no more items are entered.
QString JourneyApp::describeScreen() const
{
    QStringList names;
    std::function<void(QQuickItem *, int)> walk = [&](QQuickItem *item, int depth) {
        if (!item || !item->isVisible() || names.size() > 200)
            return;
        if (!item->objectName().isEmpty())
            names << QString(depth, QLatin1Char(' ')) + item->objectName();
        for (QQuickItem *child : ownSceneChildren(item))
            walk(child, item->objectName().isEmpty() ? depth : depth + 1);
    };
    walk(_window ? _window->contentItem() : nullptr, 0);
    return QStringLiteral("named items shown:\n") + names.join(QLatin1Char('\n'));
}

// Depends on the current data folder: home "/h", folder "first" and code "en" give
// "/h/data-first/quendrel/quendrel_en.db".
QString JourneyApp::courseDatabasePath(const QString &courseCode) const
{
    return _dataHome + QStringLiteral("/quendrel/quendrel_") + courseCode + QStringLiteral(".db");
}

// Opens read-only and maps each row by column name. Integers become `qint64`, reals become
// `double`, NULL becomes an invalid variant, and any other type is read as UTF-8 text.
std::vector<QVariantMap> JourneyApp::query(const QString &courseCode, const QString &sql) const
{
    std::vector<QVariantMap> rows;
    sqlite3 *db = nullptr;
    const QByteArray path = courseDatabasePath(courseCode).toUtf8();
    // SQLite usually returns a handle even when opening fails, so the message is read from it and
    // it is closed either way.
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path.constData() << ": " << sqlite3_errmsg(db);
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << " in " << text.constData();
        sqlite3_close(db);
        return rows;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QVariantMap row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const QString column = QString::fromUtf8(sqlite3_column_name(stmt, i));
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER: row[column] = qint64(sqlite3_column_int64(stmt, i)); break;
            case SQLITE_FLOAT: row[column] = sqlite3_column_double(stmt, i); break;
            case SQLITE_NULL: row[column] = QVariant(); break;
            default:
                row[column] = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// With no values, `sqlite3_exec` runs every statement in `sql`, separated by semicolons. With
// values, only the first statement is prepared, and it runs once with each `?` bound in order as
// text. Opening without create needs an existing file.
void JourneyApp::writeWhileStopped(const QString &courseCode, const QString &sql, const QStringList &values)
{
    ASSERT_FALSE(running()) << "set-up writes only while the application is stopped";
    sqlite3 *db = nullptr;
    const QByteArray path = courseDatabasePath(courseCode).toUtf8();
    const QByteArray text = sql.toUtf8();
    bool ok = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok && values.isEmpty()) {
        ok = sqlite3_exec(db, text.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    } else if (ok) {
        sqlite3_stmt *stmt = nullptr;
        ok = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) == SQLITE_OK;
        for (int i = 0; ok && i < values.size(); ++i) {
            const QByteArray value = values[i].toUtf8();
            // `SQLITE_TRANSIENT` makes SQLite copy the bytes, because `value` is destroyed at the
            // end of each iteration.
            ok = sqlite3_bind_text(stmt, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        }
        ok = ok && sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_finalize(stmt);
    }
    if (!ok)
        ADD_FAILURE() << sqlite3_errmsg(db) << " in " << text.constData();
    sqlite3_close(db);
}

// Marks the first `count` plain cards, ordered by level, row and id, as learnt once and answered
// right. Stats take times in seconds, but the `stat` rows take `learntAtMs` in milliseconds.
void JourneyApp::seedLearntCards(const QString &courseCode, int count, qint64 learntAtMs, qint64 dueMs)
{
    writeWhileStopped(
        courseCode,
        QStringLiteral("INSERT INTO card_stat (card_id, firstViewTime, previousInterval, interval, previousDue, due, isDue, previousEFactor, "
                       "eFactor, reponseNb, successiveRep, thinkingDuration, totalDuration, averageDuration, nbOK, nbKO, tState, favourite) "
                       "SELECT id, %1, 0, %5, 0, %2, 0, 2.5, 2.5, 1, 1, 0, 0, 0, 1, 0, 1, 0 FROM card WHERE "
                       "(typeCard IS NULL OR typeCard = '') ORDER BY level, \"row\", id LIMIT %3; "
                       "UPDATE card SET card_stat_id = id WHERE id IN (SELECT card_id FROM card_stat); "
                       "INSERT INTO stat (date, name, value) VALUES (%4, 'nbCardKnown', '%3'), (%4, 'nbCardReviewed', '%3');")
            .arg(learntAtMs / 1000)
            .arg(dueMs / 1000)
            .arg(count)
            .arg(learntAtMs)
            // As the scheduler leaves a state: due the interval after the answer.
            .arg(QString::number(double(dueMs / 1000 - learntAtMs / 1000) / 86400.0, 'g', 17)));
}

// `QVariantMap` is sorted by column name, so `first()` is the alphabetically first column, not the
// first selected; select a single column. No rows, NULL or non-numeric text give 0.
qint64 JourneyApp::scalar(const QString &courseCode, const QString &sql) const
{
    const auto rows = query(courseCode, sql);
    return rows.empty() || rows.front().isEmpty() ? 0 : rows.front().first().toLongLong();
}

// Walks the data folder and the configuration and cache folders named in the environment, hidden
// entries included, skipping symbolic links and entries `lstat` cannot read. It lists each entry
// with any group or other permission bit as its four-digit octal mode and path, for example "0644
// /h/data-first/x.db".
QStringList JourneyApp::entriesOpenToOthers() const
{
    QStringList open;
    for (const QString &root : {_dataHome, qEnvironmentVariable("XDG_CONFIG_HOME"), qEnvironmentVariable("XDG_CACHE_HOME")}) {
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat info {};
            if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || S_ISLNK(info.st_mode))
                continue;
            if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
                open << QStringLiteral("%1 %2").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0')).arg(path);
        }
    }
    return open;
}

} // namespace tolva::journey
