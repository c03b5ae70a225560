/*
 * Exercises ProviderContainer: cached values that rebuild only when a watched value really
 * changes, listeners called from the event loop, per-container overrides, families, disposal
 * hooks, and how failing synchronous and asynchronous builds reach observers, readers, awaiting
 * tasks and listeners. RecordingObserver collects the display names of failed providers.
 * countedTranslation counts its builds in a global that the test reading it resets first. The
 * providers over brokenSource check that an asynchronous build which throws before it has a task
 * still settles to an error.
 */
#include "features/product/current_course.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/state/provider_container.h"
#include "features/localization/app_locale.h"
#include "support/qt_test_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tolva;
using tolva::test::processEvents;
using tolva::test::processUntil;

namespace {

// Records each failing provider's display name in the order the failures arrive.
struct RecordingObserver : ProviderObserver {
    std::vector<QString> failed;
    void providerDidFail(const ProviderBase &provider, std::exception_ptr) override
    {
        failed.push_back(provider.displayName());
    }
};

// Global build counter, reset at the start of the test that reads it.
int g_translationBuilds = 0;
const Provider<QString> countedTranslation(QStringLiteral("countedTranslation"), [](Ref &ref) {
    ++g_translationBuilds;
    return ref.watch(translationLanguageProvider);
});

} // namespace

TEST(ProviderContainer, CourseChainRecomputesOnlyWhenAValueReallyChanges)
{
    ProviderContainer c;
    g_translationBuilds = 0;
    // A French interface is set first, so the translation language depends on both the locale and
    // the course.
    c.readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("fr")));

    // Without a set course, the course learns English.
    EXPECT_EQ(c.read(courseProvider), Course(QStringLiteral("en")));
    EXPECT_EQ(c.read(targetLanguageProvider), QStringLiteral("en"));
    EXPECT_EQ(c.read(countedTranslation), QStringLiteral("fr"));
    EXPECT_EQ(g_translationBuilds, 1);

    // A specialised course of the same language: the target language stays "en", so nothing
    // downstream is recomputed.
    c.readNotifier(courseProvider).set(Course(QStringLiteral("en"), kBusinessSpecialization));
    EXPECT_EQ(c.read(countedTranslation), QStringLiteral("fr"));
    EXPECT_EQ(g_translationBuilds, 1);

    // Learning French with a French interface: the translation becomes "fr" again by rule,
    // but the learning language changed, so the chain recomputes once.
    c.readNotifier(courseProvider).set(Course(QStringLiteral("es")));
    EXPECT_EQ(c.read(targetLanguageProvider), QStringLiteral("es"));
    EXPECT_EQ(c.read(countedTranslation), QStringLiteral("fr"));
    EXPECT_EQ(g_translationBuilds, 1) << "same translation value: the counted provider keeps its value";

    // Only a new locale changes the translation value, which gives the second build.
    c.readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("de")));
    EXPECT_EQ(c.read(countedTranslation), QStringLiteral("de"));
    EXPECT_EQ(g_translationBuilds, 2);

    // Reading again without a change does not rebuild.
    c.read(countedTranslation);
    EXPECT_EQ(g_translationBuilds, 2);
}

TEST(ProviderContainer, ListenersHearChangesAfterTheEventLoopRuns)
{
    ProviderContainer c;
    c.readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("en")));
    std::vector<QString> heard;
    // Keeps the subscription object; closing it stops any further callbacks.
    auto sub = c.listen(translationLanguageProvider, [&](const QString &v) { heard.push_back(v); });

    // A German course with an English interface leaves the translation at "en", which is the first
    // value heard.
    c.readNotifier(courseProvider).set(Course(QStringLiteral("de")));
    EXPECT_TRUE(heard.empty()) << "delivered by the event loop, not inside the change";
    processEvents();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], QStringLiteral("en"));

    // English course with English interface: translation becomes "fr".
    c.readNotifier(courseProvider).set(Course(QStringLiteral("en")));
    processEvents();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], QStringLiteral("fr"));

    // After close, no later change reaches the callback.
    sub.close();
    c.readNotifier(courseProvider).set(Course(QStringLiteral("it")));
    processEvents();
    EXPECT_EQ(heard.size(), 2u);
}

