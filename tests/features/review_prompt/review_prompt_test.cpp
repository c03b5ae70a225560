/*
 * Tests the in-app rating prompt at three levels. First, a pure policy function that picks the
 * first suppression reason for an input. Second, ReviewPromptState, which parses and writes the
 * JSON history kept under the "review_prompt_state" keychain key. Third, the prompt flow built by
 * reviewPromptProvider. The flow fixture puts an in-memory keychain, a published connectivity
 * source, a probe for the platform sheet and an analytics recorder into one ProviderContainer.
 * Each flow test then checks three things: the logged events, the stored JSON, and what the sheet
 * saw when it was asked. SetUp installs a FakeClock at the fixed test time and TearDown removes
 * it, so flow tests run at that time unless they call advance().
 */
#include "core/analytics/analytics.h"
#include "core/clock.h"
#include "features/crisp_support/review_signals.h"
#include "features/device_settings/global_param_store.h"
#include "features/review_prompt/review_prompt_providers.h"
#include "features/sync/connectivity.h"
#include "features/sync/sync_controller.h"
#include "support/qt_test_helpers.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

// 2026-03-10 12:00 in Paris (the tests' time zone).
const QDateTime reviewTestNow = QDateTime(QDate(2026, 3, 10), QTime(12, 0));
// One hour in milliseconds, the unit every age and request time in these tests uses.
constexpr qint64 reviewTestHour = 3600 * 1000;
// A day here is an exact 24-hour offset in milliseconds, so ages built from it do not follow local
// calendar days.
constexpr qint64 reviewTestDay = 24 * reviewTestHour;

// A negative ms gives a time after reviewTestNow, which the policy cases use for requests and
// errors dated in the future.
QDateTime reviewTestBefore(qint64 ms)
{
    return reviewTestNow.addMSecs(-ms);
}

// A history that just clears the session and day checks: 5 sessions on three distinct days and no
// requests. The policy cases drop one session or one day to land one step below each threshold.
ReviewPromptState eligibleReviewState()
{
    return ReviewPromptState{5, {"2026-03-01", "2026-03-05", "2026-03-09"}, {}};
}

ReviewPromptInput eligibleReviewInput()
{
    // Positional fields: the test time, online, 30 mature cards (the lowest count that passes),
    // the eligible history, both failure flags off, and no error or support-opened time.
    return ReviewPromptInput{reviewTestNow, true, 30, eligibleReviewState(), false, false, std::nullopt, std::nullopt};
}

// One recorded analytics call. The defaulted operator== lets a test compare whole event lists with
// a single EXPECT_EQ.
struct ReviewEvent {
    QString name;
    std::optional<QString> suppressedBy;
    int requestCount;
    int matureCards;
    std::optional<int> days;
    bool operator==(const ReviewEvent &) const = default;
};

// Appends both prompt analytics calls in call order. A requested event never carries a suppression
// reason, so its suppressedBy is always nullopt.
class ReviewEvents final : public Analytics {
public:
    void logReviewPromptEligible(const std::optional<QString> &suppressedBy, int requestCount, int matureCards,
                                 std::optional<int> days) override
    {
        events.push_back({"review_prompt_eligible", suppressedBy, requestCount, matureCards, days});
    }
    void logReviewPromptRequested(int requestCount, int matureCards, std::optional<int> days) override
    {
        events.push_back({"review_prompt_requested", std::nullopt, requestCount, matureCards, days});
    }
    std::vector<ReviewEvent> events;
};

