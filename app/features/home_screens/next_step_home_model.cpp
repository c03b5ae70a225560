/*
 * The QML-facing model of the next-step home, with HomeWeekModel as its seven-row week list. The
 * constructor watches the home providers, and each notice stores its value and calls recompute.
 * recompute reads the state and progress, rebuilds the texts, the week rows, the theme rows and
 * the shortcut rows, emits changed, and hands the state to onStateShown once the data view shows.
 * onStateShown logs each new state key and schedules the tutorial once. QML actions log to
 * analytics and the funnel and then route. Resume and tutorial run as detached coroutines whose
 * end sets a OneShot member, which resuming and tutorial let callers await.
 */
#include "features/home_screens/next_step_home_model.h"

#include "core/analytics/analytics.h"
#include "features/telemetry/home_funnel.h"
#include "features/product/current_course.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/utils/count_format.h"
#include "core/widgets/tolva_async_view.h"
#include "features/dialogs_screens/dialog_providers.h"
#include "features/learning_screens/learning_resume.h"
#include "features/learning/learning_stack.h"
#include "features/progress/progress_providers.h"
#include "features/onboarding/course_catalog.h"
#include "features/tutorial/tutorial_runner.h"
#include "l10n/app_localizations_provider.h"
#include "core/routing/router.h"

#include <QTimer>

namespace tolva {

QVariant HomeWeekModel::data(const QModelIndex &index, int role) const
{
    // Invalid and child indexes are rejected, so the row is within _days.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Day &day = _days[std::size_t(index.row())];
    switch (role) {
    case DayNameRole:
        return day.name;
    case ActiveRole:
        return day.active;
    case IsTodayRole:
        return day.isToday;
    case ValueRole:
        // A day without a value is given to QML as -1.
        return day.bar.value.value_or(-1);
    case BarHeightRole:
        return day.bar.height;
    case BarKindRole:
        // The enum is passed as an int so QML can compare it.
        return int(day.bar.kind);
    case ShowValueRole:
        return day.bar.showValue;
    default:
        return {};
    }
}

QHash<int, QByteArray> HomeWeekModel::roleNames() const
{
    return {{DayNameRole, "dayName"},     {ActiveRole, "active"},   {IsTodayRole, "isToday"},   {ValueRole, "value"},
            {BarHeightRole, "barHeight"}, {BarKindRole, "barKind"}, {ShowValueRole, "showValue"}};
}

// ---------------------------------------------------------------------------------------------

NextStepHomeModel::NextStepHomeModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // Both shots start set. act and onStateShown replace them with a fresh OneShot that
    // settingWhenDone sets when the run ends.
    _resuming.set();
    _tutorial.set();
    // Without a container nothing is watched, and the model keeps its defaults.
    if (!hasContainer())
        return;
    watch(homeStateProvider, [this](const auto &) { recompute(); });
    watch(homeProgressProvider, [this](const auto &) { recompute(); });
    watch(homeFirstNameProvider, [this](const AsyncValue<std::optional<QString>> &v) {
        _firstName = v.hasValue() ? v.value() : std::nullopt;
        recompute();
    });
    watch(homeProfileProvider, [this](const AsyncValue<HomeProfile> &v) {
        _profile = v.hasValue() ? std::optional<HomeProfile>(v.value()) : std::nullopt;
        recompute();
    });
    watch(homeLessonsCategoryProvider, [this](const AsyncValue<std::optional<CategoryRow>> &v) {
        _lessons = v.hasValue() ? v.value() : std::nullopt;
        recompute();
    });
    watch(hasDialogsProvider, [this](const AsyncValue<bool> &v) {
        _hasDialogs = v.hasValue() && v.value();
        recompute();
    });
    watch(appLocalizationsProvider, [this](const auto &) { recompute(); });
    // A course change only notifies, because coachAvatar reads courseProvider on each call.
    watch(courseProvider, [this](const auto &) { emit changed(); });
}

void NextStepHomeModel::setWide(bool wide)
{
    if (wide == _wide)
        return;
    _wide = wide;
    // The themes are read only once the wide layout shows them.
    if (_wide && hasContainer()) {
        watch(homeThemesProvider, [this](const AsyncValue<std::vector<StatItem>> &v) {
            _themes = v.hasValue() ? v.value() : std::vector<StatItem>{};
            recompute();
        });
    }
    recompute();
}

