/*
 * Fixture for the reminder scheduler tests. SetUp installs a fake clock set to 10:00 Paris time
 * and fake timers as the process-wide instances, and empties the stat table. makeContainer then
 * builds a provider container over the learning database, with a fixed reminder environment and,
 * unless the test supplies its own sink, the recording notifier. TearDown drops the container
 * before clearing the global instances. The local_param helpers set the install date and evergreen
 * seen flags that the scheduler reads.
 */
#pragma once

// A state container over a real course database with a fixed clock, zone and random source,
// for the reminder scheduler and the reminders notifier.

#include "features/product/current_course.h"
#include "core/clock.h"
#include "features/course_database/db_holder.h"
#include "core/one_shot.h"
#include "core/state/provider_container.h"
#include "features/learning_screens/learning_db_fixture.h"
#include "features/localization/app_locale.h"
#include "features/notifications/local_notifier.h"
#include "features/notifications/notification_scheduler.h"

#include <QTimeZone>

#include <memory>
#include <vector>

namespace tolva::test {

// Remembers what the scheduler asks; cancelAll may be held until the test lets it finish.
class RecordingNotifier final : public LocalNotifier {
public:
    QCoro::Task<void> init() override
    {
        // Counts calls, so a test can check how often the scheduler initialised the notifier.
        ++inits;
        co_return;
    }
    QCoro::Task<void> schedule(ScheduledNotification n) override
    {
        scheduled.push_back(n);
        co_return;
    }
    // The list is cleared before any wait, so while a cancel is held a test already sees the
    // cleared state and the call still pending.
    QCoro::Task<void> cancelAll() override
    {
        ++cancels;
        scheduled.clear();
        if (hold) {
            const OneShot<> gate = *hold;
            co_await gate.ready();
        }
    }
    // Permission is always present and always granted, so no test depends on a permission prompt.
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<bool> hasPermission() override { co_return true; }
    QCoro::Task<void> setBadgeCount(int n) override
    {
        // Every badge value is kept in call order, not just the last one.
        badges.push_back(n);
        co_return;
    }

    int inits = 0;
    int cancels = 0;
    std::vector<ScheduledNotification> scheduled;
    std::vector<int> badges;
    // When set, cancelAll does not complete until this gate is ready; when empty, it completes at
    // once.
    std::optional<OneShot<>> hold;
};

inline const QTimeZone &remindersParis()
{
    // Built once, on first use, and shared by every caller.
    static const QTimeZone zone("Europe/Paris");
    return zone;
}

class RemindersTest : public LearningDbTest {
protected:
    void SetUp() override
    {
        LearningDbTest::SetUp();
        // The fake clock starts at 10:00 Paris time, outside the quiet hours.
        clock = std::make_shared<FakeClock>(QDateTime(QDate(2026, 5, 12), QTime(10, 0), remindersParis()).toMSecsSinceEpoch());
        timers = std::make_shared<FakeTimers>(clock);
        Clock::setInstance(clock);
        Timers::setInstance(timers);
        // Each test starts with an empty stat table, whatever the database fixture contained.
        exec(QStringLiteral("DELETE FROM stat"));
    }

    void TearDown() override
    {
        // The container is released before the clock and timer instances are cleared, so nothing
        // it owns outlives them.
        container.reset();
        Timers::setInstance(nullptr);
        Clock::setInstance(nullptr);
        LearningDbTest::TearDown();
    }

    // An override of notificationSinkProvider in `extra` replaces the recording notifier.
    ProviderContainer &makeContainer(std::vector<Override> extra = {})
    {
        // Shared pointers are copied so the override lambdas keep the clock and notifier alive
        // without capturing the fixture.
        auto fixedClock = clock;
        auto rec = notifier;
        std::vector<Override> overrides{
            databaseHolderProvider.overrideWith([this] { return std::make_unique<DbHolder>(db); }),
            reminderEnvironmentProvider.overrideWith([fixedClock](Ref &) {
                // Time comes from the fake clock, the zone is Paris, and the random source always
                // draws 0.
                return ReminderEnvironment{[fixedClock] { return fixedClock->nowMs(); }, remindersParis(), [](int) { return 0; }};
            }),
        };
        // This is checked before the overrides are moved out of extra.
        const bool ownSink = std::any_of(extra.begin(), extra.end(), [](const Override &o) { return o.provider == &notificationSinkProvider; });
        for (auto &o : extra)
            overrides.push_back(std::move(o));
        // The recording notifier is added only when the test gave no sink, so the same provider is
        // never overridden twice.
        if (!ownSink)
            overrides.push_back(notificationSinkProvider.overrideWith([rec](Ref &) -> LocalNotifierPtr { return rec; }));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        // Every new container starts with a British English interface and German as the target
        // language.
        container->readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("en_GB")));
        container->readNotifier(targetLanguageProvider).set(QStringLiteral("de"));
        return *container;
    }

    void setLocalParam(const QString &name, const QString &value)
    {
        // INSERT OR REPLACE keeps one row per name, and a later write replaces the earlier one.
        exec(QStringLiteral("INSERT OR REPLACE INTO local_param (name, value) VALUES (?, ?)"), {name, value});
    }
    std::optional<QString> localParam(const QString &name)
    {
        const auto rows = select(QStringLiteral("SELECT value FROM local_param WHERE name = ?"), {name});
        // Empty when no row exists for the name.
        return rows.empty() ? std::nullopt : rows.front().optText(QStringLiteral("value"));
    }
    // Installed `days` calendar days ago, at the same hour.
    void installedDaysAgo(int days)
    {
        // Days are counted as 86,400,000 ms each, so three days back is now minus 259,200,000 ms.
        setLocalParam(QStringLiteral("app_install_date"), QString::number(clock->nowMs() - qint64(days) * 86400000));
    }
    // One row per title, named evergreen_seen_ followed by the title key, with the text "true".
    void markSeen(const QString &titleKey) { setLocalParam(QStringLiteral("evergreen_seen_") + titleKey, QStringLiteral("true")); }

    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<FakeTimers> timers;
    // Created with the fixture and shared with the container through the sink override, so a test
    // reads what the scheduler sent.
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    std::unique_ptr<ProviderContainer> container;
};

} // namespace tolva::test