// The platform sheet: records what the stored history held when it was asked.
class ReviewSheetProbe final : public ReviewPromptService {
public:
    // Holds the same repository as the prompt, so requestReview can read the history as stored at
    // the moment the sheet is asked.
    explicit ReviewSheetProbe(std::shared_ptr<ReviewPromptRepository> repository)
        : _repository(std::move(repository))
    {
    }
    // availabilityFails makes the check throw instead of returning false. The flow test expects
    // both outcomes to be logged as "unavailable".
    QCoro::Task<bool> isAvailable() override
    {
        if (availabilityFails)
            throw std::runtime_error("no store");
        co_return available;
    }
    QCoro::Task<void> requestReview() override
    {
        // The history is read before fail is checked, so even a failing sheet records what was
        // stored when it was asked.
        auto reading = _repository->state();
        statesWhenAsked.push_back(co_await std::move(reading));
        if (fail)
            throw std::runtime_error("sheet failed");
    }
    // Per-case switches. The suppression test resets available and availabilityFails before each
    // case.
    bool available = true;
    bool availabilityFails = false;
    bool fail = false;
    std::vector<ReviewPromptState> statesWhenAsked;

private:
    std::shared_ptr<ReviewPromptRepository> _repository;
};

class ReviewPromptFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setInstance(clock);
    }
    void TearDown() override
    {
        Clock::setInstance(nullptr);
    }
    // Writes straight into the keychain's items, past GlobalParamStore, so tests can plant
    // malformed, empty or aged values.
    void write(const QString &key, const QString &value) { keychain->items[key] = value; }
    void writeState(const ReviewPromptState &state) { write("review_prompt_state", state.toJson()); }
    // Parses whatever the keychain holds now. A missing or empty value reads as the default state,
    // as the parse cases show.
    ReviewPromptState storedState() { return ReviewPromptState::parse(keychain->items["review_prompt_state"]); }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(reviewTestNow.toMSecsSinceEpoch());
    std::shared_ptr<ReviewEvents> events = std::make_shared<ReviewEvents>();
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<GlobalParamStore> store = std::make_shared<GlobalParamStore>(keychain);
    // The network starts on wifi, so every flow test begins online.
    std::shared_ptr<ConnectivitySource> network = [] {
        auto s = std::make_shared<ConnectivitySource>();
        s->publish({ConnectivityResult::wifi});
        return s;
    }();
    // The repository and the sheet probe share this store. The probe therefore reads exactly what
    // the prompt wrote.
    std::shared_ptr<ReviewPromptRepository> repository = std::make_shared<ReviewPromptRepository>(store);
    std::shared_ptr<ReviewSheetProbe> sheet = std::make_shared<ReviewSheetProbe>(repository);
    // These overrides make reviewPromptProvider and syncControllerProvider, as built by this
    // container, use the fixture's keychain-backed store, network, sheet probe and recorder.
    ProviderContainer container{{globalParamStoreProvider.overrideWithValue(store),
                                 connectivityProvider.overrideWithValue(network),
                                 reviewPromptServiceProvider.overrideWithValue(sheet),
                                 analyticsProvider.overrideWithValue(AnalyticsPtr(events))}};
};

} // namespace

