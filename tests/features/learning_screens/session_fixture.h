/*
 * Provides the SessionTest fixture that learning tests share. SetUp pins the process time zone to
 * Europe/Paris before computing any local time. It then installs a fake clock at a fixed local
 * morning and aligns the seeded variable rows with that clock. makeContainer builds a fresh
 * provider container whose overrides put in the test database, a fixed prototype flag and
 * recording notification and Game Center neighbours. A test may append its own overrides after
 * these. Helpers write and read the local_param and variable tables directly. TearDown releases
 * the container before it removes the fake clock.
 */
#pragma once

// A state container over a real course database, with a fake clock and recording neighbours
// (reminders, Game Center), for the learning providers and the session engine.

#include "features/cards/review_clock.h"
#include "core/clock.h"
#include "features/course_database/db_holder.h"
#include "features/telemetry/prototype_flags.h"
#include "core/state/provider_container.h"
#include "features/game_center/game_center_reporter.h"
#include "features/learning_screens/learning_db_fixture.h"
#include "features/notifications/notifications.h"
#include "navigation/app_router.h"
#include "support/game_center_fakes.h"

#include <QDateTime>
#include <QTimeZone>

#include <memory>
#include <vector>

namespace tolva::test {

class FixedPrototype : public HomeNextStepPrototype {
public:
    explicit FixedPrototype(bool on)
        : _on(on)
    {
    }
    // The flag is fixed when the container is made and does not depend on the database.
    QCoro::Task<bool> build() override { co_return _on; }

private:
    bool _on;
};

// Shared log of what the neighbours were asked, in order.
using EventLog = std::shared_ptr<std::vector<QString>>;

class RecordingNotifications : public Notifications {
public:
    explicit RecordingNotifications(EventLog log)
        : _log(std::move(log))
    {
    }
    // The bool argument is ignored; each refresh is logged in order and then runs the optional
    // hook a test has set.
    QCoro::Task<void> refresh(bool) override
    {
        _log->push_back(QStringLiteral("notifications"));
        if (onRefresh)
            onRefresh();
        co_return;
    }
    std::function<void()> onRefresh;

private:
    EventLog _log;
};

// Local time in the time zone that CTest sets (Europe/Paris).
inline qint64 localMs(int y, int m, int d, int h, int min, int s = 0)
{
    // The QDateTime is in local time, so the result depends on the TZ value that
    // SessionTest::SetUp sets before any call.
    return QDateTime(QDate(y, m, d), QTime(h, min, s)).toMSecsSinceEpoch();
}

class SessionTest : public LearningDbTest {
protected:
    void SetUp() override
    {
        LearningDbTest::SetUp();
        // TZ is set and tzset() is called before the first localMs call below, so the fake clock
        // starts at Paris local time.
        qputenv("TZ", "Europe/Paris");
        tzset();
        clock = std::make_shared<FakeClock>(localMs(2026, 5, 12, 10, 0));
        Clock::setInstance(clock);
        ReviewClock::reset();
        // The seed dates its rows with the real time; start from the fake clock's history.
        exec(QStringLiteral("DELETE FROM stat"));
        // Both rows are set to the fake clock's start: any later localMs value then lies in the
        // same fixed history.
        exec(QStringLiteral("UPDATE variable SET value = ? WHERE name IN ('FirstRunTime', 'lastReviewDate')"),
             {QString::number(clock->nowMs())});
    }

    void TearDown() override
    {
        // The container is destroyed while the fake clock is still the instance, so providers
        // shutting down still see it.
        container.reset();
        Clock::setInstance(nullptr);
        ReviewClock::reset();
        LearningDbTest::TearDown();
    }

    // `extra` overrides come after the fixture's own.
    ProviderContainer &makeContainer(bool prototype = false, std::vector<Override> extra = {})
    {
        // Local copies of the shared pointers, so the factory lambdas below capture them by value.
        auto log = events;
        auto service = gameCenter;
        std::vector<Override> overrides{
            appRouterOverride(),
            databaseHolderProvider.overrideWith([this] { return std::make_unique<DbHolder>(db); }),
            homeNextStepPrototypeProvider.overrideWith([prototype] { return std::make_unique<FixedPrototype>(prototype); }),
            notificationsProvider.overrideWith([log] { return std::make_unique<RecordingNotifications>(log); }),
            gameCenterServiceProvider.overrideWith([service](Ref &) { return std::shared_ptr<GameCenterService>(service); }),
        };
        for (auto &o : extra)
            overrides.push_back(std::move(o));
        // Written before the container is built, so providers that read this variable find it
        // enabled.
        setVariable(QStringLiteral("isGameServicesEnabled"), QStringLiteral("true"));
        // Replaces any earlier container, destroying it.
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        return *container;
    }

    void setLocalParam(const QString &name, const QString &value)
    {
        exec(QStringLiteral("INSERT OR REPLACE INTO local_param (name, value) VALUES (?, ?)"), {name, value});
    }
    void setVariable(const QString &name, const QString &value)
    {
        exec(QStringLiteral("INSERT OR REPLACE INTO variable (name, value) VALUES (?, ?)"), {name, value});
    }
    std::optional<QString> localParam(const QString &name)
    {
        const auto rows = select(QStringLiteral("SELECT value FROM local_param WHERE name = ?"), {name});
        // No row gives nullopt; a row yields whatever optText returns for its value.
        return rows.empty() ? std::nullopt : rows.front().optText(QStringLiteral("value"));
    }

    // Shared with Clock::setInstance; tests advance it to move the app's time.
    std::shared_ptr<FakeClock> clock;
    // The log that every RecordingNotifications built by makeContainer appends to.
    EventLog events = std::make_shared<std::vector<QString>>();
    std::shared_ptr<RecordingGameCenter> gameCenter = std::make_shared<RecordingGameCenter>();
    std::unique_ptr<ProviderContainer> container;
};

} // namespace tolva::test