void NextStepHomeModel::recompute()
{
    const auto stateValue = read(homeStateProvider);
    const auto progressValue = read(homeProgressProvider);
    // Both taken from here, not as each one's notice comes: the home shows once both have data,
    // and the first notice may come while the other's data is already in (a home shown with an
    // empty week and no texts, filled a frame later).
    if (const auto *state = stateValue.valueOrNull())
        _state = *state;
    if (const auto *progress = progressValue.valueOrNull())
        _progress = *progress;
    // The progress view is nested inside the data of the state view.
    const auto stateShown = asyncViewShown(stateValue);
    // Set only when the state has data but the progress failed; retry uses it to choose which
    // providers to invalidate.
    _progressFailed = stateShown == TolvaAsyncViewState::Data && asyncViewShown(progressValue) == TolvaAsyncViewState::Error;
    // The state's view decides until it has data, and then the nested progress view decides.
    _shown = int(stateShown == TolvaAsyncViewState::Data ? asyncViewShown(progressValue) : stateShown);

    const auto texts = modelTexts(*this);
    // Texts and the week are rebuilt only when both values exist; until then the previous ones
    // stay.
    if (_state && _progress) {
        _greeting = homeGreeting(*texts, *_state, _firstName, _profile);
        _card = nextStepCardTexts(*texts, *_state, _progress->secondsPerCard, _progress->dueWithinDay, homeGoalReached(*_progress));
        _streakText = homeStreakText(*texts, *_progress);
        if (const auto &goal = _progress->dailyGoal) {
            // For example, 12 minutes today against a goal of 10 picks the reached text.
            const char *key = goal->minutesToday >= goal->goalMinutes ? "homeDailyGoalReached" : "homeDailyGoalProgress";
            _goalText = texts->message(QString::fromLatin1(key), {goal->minutesToday, goal->goalMinutes});
        }
        const QStringList names = homeWeekdayNames(texts->localeName());
        const auto bars = homeReviewBars(_progress->weekValues, _progress->todayIndex);
        const bool goalReached = homeGoalReached(*_progress);
        std::vector<HomeWeekModel::Day> days;
        std::array<bool, 7> practised{};
        for (int i = 0; i < 7; ++i) {
            const bool today = i == _progress->todayIndex;
            // Today counts as practised when the daily goal is reached, even without an activity
            // entry.
            practised[std::size_t(i)] = _progress->weekActivity[std::size_t(i)] || (today && goalReached);
            days.push_back({names.value(i), practised[std::size_t(i)], today, bars[std::size_t(i)]});
        }
        _week->setDays(std::move(days));
        _weekSpoken = homeWeekSpoken(*texts, practised);
    }

    std::vector<ProgressRow> themeRows;
    for (const StatItem &theme : _themes) {
        const QString status = theme.learned >= theme.total ? texts->message(QStringLiteral("homeThemeDone"))
                                                            : texts->message(QStringLiteral("homeThemeLeft"), {theme.total - theme.learned});
        themeRows.push_back(ProgressRow{theme.id, theme.name, status, theme.learned, theme.total, false});
    }
    // Empty rows keep the card's height.
    while (!themeRows.empty() && themeRows.size() < 3)
        themeRows.push_back(ProgressRow{QStringLiteral("#empty%1").arg(themeRows.size()), QString(), QString(), 0, 0, false});
    _themeRows->setRows(std::move(themeRows));

    _shortcuts = homeShortcuts(*texts, _lessons, _hasDialogs);
    std::vector<ProgressRow> shortcutRows;
    for (const HomeShortcut &s : _shortcuts)
        shortcutRows.push_back(ProgressRow{s.target, s.label, s.icon, 0, 0, false});
    _shortcutRows->setRows(std::move(shortcutRows));

    emit changed();
    // This runs on every recompute while the data shows; onStateShown drops repeats of the same
    // key.
    if (_state && _shown == int(TolvaAsyncViewState::Data))
        onStateShown(*_state);
}

QString NextStepHomeModel::coachAvatar() const
{
    return hasContainer() ? QStringLiteral("qrc:/") + courseCoachAvatarAsset(read(courseProvider)) : QString();
}