// Every case starts from the eligible input, changes one thing, and expects the code of the first
// reason that applies, or no reason.
TEST(ReviewPromptPolicy, FirstReasonAtEveryBoundary)
{
    struct Case {
        const char *name;
        std::function<void(ReviewPromptInput &)> change;
        std::optional<QString> code;
    };
    // Turns ages before reviewTestNow into request times in epoch milliseconds.
    const auto requestsAt = [](std::vector<qint64> agesMs) {
        std::vector<qint64> times;
        for (qint64 age : agesMs)
            times.push_back(reviewTestBefore(age).toMSecsSinceEpoch());
        return times;
    };
    // The boundary pairs are: 29 against 30 cards, 4 against 5 sessions, 2 against 3 days, three
    // requests with the oldest 1 ms inside a year against exactly a year old, 60 days minus an
    // hour against exactly 60 days, 23 against 24 hours since an error, and 13 against 14 days
    // since support. Times in the future count as recent.
    const std::vector<Case> cases = {
        {"eligible", [](ReviewPromptInput &) {}, std::nullopt},
        {"offline before every other reason",
         [](ReviewPromptInput &in) {
             in = ReviewPromptInput{reviewTestNow, false, 0, {}, true, true, reviewTestNow, reviewTestNow};
         },
         "offline"},
        {"29 mature cards", [](ReviewPromptInput &in) { in.matureCards = 29; }, "low_progress"},
        {"4 sessions", [](ReviewPromptInput &in) { in.state.sessions = 4; }, "few_sessions"},
        {"2 days", [](ReviewPromptInput &in) { in.state.days.removeLast(); }, "few_days"},
        {"3 requests within a year",
         [&](ReviewPromptInput &in) { in.state.requests = requestsAt({365 * reviewTestDay - 1, 200 * reviewTestDay, 100 * reviewTestDay}); },
         "yearly_cap"},
        {"the oldest of 3 is a year old",
         [&](ReviewPromptInput &in) { in.state.requests = requestsAt({365 * reviewTestDay, 200 * reviewTestDay, 100 * reviewTestDay}); },
         std::nullopt},
        {"a request 59 days 23 hours ago",
         [&](ReviewPromptInput &in) { in.state.requests = requestsAt({60 * reviewTestDay - reviewTestHour}); }, "cooldown"},
        {"a request exactly 60 days ago", [&](ReviewPromptInput &in) { in.state.requests = requestsAt({60 * reviewTestDay}); },
         std::nullopt},
        {"a request in the future", [&](ReviewPromptInput &in) { in.state.requests = requestsAt({-reviewTestHour}); }, "cooldown"},
        {"an error 23 hours ago", [](ReviewPromptInput &in) { in.lastErrorAt = reviewTestBefore(23 * reviewTestHour); }, "recent_error"},
        {"an error 24 hours ago", [](ReviewPromptInput &in) { in.lastErrorAt = reviewTestBefore(reviewTestDay); }, std::nullopt},
        {"an error in the future", [](ReviewPromptInput &in) { in.lastErrorAt = reviewTestBefore(-1); }, "recent_error"},
        {"sync failed", [](ReviewPromptInput &in) { in.syncFailed = true; }, "sync_failed"},
        {"support 13 days ago", [](ReviewPromptInput &in) { in.lastSupportOpenedAt = reviewTestBefore(13 * reviewTestDay); },
         "recent_support"},
        {"support 14 days ago", [](ReviewPromptInput &in) { in.lastSupportOpenedAt = reviewTestBefore(14 * reviewTestDay); },
         std::nullopt},
        {"failed session", [](ReviewPromptInput &in) { in.failedSession = true; }, "failed_session"},
        {"sync failure before support and failed session",
         [](ReviewPromptInput &in) {
             // Three reasons are set at once and the expected code is sync_failed. A sync failure
             // must therefore be checked before recent support and before the failed session.
             in.syncFailed = in.failedSession = true;
             in.lastSupportOpenedAt = reviewTestNow;
         },
         "sync_failed"},
    };
    for (const auto &c : cases) {
        ReviewPromptInput input = eligibleReviewInput();
        c.change(input);
        const auto reason = reviewSuppression(input);
        // Both sides are optional strings, so a case expecting no reason matches only when
        // reviewSuppression returns none.
        EXPECT_EQ(reason ? std::optional<QString>(reviewSuppressionCode(*reason)) : std::nullopt, c.code) << c.name;
    }
}

