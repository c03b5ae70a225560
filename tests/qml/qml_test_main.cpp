#include "core/async.h"
#include "features/content/content_steps.h"
#include "features/product/course.h"
#include "features/course_database/app_database.h"
#include "core/database/database_connection.h"
#include "features/course_database/db_holder.h"
#include "core/one_shot.h"
#include "features/telemetry/prototype_flags.h"
#include "core/state/provider_scope.h"
#include "features/device_settings/global_param_store.h"
#include "features/tutorial/tutorial_repository.h"
#include "core/storage/keychain.h"
#include "core/widgets/app_lifecycle.h"
#include "features/account_screens/apple_sign_in.h"
#include "features/crisp_support/crisp_support.h"
#include "features/crisp_support/support_chat_view.h"
#include "features/home_screens/home_providers.h"
#include "features/privacy/privacy_provider.h"
#include "features/account/account_session.h"
#include "features/sync/sync_controller.h"
#include "features/sync/sync_result.h"
#include "features/web_platforms/authenticated_web_view.h"
#include "navigation/app_router.h"
#include "qml_engine/item_state_accessible.h"
#include "qml_engine/local_pictures.h"
#include "qml_engine/qml_support.h"
#include "design_system/web_engine_setup.h"
#include "support/local_content_store.h"
#include "support/qt_test_helpers.h"

#include "core/utils/platform_links.h"
#include "shell/composition.h"
#include "screen_reader/screen_reader_walk.h"

#include <QAccessible>
#include <QMetaEnum>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QDateTime>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QQmlEngine>
#include <QtQuickTest>

#include <optional>

// The next-step home of the tests' container: none (the provider fails, so the shell reads the
// learning counters) until a test gives a backlog.
std::shared_ptr<std::optional<tolva::HomeState>> testHomeState()
{
    static auto home = std::make_shared<std::optional<tolva::HomeState>>();
    return home;
}

QCoro::Task<tolva::HomeState> testHomeStateOf(std::shared_ptr<std::optional<tolva::HomeState>> home)
{
    if (!*home)
        throw std::runtime_error("no home state in this test");
    co_return **home;
}

// Keeps the addresses that the application asked to open outside.
struct TestUrlOpener final : tolva::UrlOpener {
    QStringList opened;
    bool openExternal(const QUrl &url) override
    {
        opened << url.toString();
        return true;
    }
    bool openDefault(const QUrl &url) override
    {
        opened << url.toString();
        return true;
    }
};

// The synchronisation controller of the screen tests: records what the screens ask ("connect
// <e-mail> <password>", "sync") and answers as the test says, a success with a summary or a
// failure with a result code. A held request stays loading until the test releases it.
class ScreenSyncController final : public tolva::SyncController {
public:
    explicit ScreenSyncController(std::shared_ptr<QString> accountEmail)
        : _accountEmail(std::move(accountEmail))
    {
    }
    QCoro::Task<bool> connectAndRestore(QString email, QString password, std::optional<QString>) override
    {
        requests << QStringLiteral("connect ") + email + QLatin1Char(' ') + password;
        co_return co_await answer(email);
    }
    QCoro::Task<void> syncWithSavedAccount() override
    {
        requests << QStringLiteral("sync");
        co_await answer(*_accountEmail);
    }
    void release() { std::exchange(_held, tolva::OneShot<>()).set(); }

    QStringList requests;
    QString failCode; // empty: the next requests succeed
    bool hold = false;

private:
    QCoro::Task<bool> answer(QString email)
    {
        setState(tolva::SyncControllerState::loading());
        if (hold)
            co_await _held.ready();
        if (!failCode.isEmpty()) {
            setState(tolva::SyncControllerState::failed(
                std::make_exception_ptr(tolva::SyncFailure(failCode, QStringLiteral("refused"))), {}));
            co_return false;
        }
        *_accountEmail = email;
        setState(tolva::SyncControllerState::data(tolva::SyncSummary{2, 3, {}, email, {}}));
        ref().container().invalidate(tolva::accountStateProvider);
        co_return true;
    }
    std::shared_ptr<QString> _accountEmail;
    tolva::OneShot<> _held;
};