QVariantMap NextStepHomeModel::card() const
{
    return {{QStringLiteral("done"), _card.done},
            {QStringLiteral("header"), _card.header},
            {QStringLiteral("title"), _card.title},
            {QStringLiteral("meta"), _card.meta},
            {QStringLiteral("primaryLabel"), _card.primaryLabel},
            {QStringLiteral("segmentCount"), _card.segmentCount},
            {QStringLiteral("segmentDone"), _card.segmentDone},
            {QStringLiteral("whyManyLabel"), _card.whyManyLabel},
            {QStringLiteral("learnNewLabel"), _card.learnNewLabel},
            {QStringLiteral("doneTitle"), _card.doneTitle},
            {QStringLiteral("doneLine"), _card.doneLine},
            {QStringLiteral("learnMoreLabel"), _card.learnMoreLabel}};
}

double NextStepHomeModel::goalFraction() const
{
    // This guards against dividing by a zero or negative goal.
    if (!hasGoal() || _progress->dailyGoal->goalMinutes <= 0)
        return 0;
    // For example, 12 of 10 minutes clamps to 1.0.
    return std::clamp(double(_progress->dailyGoal->minutesToday) / _progress->dailyGoal->goalMinutes, 0.0, 1.0);
}

QString NextStepHomeModel::knownText() const
{
    return _progress ? formatCount(_progress->known, modelTexts(*this)->localeName()) : QString();
}

QString NextStepHomeModel::learnedThisWeekText() const
{
    if (!_progress || _progress->learnedThisWeek <= 0)
        return {};
    return modelTexts(*this)->message(QStringLiteral("homeLearnedThisWeek"), {_progress->learnedThisWeek});
}

QString NextStepHomeModel::matureText() const
{
    return _progress ? formatCount(_progress->mature, modelTexts(*this)->localeName()) : QString();
}

QString NextStepHomeModel::chartValue() const
{
    return _progress ? homeReviewChartValue(_progress->weekValues) : QString();
}

void NextStepHomeModel::setTutorialHost(QObject *host)
{
    // exchange returns the old pointer, so the signal fires only on a real change.
    if (std::exchange(_tutorialHost, host) != host)
        emit tutorialChanged();
}

void NextStepHomeModel::setTutorialTarget(QObject *target)
{
    if (std::exchange(_tutorialTarget, target) != target)
        emit tutorialChanged();
}

void NextStepHomeModel::onStateShown(const HomeState &state)
{
    const QString key = state.analyticsKey();
    // Only the last key is kept, so going resume, all_done, resume reports three times.
    if (_lastReported == key)
        return;
    _lastReported = key;
    if (const AnalyticsPtr analytics = read(analyticsProvider))
        analytics->logHomeViewed(key);
    if (const auto funnel = read(homeFunnelProvider))
        funnel->viewed(key, Clock::instance().now());
    const std::optional<QString> message = homeTutorialMessageKey(state);
    // The tutorial is scheduled at most once per model, and only for a state that has a message.
    if (!message || std::exchange(_tutorialScheduled, true))
        return;
    _tutorial = OneShot<>();
    // After the frame that shows the card.
    QTimer::singleShot(0, this, [this, key = *message] {
        startDetached(settingWhenDone(runTutorial(QPointer<NextStepHomeModel>(this), key), _tutorial));
    });
}

QCoro::Task<void> NextStepHomeModel::runTutorial(QPointer<NextStepHomeModel> self, QString messageKey)
{
    // self is checked again after each suspension, because the model may be destroyed while
    // waiting.
    if (!self)
        co_return;
    const auto shown = self->read(homeStartupMessagesShownProvider);
    if (!shown)
        co_return;
    co_await shown->ready();
    if (!self)
        co_return;
    ProviderContainer *c = self->containerHandle();
    const RouterPtr router = self->read(routerProvider);
    if (!c || !router)
        co_return;
    // A weak pointer, so the stored route check does not keep the router alive.
    std::weak_ptr<Router> weakRouter = router;
    // The target is captured now; the QPointer turns null if that item is destroyed.
    QPointer<QObject> target = self->_tutorialTarget;
    const QString message = modelTexts(*self)->message(messageKey);
    // Said without "Tap here", which a keyboard does not do.
    const QString spoken = modelTexts(*self)->message(messageKey + QStringLiteral("Spoken"));
    TutorialRun run;
    run.host = self->_tutorialHost;
    run.avatarAsset = self->coachAvatar();
    run.id = QStringLiteral("home_next_step");
    run.buildSteps = [target, message, spoken] {
        CoachMarkStep step;
        step.targetKey = target;
        step.message = message;
        step.spokenMessage = spoken;
        return std::vector<CoachMarkStep>{step};
    };
    run.routeListenable = router.get();
    run.isHostRouteCurrent = [weakRouter] {
        auto r = weakRouter.lock();
        // The host route counts as current only while the shell is on top at path "/".
        return r && r->shellOnTop() && r->path() == QLatin1String("/");
    };
    co_await maybeRunTutorial(c, std::move(run));
}

