/*
 * Checks that a ProviderModel whose provider read fails never lets the exception escape, whichever
 * route the read takes. In every case the model turns to its error state, writes exactly one error
 * line tagged "screen", files one non-fatal crash report, and announces itself once through
 * ModelLoadFailures after the event loop runs. Each case builds its model against a container
 * passed by reference, so it may replace or destroy that container first. Records installs a local
 * crash recorder for one loop pass and removes it afterwards, so reports from one case never reach
 * the next.
 */
#include "features/product/current_course.h"
#include "core/crash_reporter.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/state/provider_scope.h"
#include "features/localization/current_languages_model.h"
#include "support/qt_test_helpers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tolva;
using tolva::test::processEvents;

namespace {

// Every build throws, so any read of this provider fails with "number gone".
const Provider<int> brokenNumber(QStringLiteral("brokenNumber"), [](Ref &) -> int { throw std::runtime_error("number gone"); });

// Building the notifier itself throws, so reading the notifier fails, not only reading its value.
class BrokenNotifier : public Notifier<int> {
public:
    int build() override { throw std::runtime_error("notifier gone"); }
};
const NotifierProvider<BrokenNotifier> brokenNotifier(QStringLiteral("brokenNotifier"));

// Holds false until a case sets it true. Breakable watches it, so breakable first builds 7 and
// then throws when it rebuilds after the flip.
class Breaker : public Notifier<bool> {
public:
    bool build() override { return false; }
};
const NotifierProvider<Breaker> breaker(QStringLiteral("breaker"));
// Lets a case see a failure that comes after a watch has already delivered a value.
const Provider<int> breakable(QStringLiteral("breakable"), [](Ref &ref) -> int {
    if (ref.watch(breaker))
        throw std::runtime_error("broke later");
    return 7;
});

// A model that reads as the screens' models do.
class ProbeModel : public ProviderModel {
public:
    using ProviderModel::ProviderModel;
    using ProviderModel::watch;
};

// What a failing read leaves: the crash reports and error lines made meanwhile.
struct Records {
    std::shared_ptr<LocalCrashRecorder> crashes = std::make_shared<LocalCrashRecorder>(QString());
    LogCapture log;
    // The recorder is installed in the constructor and cleared in the destructor, so it lives for
    // exactly one case.
    Records() { CrashReporter::setInstance(crashes); }
    ~Records() { CrashReporter::setInstance(nullptr); }
};

} // namespace

TEST(ProviderModel, AFailingReadShowsTheErrorStateIsLoggedAndReportedAndNeverThrows)
{
    struct Case {
        const char *name;
        QString error; // the error's text as reported
        // Makes the model (in `c`, which the case may destroy) and reads through it as a
        // getter, an invokable or a watch would.
        std::function<std::unique_ptr<ProviderModel>(std::unique_ptr<ProviderContainer> &c)> act;
    };
    const Case cases[] = {
        {"a value read by a getter", QStringLiteral("number gone"),
         [](std::unique_ptr<ProviderContainer> &c) {
             auto model = std::make_unique<ProbeModel>(nullptr, c.get());
             // A failed read returns a default-constructed int, here 0, instead of throwing.
             EXPECT_EQ(model->read(brokenNumber), 0) << "an empty value stands in";
             return model;
         }},
        {"a notifier read by an invokable", QStringLiteral("notifier gone"),
         [](std::unique_ptr<ProviderContainer> &c) {
             auto model = std::make_unique<ProbeModel>(nullptr, c.get());
             EXPECT_EQ(model->readNotifier(brokenNotifier), nullptr);
             return model;
         }},
        {"a provider watched when the screen opens", QStringLiteral("number gone"),
         [](std::unique_ptr<ProviderContainer> &c) {
             auto model = std::make_unique<ProbeModel>(nullptr, c.get());
             // No value was ever built, so this callback must not run.
             model->watch(brokenNumber, [](const int &) { ADD_FAILURE() << "no value to show"; });
             return model;
         }},
        {"a watched provider that fails later", QStringLiteral("broke later"),
         [](std::unique_ptr<ProviderContainer> &c) {
             auto model = std::make_unique<ProbeModel>(nullptr, c.get());
             std::vector<int> shown;
             model->watch(breakable, [&shown](const int &v) { shown.push_back(v); });
             EXPECT_FALSE(model->loadFailed());
             // Setting the watched notifier through the container makes breakable rebuild and
             // throw. The rebuild happens once events are processed, and shown stays {7} because
             // the failing rebuild delivers nothing.
             c->readNotifier(breaker).setState(true);
             processEvents();
             EXPECT_EQ(shown, std::vector<int>{7});
             return model;
         }},
        {"a read after the container is gone", QStringLiteral("model used without a provider container"),
         [](std::unique_ptr<ProviderContainer> &c) {
             auto model = std::make_unique<ProbeModel>(nullptr, c.get());
             // The container is destroyed before the read, so the model reports the missing
             // container, not the provider's own error.
             c.reset();
             EXPECT_EQ(model->read(breakable), 0);
             return model;
         }},
        {"a helper given the container", QStringLiteral("number gone"),
         [](std::unique_ptr<ProviderContainer> &c) {
             auto model = std::make_unique<ProbeModel>(nullptr, c.get());
             // The exception is thrown inside the helper's callback and must still be caught by
             // the model.
             model->useContainer([](ProviderContainer &container) { container.read(brokenNumber); });
             return model;
         }},
        {"a screen's model whose course cannot be read", QStringLiteral("course gone"),
         [](std::unique_ptr<ProviderContainer> &c) {
             // Replaces the case's container with one whose course notifier throws on build. The
             // model is a real screen model, and chooseCourse is what triggers the failing read.
             c = std::make_unique<ProviderContainer>(std::vector<Override>{courseProvider.overrideWith([] {
                 struct NoCourse : CurrentCourse {
                     Course build() override { throw std::runtime_error("course gone"); }
                 };
                 return std::make_unique<NoCourse>();
             })});
             auto model = std::make_unique<CurrentLanguagesModel>(nullptr, c.get());
             model->chooseCourse(QStringLiteral("de"));
             return std::unique_ptr<ProviderModel>(std::move(model));
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Records records;
        // The spy is made before the case acts so that it catches the announcement.
        QSignalSpy announced(&ModelLoadFailures::instance(), &ModelLoadFailures::failed);
        auto container = std::make_unique<ProviderContainer>();
        std::unique_ptr<ProviderModel> model;
        // This is the heart of the test: the failure stays inside the model.
        ASSERT_NO_THROW(model = k.act(container));

        EXPECT_TRUE(model->loadFailed()) << "the screen shows its error state";
        EXPECT_EQ(describeError(model->loadError()).text, k.error);
        const auto lines = records.log.withTag(QStringLiteral("screen"));
        ASSERT_EQ(lines.size(), 1u) << "one line, however often the screen reads again";
        EXPECT_EQ(lines.front().level, LogLevel::Error);
        EXPECT_EQ(lines.front().errorText, k.error);
        ASSERT_EQ(records.crashes->reports().size(), 1u);
        EXPECT_EQ(records.crashes->reports().front().kind, CrashReport::Kind::NonFatal);
        EXPECT_EQ(records.crashes->reports().front().errorText, k.error);

        // The page holding the model hears of it from the event loop, once.
        processEvents();
        // The announcement is queued, so it is counted only after processEvents.
        ASSERT_EQ(announced.count(), 1);
        // The signal's first argument is the model that failed.
        EXPECT_EQ(announced.front().front().value<QObject *>(), model.get());
    }
}