// The items that a screen reader was told show (ObjectShow events) while they read as on screen,
// by objectName, since recording began.
namespace {
bool recordingShown = false;
QStringList &shownToScreenReader()
{
    static QStringList names;
    return names;
}
void recordShown(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::ObjectShow)
        return;
    QAccessibleInterface *iface = event->accessibleInterface();
    const QAccessible::State state = iface ? iface->state() : QAccessible::State();
    if (iface && !state.invisible && !state.offscreen && iface->object())
        shownToScreenReader().append(iface->object()->objectName());
}

// What a screen reader says as the keyboard moves, since recording began: for each item that
// the focus lands on (the one Qt Quick tells the client of: the focused item, else the nearest
// one around it that the client reads), {role, name, entered: the names of the named panes and
// dialogs around it that were not around the item before it, innermost first}, which a screen
// reader says first, with their texts (a page is read whole as the focus comes into it); a
// window that held the focus and says that it is no longer active (a dialog that closes) gives
// {closed: its name}, and the next item is said without what is around it. Qt tells a test's
// accessibility layer of no focus offscreen: the window's focus is watched instead.
struct SaidRecord {
    QVariantList said;
    QPointer<QQuickWindow> window;
    QMetaObject::Connection focusWatch;
    QAccessible::Id focused = 0;
    // The ids of the item that has the focus and of those around it; none: the focus is known
    // nowhere.
    std::optional<QSet<QAccessible::Id>> around;
};
SaidRecord &saidRecord()
{
    static SaidRecord record;
    return record;
}
QString roleKey(QAccessible::Role role)
{
    return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role));
}
void focusLanded(QQuickItem *item)
{
    SaidRecord &record = saidRecord();
    QAccessibleInterface *iface = nullptr;
    for (QQuickItem *p = item; p && !iface; p = p->parentItem())
        iface = QAccessible::queryAccessibleInterface(p);
    if (!iface || QAccessible::uniqueId(iface) == record.focused)
        return;
    record.focused = QAccessible::uniqueId(iface);
    QSet<QAccessible::Id> around{record.focused};
    QStringList entered;
    for (QAccessibleInterface *p = iface->parent(); p && p->role() != QAccessible::Application; p = p->parent()) {
        const QAccessible::Id id = QAccessible::uniqueId(p);
        const bool context = p->role() == QAccessible::Pane || p->role() == QAccessible::Grouping || p->role() == QAccessible::Dialog;
        if (record.around && context && !p->text(QAccessible::Name).trimmed().isEmpty() && !record.around->contains(id))
            entered.append(p->text(QAccessible::Name));
        around.insert(id);
    }
    record.around = around;
    record.said.append(QVariantMap{{QStringLiteral("role"), roleKey(iface->role())},
                                   {QStringLiteral("name"), iface->text(QAccessible::Name)},
                                   {QStringLiteral("entered"), entered}});
}
void recordSaid(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::StateChanged || !static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().active)
        return;
    QAccessibleInterface *iface = event->accessibleInterface();
    SaidRecord &record = saidRecord();
    if (!iface || iface->role() != QAccessible::Window || iface->state().active || !record.around
        || !record.around->contains(QAccessible::uniqueId(iface)))
        return;
    record.around.reset();
    record.focused = 0;
    record.said.append(QVariantMap{{QStringLiteral("closed"), iface->text(QAccessible::Name)}});
}
void recordEvent(QAccessibleEvent *event)
{
    if (recordingShown)
        recordShown(event);
    if (saidRecord().window)
        recordSaid(event);
}
void updateEventSink()
{
    tolva::setItemStateEventSink(recordingShown || saidRecord().window ? &recordEvent : nullptr);
}
} // namespace