void NextStepHomeModel::act(int action)
{
    // Actions outside the NextStepAction range, or before any state has arrived, do nothing.
    if (!_state || action < 0 || action > int(NextStepAction::catchUpTips))
        return;
    if (const auto funnel = read(homeFunnelProvider))
        funnel->acted();
    const NextStepTarget target = nextStepTarget(*_state, NextStepAction(action));
    if (const AnalyticsPtr analytics = read(analyticsProvider)) {
        if (target.primaryEvent)
            analytics->logHomePrimaryCtaTapped(_state->analyticsKey());
        if (!target.secondaryTarget.isEmpty())
            analytics->logHomeSecondaryTapped(target.secondaryTarget);
    }
    const RouterPtr router = read(routerProvider);
    // Analytics and the funnel are already logged even when there is no router to navigate with.
    if (!router)
        return;
    switch (target.kind) {
    case NextStepTarget::Go:
        router->go(target.location);
        break;
    case NextStepTarget::Push:
        router->pushPage(target.location);
        break;
    case NextStepTarget::Resume:
        _resuming = OneShot<>();
        startDetached(settingWhenDone(resume(QPointer<NextStepHomeModel>(this)), _resuming));
        break;
    }
}

QCoro::Task<void> NextStepHomeModel::resume(QPointer<NextStepHomeModel> self)
{
    auto *resumePoint = self->readNotifier(learningResumeProvider);
    if (!resumePoint)
        co_return;
    std::vector<LearningCard> cards = co_await resumePoint->cards();
    if (!self)
        co_return;
    const RouterPtr router = self->read(routerProvider);
    auto *sessionCards = self->readNotifier(sessionCardsProvider);
    if (!router || !sessionCards)
        co_return;
    // A saved run with no cards opens the stack itself instead of its steps.
    if (cards.empty()) {
        router->go(QStringLiteral("/stack"));
        co_return;
    }
    // The cards are handed over before navigating, so the steps screen finds them on arrival.
    sessionCards->set(std::move(cards));
    router->go(QStringLiteral("/stack/steps?resume=1"));
}

QCoro::Task<void> NextStepHomeModel::resuming() const
{
    return awaitShot(_resuming);
}

QCoro::Task<void> NextStepHomeModel::tutorial() const
{
    return awaitShot(_tutorial);
}

void NextStepHomeModel::openTarget(const QString &target, const QString &location)
{
    if (const auto funnel = read(homeFunnelProvider))
        funnel->acted();
    if (const AnalyticsPtr analytics = read(analyticsProvider))
        analytics->logHomeSecondaryTapped(target);
    if (const RouterPtr router = read(routerProvider))
        router->pushPage(location);
}

void NextStepHomeModel::openShortcut(int row)
{
    // Rows outside the shortcut list are ignored.
    if (row >= 0 && row < int(_shortcuts.size()))
        openTarget(_shortcuts[std::size_t(row)].target, _shortcuts[std::size_t(row)].location);
}

void NextStepHomeModel::openConversationPractice()
{
    openTarget(QStringLiteral("tolvachat"), QStringLiteral("/tolvachat"));
}

void NextStepHomeModel::openProgress()
{
    // Unlike openTarget, this is not counted as a funnel action, and it switches with go instead
    // of pushing a page.
    if (const AnalyticsPtr analytics = read(analyticsProvider))
        analytics->logHomeSecondaryTapped(QStringLiteral("progress"));
    if (const RouterPtr router = read(routerProvider))
        router->go(QStringLiteral("/progress"));
}

void NextStepHomeModel::openThemes()
{
    openTarget(QStringLiteral("themes"), QStringLiteral("/progress/categories"));
}

void NextStepHomeModel::retry()
{
    // A progress failure invalidates the three progress providers; any other retry reloads the
    // state provider.
    if (_progressFailed) {
        invalidate(homeFiguresProvider);
        invalidate(progressCountersProvider);
        invalidate(homeProgressProvider);
    }
    else
        invalidate(homeStateProvider);
}

} // namespace tolva