TEST(ProviderContainer, OverrideReplacesAProviderInThatContainerOnly)
{
    ProviderContainer plain;
    // The override factory returns a CurrentCourse subclass whose build fixes the course to
    // Japanese; only the container given this override sees "ja".
    ProviderContainer overridden({courseProvider.overrideWith([] {
        struct Fixed : CurrentCourse {
            Course build() override { return Course(QStringLiteral("ja")); }
        };
        return std::make_unique<Fixed>();
    })});
    EXPECT_EQ(plain.read(targetLanguageProvider), QStringLiteral("en"));
    EXPECT_EQ(overridden.read(targetLanguageProvider), QStringLiteral("ja"));

    const Provider<int> answer(QStringLiteral("answer"), [](Ref &) { return 1; });
    // The override value replaces the build's result, so the read gives 42 instead of 1.
    ProviderContainer withValue({answer.overrideWithValue(42)});
    EXPECT_EQ(withValue.read(answer), 42);
}

TEST(ProviderContainer, FailingProvidersReachTheObserverAndShowAsErrors)
{
    RecordingObserver observer;
    const FutureProvider<int> failing(QStringLiteral("failingProvider"), [](Ref) -> QCoro::Task<int> {
        throw std::runtime_error("no network");
        co_return 0;
    });
    // An unnamed synchronous provider that throws: reading it rethrows, and the observer sees it
    // under its type name.
    const Provider<int> failingSync(QString(), [](Ref &) -> int { throw std::runtime_error("bad"); });

    ProviderContainer c({}, {&observer});
    // The first read may still be loading or may already show the error, depending on when the
    // coroutine throws.
    EXPECT_TRUE(c.read(failing).isLoading() || c.read(failing).hasError());
    ASSERT_TRUE(processUntil([&] { return !c.read(failing).isLoading(); }));
    EXPECT_TRUE(c.read(failing).hasError());
    EXPECT_FALSE(c.read(failing).hasValue());
    EXPECT_THROW(c.read(failingSync), std::runtime_error);

    // The future provider's failure comes first because it is read first.
    ASSERT_EQ(observer.failed.size(), 2u);
    EXPECT_EQ(observer.failed[0], QStringLiteral("failingProvider"));
    EXPECT_EQ(observer.failed[1], QStringLiteral("Provider")) << "a provider without a name is named by its type";
}

TEST(ProviderContainer, RefreshKeepsThePreviousDataVisible)
{
    int calls = 0;
    const FutureProvider<int> counter(QStringLiteral("counter"), [&calls](Ref) -> QCoro::Task<int> {
        co_await tolva::delay(1);
        co_return ++calls;
    });
    ProviderContainer c;
    c.read(counter);
    ASSERT_TRUE(processUntil([&] { return c.read(counter).hasValue(); }));
    EXPECT_EQ(c.read(counter).value(), 1);

    // refresh hands back the new state at once: loading and refreshing, with the last value 1
    // still readable.
    const auto &refreshing = c.refresh(counter);
    EXPECT_TRUE(refreshing.isLoading());
    EXPECT_TRUE(refreshing.isRefreshing());
    ASSERT_TRUE(refreshing.hasValue());
    EXPECT_EQ(refreshing.value(), 1);

    ASSERT_TRUE(processUntil([&] { return !c.read(counter).isLoading(); }));
    // The second build increments calls to 2.
    EXPECT_EQ(c.read(counter).value(), 2);
    EXPECT_FALSE(c.read(counter).isRefreshing());
}

TEST(ProviderContainer, AnErrorAfterDataKeepsTheData)
{
    bool fail = false;
    const FutureProvider<int> flaky(QStringLiteral("flaky"), [&fail](Ref) -> QCoro::Task<int> {
        if (fail)
            throw std::runtime_error("down");
        co_return 7;
    });
    ProviderContainer c;
    c.read(flaky);
    ASSERT_TRUE(processUntil([&] { return c.read(flaky).hasValue(); }));
    // From here on the build throws, so the refresh ends in an error that still carries the last
    // value, 7.
    fail = true;
    c.refresh(flaky);
    ASSERT_TRUE(processUntil([&] { return !c.read(flaky).isLoading(); }));
    EXPECT_TRUE(c.read(flaky).hasError());
    ASSERT_TRUE(c.read(flaky).hasValue());
    EXPECT_EQ(c.read(flaky).value(), 7);
}