// Any text that is not a JSON object reads as the default state. Inside an object each field
// stands alone. sessions must be a non-negative integer that fits, or it becomes 0. days keeps
// only string entries. requests keeps only integral entries that fit, such as 7 but not 1.5 or
// "x". Key order does not matter.
TEST(ReviewPromptState, ReadsLenientlyAndWritesItsKeysInOrder)
{
    struct Case {
        std::optional<QString> text;
        ReviewPromptState state;
    };
    const std::vector<Case> cases = {
        {std::nullopt, {}},
        {"", {}},
        {"{not json", {}},
        {"[1,2]", {}},
        {"\"text\"", {}},
        {R"({"sessions":-3,"days":"2026-03-01","requests":[1700000000000,"x"]})", {0, {}, {1700000000000}}},
        {R"({"sessions":2.5,"days":["2026-03-01",4,"2026-03-02"],"requests":{}})", {0, {"2026-03-01", "2026-03-02"}, {}}},
        {R"({"requests":[1.5,7],"sessions":12})", {12, {}, {7}}},
        // 2^63 and above do not fit a time: refused, never read as negative.
        {R"({"sessions":9223372036854775808,"requests":[9223372036854775808,18446744073709551615,9223372036854775807]})",
         {0, {}, {9223372036854775807}}},
    };
    // value_or labels the nullopt case in the failure output.
    for (const auto &c : cases)
        EXPECT_EQ(ReviewPromptState::parse(c.text), c.state) << c.text.value_or("<none>").toStdString();

    // toJson writes sessions, days and requests in that fixed order, and parsing its output gives
    // back an equal state.
    const ReviewPromptState seven{7, {"2026-03-01", "2026-03-02", "2026-03-03"}, {1700000000000}};
    EXPECT_EQ(seven.toJson(), QStringLiteral(R"({"sessions":7,"days":["2026-03-01","2026-03-02","2026-03-03"],"requests":[1700000000000]})"));
    EXPECT_EQ(ReviewPromptState::parse(seven.toJson()), seven);
    // The empty state still writes all three keys, with zero and empty arrays.
    EXPECT_EQ(ReviewPromptState{}.toJson(), QStringLiteral(R"({"sessions":0,"days":[],"requests":[]})"));
}

TEST(ReviewPromptState, SessionsAndRequestsKeepBoundedHistories)
{
    // Same local day twice: one date, two sessions; the day key follows local time.
    ReviewPromptState state;
    // 00:30 and 23:30 fall on the same local day, so the second session adds to sessions but not
    // to days.
    state = state.withSession(QDateTime(QDate(2026, 3, 10), QTime(0, 30)));
    state = state.withSession(QDateTime(QDate(2026, 3, 10), QTime(23, 30)));
    EXPECT_EQ(state.sessions, 2);
    EXPECT_EQ(state.days, QStringList{"2026-03-10"});
    // The day key pads the year to four digits.
    EXPECT_EQ(reviewPromptDayKey(QDateTime(QDate(987, 1, 2), QTime(12, 0))), QStringLiteral("0987-01-02"));

    // Ten more days make eleven distinct days. Only the newest 10 are kept, dropping the oldest,
    // while sessions keeps counting up to 12.
    for (int d = 1; d <= 10; ++d)
        state = state.withSession(QDateTime(QDate(2026, 3, 10).addDays(d), QTime(12, 0)));
    EXPECT_EQ(state.sessions, 12);
    ASSERT_EQ(state.days.size(), 10);
    EXPECT_EQ(state.days.first(), QStringLiteral("2026-03-11"));
    EXPECT_EQ(state.days.last(), QStringLiteral("2026-03-20"));

    // Requests older than a year go when the next one is recorded; never more than 10.
    ReviewPromptState asked{5, {}, {reviewTestBefore(365 * reviewTestDay).toMSecsSinceEpoch(),
                                    reviewTestBefore(365 * reviewTestDay - 1).toMSecsSinceEpoch()}};
    // Only requests younger than a year count. The one exactly 365 days old is out and the one 1
    // ms younger is in, giving 1.
    EXPECT_EQ(asked.requestsWithin(reviewTestNow), 1);
    // Recording a request drops the year-old entry, appends now and leaves sessions unchanged.
    asked = asked.withRequest(reviewTestNow);
    EXPECT_EQ(asked.requests, (std::vector<qint64>{reviewTestBefore(365 * reviewTestDay - 1).toMSecsSinceEpoch(),
                                                   reviewTestNow.toMSecsSinceEpoch()}));
    EXPECT_EQ(asked.sessions, 5);
    // Twelve more requests one second apart would make 14. The history keeps the newest 10, so the
    // last one recorded is lastRequest.
    for (int i = 1; i <= 12; ++i)
        asked = asked.withRequest(reviewTestNow.addSecs(i));
    EXPECT_EQ(asked.requests.size(), 10u);
    EXPECT_EQ(asked.lastRequest(), reviewTestNow.addSecs(12).toMSecsSinceEpoch());
}