// State of the tests' container that no screen model sets, as `testHooks`.
class TestHooks : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The shell's review badge from the next-step home with a backlog of `size` cards; a
    // negative size goes back to the learning counters.
    Q_INVOKABLE void setHomeSessionSize(int size)
    {
        auto *c = tolva::ProviderScope::current();
        if (size >= 0) {
            *testHomeState() = tolva::HomeBacklog{size, size, 1};
            c->invalidate(tolva::homeStateProvider);
        }
        c->readNotifier(tolva::homeNextStepPrototypeProvider).setData(size >= 0);
    }

    // The home of the current container: the next-step home (on) or the classic one (off).
    Q_INVOKABLE void setHomeNextStep(bool on)
    {
        tolva::ProviderScope::current()->readNotifier(tolva::homeNextStepPrototypeProvider).setData(on);
    }

    // Support pages on 127.0.0.1: "/chat" and "/help" show, as their title, the session data
    // that the page's own script found when it started. Returns the server's address.
    Q_INVOKABLE QString startSupportPages()
    {
        if (!_supportPages) {
            _supportPages = std::make_unique<tolva::test::LocalContentStore>();
            if (!_supportPages->listen())
                return {};
            const tolva::test::CannedResponse page(
                200,
                "<!doctype html><html><head><title>-</title></head><body><script>"
                "document.title = JSON.stringify(window.tolvaSupportSession || null);</script></body></html>",
                {{"Content-Type", "text/html; charset=utf-8"}});
            _supportPages->setResponse("/chat", page);
            _supportPages->setResponse("/help", page);
        }
        return _supportPages->baseUrl();
    }
    // Opens the chat (or the help centre) of the test container's chat view through the web
    // client against those pages, with a reported card and a fixed report time.
    Q_INVOKABLE void openSupportChat(bool helpdesk)
    {
        const QString base = startSupportPages();
        auto *c = tolva::ProviderScope::current();
        _supportClient = std::make_shared<tolva::WebSupportChatClient>(c->read(tolva::supportChatViewProvider),
                                                                       QUrl(base + QStringLiteral("/chat")),
                                                                       QUrl(base + QStringLiteral("/help")));
        if (helpdesk) {
            tolva::startDetached(_supportClient->openHelpdesk(QStringLiteral("site-1")));
            return;
        }
        const tolva::CrispSupportConfig config{QStringLiteral("site-1"), QStringLiteral("11.17"), 36, QStringLiteral("-lite"), {}, {}};
        auto session = tolva::buildCrispSessionData(config, QDateTime(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC),
                                                    QStringLiteral("fr"), QString(),
                                                    {QStringLiteral("812"), QStringLiteral("la casa"), std::nullopt, std::nullopt});
        tolva::startDetached(tolva::launchCrispChat(_supportClient, QStringLiteral("site-1"), QStringLiteral("ana@x.fr"),
                                                    std::move(session)));
    }
    // A session text sent after the chat is open.
    Q_INVOKABLE void addSupportSessionText(const QString &key, const QString &value)
    {
        _supportClient->setSessionText(key, value);
    }

    // An academy on 127.0.0.1: "/academy" posts bridge messages of its own origin (as window
    // messages and through the bridge object) and holds a frame of another origin
    // ("localhost") that posts its own. Returns the academy's address.
    Q_INVOKABLE QString startAcademyPages()
    {
        if (!_academy) {
            _academy = std::make_unique<tolva::test::LocalContentStore>();
            if (!_academy->listen())
                return {};
            const QByteArray port = QByteArray::number(_academy->port());
            const QByteArray html = "text/html; charset=utf-8";
            _academy->setResponse("/academy", tolva::test::CannedResponse(200,
                "<!doctype html><html><head><title>academy</title></head><body>"
                "<iframe src=\"http://localhost:" + port + "/other\"></iframe><script>"
                "setInterval(function () {"
                "  window.postMessage(JSON.stringify({eventType: 'external', route: 'https://own.example/window'}), '*');"
                "  window.postMessage({eventType: 'external', route: 'https://own.example/object'}, '*');"
                "  if (window.TolvaBridge) TolvaBridge.postMessage(JSON.stringify({eventType: 'external', route: 'https://own.example/direct'}));"
                "}, 200);</script></body></html>", {{"Content-Type", html}}));
            _academy->setResponse("/other", tolva::test::CannedResponse(200,
                "<!doctype html><html><body><script>"
                "setInterval(function () {"
                "  parent.postMessage(JSON.stringify({eventType: 'external', route: 'https://evil.example/frame'}), '*');"
                "  try { parent.TolvaBridge.postMessage(JSON.stringify({eventType: 'external', route: 'https://evil.example/reach'})); } catch (e) {}"
                "}, 200);</script></body></html>", {{"Content-Type", html}}));
        }
        return _academy->baseUrl();
    }
    // Starts the web view's model on an address of that academy, whose origin the bridge takes.
    Q_INVOKABLE void startAcademyView(QObject *model, const QString &path)
    {
        auto *view = qobject_cast<tolva::AuthenticatedWebViewModel *>(model);
        const QString base = startAcademyPages();
        view->setBridgeOrigin(QUrl(base));
        view->start([address = base + path]() -> QCoro::Task<QString> { co_return address; });
    }

    // A container of its own for the screens' tests, current until restoreContainer(): an open
    // launch gate (so the router follows the screens' pushes), a device store in memory, the
    // recording synchronisation controller, the account e-mail `accountEmail` ("" for none) and
    // tracking `trackingAllowed` or not.
    Q_INVOKABLE void useScreenContainer(const QString &accountEmail, bool trackingAllowed)
    {
        if (!_suiteContainer)
            _suiteContainer = tolva::ProviderScope::current();
        auto email = std::make_shared<QString>(accountEmail);
        _lifecycle.report(tolva::AppLifecycleState::resumed);
        // Put together as the application is, then the test's own pieces.
        std::vector<tolva::Override> overrides = tolva::applicationOverrides();
        overrides.push_back(tolva::launchGateProvider.overrideWithValue(tolva::LaunchGate::open));
        overrides.push_back(tolva::globalParamStoreProvider.overrideWithValue(std::make_shared<tolva::GlobalParamStore>(
            std::make_shared<tolva::MemoryKeychain>())));
        overrides.push_back(tolva::syncControllerProvider.overrideWith([email] { return std::make_unique<ScreenSyncController>(email); }));
        overrides.push_back(tolva::accountStateProvider.overrideWith([email](tolva::Ref) -> QCoro::Task<tolva::AccountState> {
            tolva::AccountState state;
            if (!email->isEmpty())
                state.email = *email;
            co_return state;
        }));
        overrides.push_back(tolva::trackingLifecycleProvider.overrideWithValue(&_lifecycle));
        overrides.push_back(tolva::appleSignInAvailableProvider.overrideWithValue(std::exchange(_offerOutsideIdentity, false)));
        if (std::exchange(_useSeededCourse, false)) {
            auto db = _seededCourse;
            overrides.push_back(tolva::databaseHolderProvider.overrideWith([db] { return std::make_unique<tolva::DbHolder>(db); }));
        } else if (_course) {
            overrides.push_back(tolva::databaseHolderProvider.overrideWith([db = _course] { return std::make_unique<tolva::DbHolder>(db); }));
        }
        const auto status = trackingAllowed ? tolva::TrackingStatus::authorized : tolva::TrackingStatus::denied;
        overrides.push_back(tolva::trackingAuthorizerProvider.overrideWithValue(
            tolva::TrackingAuthorizer([status]() -> QCoro::Task<tolva::TrackingStatus> { co_return status; })));
        overrides.push_back(tolva::applyMeasurementConsentProvider.overrideWithValue(
            tolva::ApplyMeasurementConsent([](std::optional<tolva::PrivacyChoice>) -> QCoro::Task<void> { co_return; })));
        tolva::AttributionSwitch attribution;
        attribution.start = []() -> QCoro::Task<void> { co_return; };
        attribution.stop = [] {};
        overrides.push_back(tolva::attributionSwitchProvider.overrideWithValue(attribution));
        _screenContainer = std::make_unique<tolva::ProviderContainer>(std::move(overrides));
        // Read now: the router starts at "/" and the screens' pushes go above it.
        _screenContainer->read(tolva::appRouterProvider);
        tolva::ProviderScope::setCurrent(_screenContainer.get());
    }
    Q_INVOKABLE void restoreContainer()
    {
        if (!_suiteContainer)
            return;
        // The screen container stays until the next one: the test's objects may outlive this call.
        tolva::ProviderScope::setCurrent(_suiteContainer);
    }
    // A course database of the test's own (a new file) for the next screen containers, laid
    // out by `statements`. The database runs statements in the order sent: these run before
    // anything that a screen made afterwards reads.
    Q_INVOKABLE void useCourse(const QStringList &statements)
    {
        _ownCourseDir = std::make_unique<QTemporaryDir>();
        _course = std::make_shared<tolva::AppDatabase>(tolva::DatabaseConnection::openFile(_ownCourseDir->filePath(QStringLiteral("course.db"))));
        runOnCourse(statements);
    }
    // Writes to that course while a screen shows it (its table notices go out as the
    // application's own writes do).
    Q_INVOKABLE void runOnCourse(const QStringList &statements)
    {
        for (const QString &sql : statements)
            tolva::startDetached(_course->customStatement(sql, tolva::SqlArgs{}));
    }
    // The next screen container (only the next) opens a course of its own: the shipped content, 100 cards
    // learnt over two weeks (every seventh due now), 20 cards to learn, two weeks of daily
    // statistics. Each call seeds a fresh course in the test's temporary folder.
    Q_INVOKABLE bool useSeededCourse()
    {
        namespace t = tolva::test;
        // An earlier course stays open: an earlier container may still read it.
        if (_seededCourse)
            _earlierCourses.push_back(_seededCourse);
        _useSeededCourse = true;
        _seededCourse = std::make_shared<tolva::AppDatabase>(
            tolva::DatabaseConnection::openFile(_courseDir.filePath(QStringLiteral("course_%1.db").arg(++_seededCount))));
        const tolva::AppConfig config;
        t::await(tolva::seedShippedContentIfNeeded(_seededCourse, tolva::Course(config.defaultTargetLanguage, config.defaultSpecialization)));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const qint64 day = 86400;
        const auto cards = t::await(_seededCourse->customSelect(QStringLiteral(
            "SELECT id FROM card WHERE typeCard IS NULL OR typeCard = '' ORDER BY level, \"row\", id LIMIT 120")));
        tolva::Batch batch;
        for (int i = 0; i < int(cards.size()); ++i) {
            const bool learnt = i < 100;
            const qint64 due = !learnt ? 0 : i % 7 == 0 ? now - 3600 : now + day * (1 + i % 30);
            batch.customStatement(
                QStringLiteral("INSERT OR REPLACE INTO card_stat (card_id, firstViewTime, previousInterval, interval, previousDue, due, "
                               "isDue, previousEFactor, eFactor, reponseNb, successiveRep, thinkingDuration, totalDuration, "
                               "averageDuration, nbOK, nbKO, tState, favourite) VALUES (?, ?, 0, ?, 0, ?, 0, 2.5, 2.5, ?, 1, 0, 0, 0, ?, 0, ?, ?)"),
                {cards[i].at(0).integer(), now - day * (14 - i / 8), i % 3 == 0 ? 25 : 4, due, learnt ? 3 : 0, learnt ? 3 : 0,
                 learnt ? 1 : -11, i == 1 ? 1 : 0});
            batch.customStatement(QStringLiteral("UPDATE card SET card_stat_id = id WHERE id = ?"), {cards[i].at(0).integer()});
        }
        for (int d = 14; d >= 0; --d) {
            const qint64 at = (now - day * d) * 1000;
            const std::pair<const char *, qint64> stats[] = {{"nbCardKnown", 100 - d * 6}, {"nbCardMature", std::max(0, 34 - d * 3)},
                                                             {"nbCardReviewed", 12 + (d * 5) % 9},
                                                             {"dailyAppTime", (600 + (d * 97) % 400) * 1000}};
            for (const auto &[name, value] : stats)
                batch.customStatement(QStringLiteral("INSERT INTO stat (date, name, value) VALUES (?, ?, ?)"),
                                      {at, QString::fromLatin1(name), QString::number(value)});
        }
        t::await(_seededCourse->batch(std::move(batch)));
        _seededCards.clear();
        for (const auto &row : cards)
            _seededCards.push_back(row.at(0).integer());
        return !cards.empty();
    }
    // The id of the seeded course's `index`-th card with a state (the first 100 are learnt).
    Q_INVOKABLE qint64 seededCard(int index) const { return _seededCards.value(index, -1); }
    // The first value of the first row that `sql` reads from the seeded course (null for none).
    Q_INVOKABLE QVariant courseQuery(const QString &sql) const
    {
        const auto rows = tolva::test::await(_seededCourse->customSelect(sql));
        if (rows.empty() || rows.front().values().empty())
            return QVariant::fromValue(nullptr);
        const tolva::SqlValue &v = rows.front().at(0);
        if (v.isInteger())
            return v.integer();
        if (v.isReal())
            return v.real();
        if (v.isText())
            return v.text();
        return QVariant::fromValue(nullptr);
    }
    // What a screen reader hears for `item`: "<role>: <name>" from its accessible interface.
    Q_INVOKABLE QString accessibleText(QObject *item) const
    {
        QAccessible::setActive(true);
        QAccessibleInterface *iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        if (!iface)
            return {};
        return QString::number(int(iface->role())) + QStringLiteral(": ") + iface->text(QAccessible::Name);
    }
    // What a screen reader misses or misreads on the window of `item` (see screen_reader_walk.h),
    // and the tree it reads there.
    Q_INVOKABLE QStringList screenReaderFaults(QQuickItem *item) const
    {
        return item && item->window() ? tolva::test::accessibilityFaults(item->window()) : QStringList{QStringLiteral("no window")};
    }
    Q_INVOKABLE QStringList screenReaderTree(QQuickItem *item) const
    {
        return item && item->window() ? tolva::test::accessibleTreeLines(item->window()) : QStringList();
    }
    Q_INVOKABLE QVariantMap screenReaderHears(QObject *item) const { return tolva::test::heardItem(item); }
    // What a screen reader's "press" does (the action that the AT-SPI bridge runs): false when
    // `item`'s interface offers none.
    Q_INVOKABLE bool screenReaderPress(QObject *item) const
    {
        QAccessible::setActive(true);
        QAccessibleInterface *iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        QAccessibleActionInterface *actions = iface ? iface->actionInterface() : nullptr;
        if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
            return false;
        actions->doAction(QAccessibleActionInterface::pressAction());
        return true;
    }
    // Records what a screen reader is told shows from now on (`on`), or stops.
    Q_INVOKABLE void recordScreenReaderShown(bool on)
    {
        QAccessible::setActive(true);
        shownToScreenReader().clear();
        recordingShown = on;
        updateEventSink();
    }
    Q_INVOKABLE QStringList screenReaderShown() const { return shownToScreenReader(); }
    // Records what a screen reader says as the keyboard moves in the window of `item` from now
    // on (see SaidRecord), or stops (null).
    Q_INVOKABLE void recordScreenReaderSaid(QQuickItem *item)
    {
        QAccessible::setActive(true);
        SaidRecord &record = saidRecord();
        QObject::disconnect(record.focusWatch);
        record = SaidRecord{};
        record.window = item ? item->window() : nullptr;
        if (record.window) {
            QQuickWindow *window = record.window;
            record.focusWatch = connect(window, &QQuickWindow::activeFocusItemChanged, window,
                                        [window] { focusLanded(window->activeFocusItem()); });
            focusLanded(window->activeFocusItem());
        }
        updateEventSink();
    }
    Q_INVOKABLE QVariantList screenReaderSaid() const { return saidRecord().said; }
    // What a screen reader's setting of a value does (the Value interface that the AT-SPI bridge
    // writes to): false when `item`'s interface has none.
    Q_INVOKABLE bool screenReaderSetValue(QObject *item, const QVariant &value) const
    {
        QAccessible::setActive(true);
        QAccessibleInterface *iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        QAccessibleValueInterface *values = iface ? iface->valueInterface() : nullptr;
        if (!values)
            return false;
        values->setCurrentValue(value);
        return true;
    }
    // The window sizes ("390x844 1100x700") that the screen reader's walk of every screen covers
    // in this process (TOLVA_WALK_SIZES, set by CTest to run the sizes side by side; empty: none),
    // both when it is not set.
    Q_INVOKABLE QStringList walkSizes() const
    {
        const QString sizes = qEnvironmentVariable("TOLVA_WALK_SIZES", QStringLiteral("390x844 1100x700"));
        return sizes.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    // The screen container's learner has seen these coach marks.
    Q_INVOKABLE void markTutorialsSeen(const QStringList &ids)
    {
        const tolva::TutorialRepository tutorials(_screenContainer->read(tolva::globalParamStoreProvider));
        for (const QString &id : ids)
            tolva::test::await(tutorials.markSeen(id));
    }
    // The next screen container offers the outside-identity button (whose service still
    // answers "not supported").
    Q_INVOKABLE void offerOutsideIdentity() { _offerOutsideIdentity = true; }
    // The location that the screen container's router shows.
    // Empty for a test that made no application (a card body alone).
    Q_INVOKABLE QString routerLocation() const
    {
        return _screenContainer ? _screenContainer->read(tolva::appRouterProvider)->location() : QString();
    }
    // The saved consent as {statistics, adMeasurement, adPersonalization}; null before a choice.
    Q_INVOKABLE QVariant privacyChoice() const
    {
        const auto choice = _screenContainer->read(tolva::privacyProvider);
        if (!choice)
            return QVariant::fromValue(nullptr);
        return QVariantMap{{QStringLiteral("statistics"), choice->statistics},
                           {QStringLiteral("adMeasurement"), choice->adMeasurement},
                           {QStringLiteral("adPersonalization"), choice->adPersonalization}};
    }
    // The recording controller: what it was asked, how it answers next, and a held request's end.
    Q_INVOKABLE QStringList syncRequests() const { return screenSync().requests; }
    Q_INVOKABLE void answerSyncWith(const QString &failCode, bool hold)
    {
        screenSync().failCode = failCode;
        screenSync().hold = hold;
    }
    Q_INVOKABLE void releaseSync() { screenSync().release(); }

    // From now on addresses opened outside are only recorded; `openedUrls` lists them.
    Q_INVOKABLE void recordOpenedUrls()
    {
        _opener = std::make_shared<TestUrlOpener>();
        tolva::UrlOpener::setInstance(_opener);
    }
    Q_INVOKABLE QStringList openedUrls() const { return _opener ? _opener->opened : QStringList(); }

private:
    ScreenSyncController &screenSync() const
    {
        return dynamic_cast<ScreenSyncController &>(_screenContainer->readNotifier(tolva::syncControllerProvider));
    }

    std::unique_ptr<tolva::test::LocalContentStore> _supportPages;
    std::unique_ptr<tolva::test::LocalContentStore> _academy;
    std::shared_ptr<tolva::WebSupportChatClient> _supportClient;
    std::shared_ptr<TestUrlOpener> _opener;
    QPointer<tolva::ProviderContainer> _suiteContainer;
    std::unique_ptr<tolva::ProviderContainer> _screenContainer;
    tolva::AppLifecycle _lifecycle;
    std::unique_ptr<QTemporaryDir> _ownCourseDir;
    tolva::AppDatabasePtr _course;
    bool _offerOutsideIdentity = false;
    QTemporaryDir _courseDir;
    tolva::AppDatabasePtr _seededCourse;
    std::vector<tolva::AppDatabasePtr> _earlierCourses;
    QList<qint64> _seededCards;
    bool _useSeededCourse = false;
    int _seededCount = 0;
};

class Setup : public QObject {
    Q_OBJECT
public:
    // Made before the application object.
    Setup() { tolva::prepareWebEngine(tolva::WebEngineRun::tests); }

public slots:
    void applicationAvailable()
    {
        tolva::prepareQml();
        // Models created by the tests read this container.
        std::vector<tolva::Override> overrides = tolva::applicationOverrides();
        overrides.push_back(tolva::homeStateProvider.overrideWith([](tolva::Ref) { return testHomeStateOf(testHomeState()); }));
        tolva::ProviderScope::setCurrent(new tolva::ProviderContainer(std::move(overrides), {}, QStringLiteral("state"), qApp));
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        tolva::setUpQmlEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("testHooks"), new TestHooks(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tolva_qml, Setup)

#include "qml_test_main.moc"