TEST(ProviderContainer, FamilyEntriesAreIndependent)
{
    std::map<QString, int> builds;
    Family<Provider<int>, QString> lengthOf(QStringLiteral("lengthOf"), [&builds](const QString &name, const QString &arg) {
        return std::make_unique<Provider<int>>(name, [&builds, arg](Ref &) {
            ++builds[arg];
            return int(arg.size());
        });
    });
    ProviderContainer c;
    EXPECT_EQ(c.read(lengthOf(QStringLiteral("abc"))), 3);
    EXPECT_EQ(c.read(lengthOf(QStringLiteral("hello"))), 5);
    // The same argument gives the same provider object each time, which lets the container cache
    // one entry per argument.
    EXPECT_EQ(&lengthOf(QStringLiteral("abc")), &lengthOf(QStringLiteral("abc")));

    // Invalidating "abc" rebuilds only that entry on its next read; "hello" keeps its cached
    // value.
    c.invalidate(lengthOf(QStringLiteral("abc")));
    c.read(lengthOf(QStringLiteral("abc")));
    c.read(lengthOf(QStringLiteral("hello")));
    EXPECT_EQ(builds[QStringLiteral("abc")], 2);
    EXPECT_EQ(builds[QStringLiteral("hello")], 1);
}

TEST(ProviderContainer, OnDisposeRunsOnRebuildAutoDisposeAndContainerEnd)
{
    std::vector<QString> disposed;
    int source = 0;
    const Provider<int> base(QStringLiteral("base"), [&source](Ref &) { return source; });
    const Provider<int> kept(QStringLiteral("kept"), [&](Ref &ref) {
        const int v = ref.watch(base);
        // The hook captures this build's value, so each disposal names the build that ended.
        ref.onDispose([&disposed, v] { disposed.push_back(QStringLiteral("kept %1").arg(v)); });
        return v;
    });
    const Provider<int> transient(
        QStringLiteral("transient"),
        [&](Ref &ref) {
            ref.onDispose([&disposed] { disposed.push_back(QStringLiteral("transient")); });
            return 1;
        },
        /*autoDispose=*/true);

    {
        ProviderContainer c;
        c.read(kept);
        source = 1;
        // Invalidating base makes kept rebuild, which first runs the old build's hook and records
        // "kept 0".
        c.invalidate(base);
        EXPECT_EQ(c.read(kept), 1);
        ASSERT_EQ(disposed.size(), 1u);
        EXPECT_EQ(disposed[0], QStringLiteral("kept 0"));

        {
            // Listening keeps the auto-dispose provider alive. Once sub leaves scope and the event
            // loop runs, the entry is dropped and its hook runs.
            auto sub = c.listen(transient, [](int) {});
            processEvents();
            EXPECT_TRUE(c.exists(transient));
        }
        processEvents();
        EXPECT_FALSE(c.exists(transient)) << "dropped once nothing listens to it";
        EXPECT_EQ(disposed.back(), QStringLiteral("transient"));
    }
    // Destroying the container runs the current kept build's hook, which records "kept 1".
    EXPECT_EQ(disposed.back(), QStringLiteral("kept 1")) << "the container's end disposes everything";
}

TEST(ProviderContainer, AsyncBuildThatOutlivesItsEntryDoesNotTouchIt)
{
    auto c = std::make_unique<ProviderContainer>();
    std::optional<bool> mountedAfterAwait;
    const FutureProvider<int> slow(QStringLiteral("slow"), [&](Ref ref) -> QCoro::Task<int> {
        co_await tolva::delay(5);
        // Read after the container is gone: the build must see false and leave its freed entry
        // untouched.
        mountedAfterAwait = ref.mounted();
        co_return 1;
    });
    c->read(slow);
    // Destroys the container while the build is still waiting in its delay.
    c.reset();
    ASSERT_TRUE(processUntil([&] { return mountedAfterAwait.has_value(); })) << "the build went on after the entry";
    EXPECT_FALSE(*mountedAfterAwait);
}

namespace {

// Always throws, so every provider that watches it fails inside its build.
const Provider<int> brokenSource(QStringLiteral("brokenSource"), [](Ref &) -> int { throw std::runtime_error("source gone"); });

// A task that only yields its argument.
QCoro::Task<int> valueTask(int value)
{
    co_return value;
}

// Builds that are not coroutines themselves: they read the broken source before they have a
// task to run.
const FutureProvider<int> futureOverBroken(QStringLiteral("futureOverBroken"),
                                           [](Ref ref) { return valueTask(ref.watch(brokenSource)); });
// The stream build reads the broken source before it adds anything to the sink.
const StreamProvider<int> streamOverBroken(QStringLiteral("streamOverBroken"),
                                           [](Ref &ref, StreamProvider<int>::Sink &sink) { sink.add(ref.watch(brokenSource)); });
class NotifierOverBroken : public AsyncNotifier<int> {
public:
    // ref().watch runs before valueTask is created, so the throw comes from build itself, not from
    // the task.
    QCoro::Task<int> build() override { return valueTask(ref().watch(brokenSource)); }
};
const AsyncNotifierProvider<NotifierOverBroken> notifierOverBroken(QStringLiteral("notifierOverBroken"));

// Its state starts false; setting it to true makes fragile throw.
class Switch : public Notifier<bool> {
public:
    bool build() override { return false; }
};
const NotifierProvider<Switch> fragileSwitch(QStringLiteral("fragileSwitch"));
// Fails only while the switch is on, so a listener sees a value, then a failure, then a recovery.
const Provider<int> fragile(QStringLiteral("fragile"), [](Ref &ref) -> int {
    if (ref.watch(fragileSwitch))
        throw std::runtime_error("fragile broke");
    return 1;
});

// Errors that reach the uncaught-error hook while it lives.
struct UncaughtErrors {
    std::vector<QString> texts;
    // The hook is installed in the constructor and cleared in the destructor, so the lambda
    // capturing this never outlives the guard.
    UncaughtErrors()
    {
        setUncaughtErrorHook([this](std::exception_ptr e) { texts.push_back(describeError(e).text); });
    }
    ~UncaughtErrors() { setUncaughtErrorHook(nullptr); }
};

} // namespace