TEST_F(ReviewPromptFlowTest, StoredHistoryAndSignalsRoundTrip)
{
    // An unreadable stored history reads as empty, so the first recordSession starts counting from
    // zero instead of failing.
    write("review_prompt_state", "garbage");
    await(repository->recordSession(reviewTestNow));
    await(repository->recordSession(reviewTestNow.addDays(1)));
    await(repository->recordRequest(reviewTestNow.addDays(1)));
    // Two sessions a day apart give two days. The request is stored as the decimal epoch
    // milliseconds it was recorded at.
    EXPECT_EQ(keychain->items["review_prompt_state"],
              QStringLiteral(R"({"sessions":2,"days":["2026-03-10","2026-03-11"],"requests":[%1]})")
                  .arg(reviewTestNow.addDays(1).toMSecsSinceEpoch()));
    EXPECT_EQ(await(repository->state()), storedState());

    // With no install_first_run_at entry there is no days-since-install figure.
    EXPECT_EQ(await(repository->daysSinceInstall(reviewTestNow)), std::nullopt);
    // An install 3 days minus 1 ms ago counts as 2 whole days, so partial days are dropped.
    write("install_first_run_at", QString::number(reviewTestBefore(3 * reviewTestDay - 1).toMSecsSinceEpoch()));
    EXPECT_EQ(await(repository->daysSinceInstall(reviewTestNow)), 2);

    // Unreadable text and an empty value both read as no time at all.
    write("review_signal_error_at", "12x");
    write("review_signal_support_at", "");
    EXPECT_EQ(await(repository->lastErrorAt()), std::nullopt);
    EXPECT_EQ(await(repository->lastSupportOpenedAt()), std::nullopt);
    // Support-opened is stamped with the clock's current time, here the fixed test time, in
    // milliseconds.
    await(ReviewSignals::recordSupportOpened(store));
    EXPECT_EQ(keychain->items["review_signal_support_at"], QString::number(reviewTestNow.toMSecsSinceEpoch()));
    EXPECT_EQ(await(repository->lastSupportOpenedAt()), reviewTestNow);

    // With the keychain failing, the await must return normally. The test would stop on a thrown
    // error.
    keychain->failure = std::pair<QString, QString>{"locked", "no keyring"};
    await(ReviewSignals::recordSupportOpened(store)); // swallowed
}

TEST_F(ReviewPromptFlowTest, EligibleSessionRecordsTheRequestBeforeAskingThePlatform)
{
    // A single earlier request 100 days ago is past the 60-day cooldown and under the yearly cap,
    // so this session is eligible.
    ReviewPromptState state = eligibleReviewState();
    state.requests = {reviewTestBefore(100 * reviewTestDay).toMSecsSinceEpoch()};
    writeState(state);
    // Install 40 days ago becomes the days figure carried by both events.
    write("install_first_run_at", QString::number(reviewTestBefore(40 * reviewTestDay).toMSecsSinceEpoch()));

    auto prompt = container.read(reviewPromptProvider);
    // No failed session, and 31 mature cards.
    await(prompt->maybeRequest(false, 31));

    // The eligible event counts the one request stored beforehand. The requested event counts two,
    // so it is logged after the new request is recorded.
    EXPECT_EQ(events->events, (std::vector<ReviewEvent>{{"review_prompt_eligible", std::nullopt, 1, 31, 40},
                                                        {"review_prompt_requested", std::nullopt, 2, 31, 40}}));
    // The sheet saw the new request already stored, which proves recording comes before asking.
    ASSERT_EQ(sheet->statesWhenAsked.size(), 1u);
    EXPECT_EQ(sheet->statesWhenAsked[0].requests.back(), reviewTestNow.toMSecsSinceEpoch());
    EXPECT_EQ(storedState().requests.size(), 2u);

    // A failing sheet is swallowed; the request stays counted.
    clock->advance(61 * reviewTestDay);
    sheet->fail = true;
    await(prompt->maybeRequest(false, 31));
    // The throwing sheet is swallowed inside maybeRequest, and the third request stays stored.
    EXPECT_EQ(storedState().requests.size(), 3u);
}

// Every case reaches the eligible event with a suppression code, yet stores no request and never
// asks the sheet. Platform availability is reported through the same suppression field.
TEST_F(ReviewPromptFlowTest, SuppressedOrUnavailableRecordsNothing)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        bool failedSession;
        QString code;
    };
    const std::vector<Case> cases = {
        {"platform cannot show", [this] { sheet->available = false; }, false, "unavailable"},
        {"platform check fails", [this] { sheet->availabilityFails = true; }, false, "unavailable"},
        {"struggled session", [] {}, true, "failed_session"},
        {"offline", [this] { network->publish({ConnectivityResult::none}); }, false, "offline"},
        {"support opened 13 days ago",
         [this] { write("review_signal_support_at", QString::number(reviewTestBefore(13 * reviewTestDay).toMSecsSinceEpoch())); },
         false, "recent_support"},
        {"error 23 hours ago",
         [this] { write("review_signal_error_at", QString::number(reviewTestBefore(23 * reviewTestHour).toMSecsSinceEpoch())); },
         false, "recent_error"},
        {"last synchronisation failed",
         [this] {
             container.readNotifier(syncControllerProvider)
                 .setState(SyncControllerState::failed(std::make_exception_ptr(SyncFailure("network", "down")), {}));
         },
         false, "sync_failed"},
    };
    for (const auto &c : cases) {
        // Clearing the items also removes any install time, which is why the events carry no days
        // figure.
        keychain->items.clear();
        writeState(eligibleReviewState());
        sheet->available = true;
        sheet->availabilityFails = false;
        // A list holding mobile and none counts as online. Only the offline case publishes none
        // alone.
        network->publish({ConnectivityResult::mobile, ConnectivityResult::none});
        events->events.clear();
        // A data state resets the sync controller to a non-failed state, so only the sync case
        // sees a failure.
        container.readNotifier(syncControllerProvider).setState(SyncControllerState::data());
        c.arrange();
        // 45 mature cards clears the card threshold, so the only reason in each case is the one it
        // arranges.
        await(container.read(reviewPromptProvider)->maybeRequest(c.failedSession, 45));
        // No first-run time: the events carry no days since install.
        EXPECT_EQ(events->events, (std::vector<ReviewEvent>{{"review_prompt_eligible", c.code, 0, 45, std::nullopt}})) << c.name;
        // An empty requests list means nothing was stored for a suppressed or unavailable prompt.
        EXPECT_TRUE(storedState().requests.empty()) << c.name;
        EXPECT_TRUE(sheet->statesWhenAsked.empty()) << c.name;
    }
}

TEST_F(ReviewPromptFlowTest, SessionEndsCountTowardTheHistory)
{
    // Each session end records a session at the clock's current time. Advancing a day therefore
    // adds a second day key, and no analytics event is logged.
    auto prompt = container.read(reviewPromptProvider);
    await(prompt->recordSessionEnd());
    clock->advance(reviewTestDay);
    await(prompt->recordSessionEnd());
    EXPECT_EQ(storedState(), (ReviewPromptState{2, {"2026-03-10", "2026-03-11"}, {}}));
    EXPECT_TRUE(events->events.empty());
}

// This test has no fixture, so it installs and removes its own clock.
TEST(ReviewPromptService, TheLocalServiceRecordsRequestsAndShowsNothing)
{
    auto clock = std::make_shared<FakeClock>(1234);
    Clock::setInstance(clock);
    // The local service starts unavailable and shows no sheet. requestReview only appends the
    // clock's time in milliseconds, here 1234.
    LocalReviewPromptService service;
    EXPECT_FALSE(await(service.isAvailable())) << "nothing here can show the sheet: no prompt may be counted";
    service.setAvailable(true);
    EXPECT_TRUE(await(service.isAvailable()));
    await(service.requestReview());
    EXPECT_EQ(service.requests(), std::vector<qint64>{1234});
    Clock::setInstance(nullptr);
}