TEST(ProviderContainer, AnAsynchronousBuildThatThrowsBeforeItsTaskShowsItsError)
{
    struct Case {
        const char *name;
        // Each case reads the provider once as a value and once as an awaited future.
        std::function<AsyncValue<int>(ProviderContainer &)> read;
        std::function<QCoro::Task<int>(ProviderContainer &)> future;
    };
    const Case cases[] = {
        {"futureOverBroken", [](ProviderContainer &c) { return c.read(futureOverBroken); },
         [](ProviderContainer &c) { return c.readFuture(futureOverBroken); }},
        {"streamOverBroken", [](ProviderContainer &c) { return c.read(streamOverBroken); },
         [](ProviderContainer &c) { return c.readFuture(streamOverBroken); }},
        {"notifierOverBroken", [](ProviderContainer &c) { return c.read(notifierOverBroken); },
         [](ProviderContainer &c) { return c.readFuture(notifierOverBroken); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        RecordingObserver observer;
        ProviderContainer c({}, {&observer});
        std::optional<AsyncValue<int>> value;
        // The read must not throw, even though the build threw synchronously.
        ASSERT_NO_THROW(value = k.read(c));
        EXPECT_TRUE(value->hasError());
        EXPECT_FALSE(value->isLoading()) << "settled: nothing would ever end the loading";
        EXPECT_EQ(describeError(value->errorPtr()).text, QStringLiteral("source gone"));
        // The observer must have seen this provider's failure, whatever other failures it also
        // recorded.
        EXPECT_NE(std::find(observer.failed.begin(), observer.failed.end(), QString::fromLatin1(k.name)), observer.failed.end());
        // Whoever awaits its result gets the error instead of waiting for ever.
        EXPECT_THROW(test::await(k.future(c), 2000), std::runtime_error);
    }
}

TEST(ProviderContainer, AListenerWhoseProviderFailsLaterNeverLeavesTheEventLoop)
{
    struct Case {
        const char *name;
        bool withHandler;
    };
    for (const Case &k : {Case{"with an error handler", true}, Case{"without one", false}}) {
        SCOPED_TRACE(k.name);
        UncaughtErrors uncaught;
        ProviderContainer c;
        std::vector<int> heard;
        std::vector<QString> handled;
        // Left empty in the case without a handler.
        ProviderContainer::ErrorHandler onError;
        if (k.withHandler)
            onError = [&](std::exception_ptr e) { handled.push_back(describeError(e).text); };
        // The true argument makes listen call back at once with the current value, which is why
        // heard already holds 1 before any change.
        auto sub = c.listen(fragile, [&](const int &v) { heard.push_back(v); }, true, onError);
        ASSERT_EQ(heard, std::vector<int>{1});

        // Turning the switch on makes fragile's rebuild throw. The error goes to the handler when
        // there is one, otherwise to the uncaught-error hook, and never out of processEvents.
        c.readNotifier(fragileSwitch).setState(true);
        ASSERT_NO_THROW(processEvents());
        EXPECT_EQ(heard, std::vector<int>{1});
        const std::vector<QString> broke{QStringLiteral("fragile broke")};
        EXPECT_EQ(handled, k.withHandler ? broke : std::vector<QString>{});
        EXPECT_EQ(uncaught.texts, k.withHandler ? std::vector<QString>{} : broke) << "reported, not thrown";

        // The listener still hears the provider once it recovers.
        c.readNotifier(fragileSwitch).setState(false);
        // With the switch off, fragile builds 1 again, and the listener hears it even though it
        // equals the last value heard.
        processEvents();
        EXPECT_EQ(heard, (std::vector<int>{1, 1}));
    }
}
