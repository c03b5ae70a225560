/*
 * Drives the learn page: once QML has set the mode, start() subscribes to the session, review cap,
 * reverse-learning and localization providers and asks the session notifier to start in the page's
 * mode. Each session update is copied into _state, and the card's category name is looked up
 * through a subscription of its own. stateChanged then lets QML read title, count, reversal and
 * presentation key again. Leaving goes through quit(), which may ask the view through
 * confirmQuitRequested and answerQuit before close() pops the route; close() also runs when a
 * practice step ends.
 */
#include "features/learning_screens/learn_session_model.h"

#include "core/analytics/analytics.h"
#include "features/telemetry/home_funnel.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/log.h"
#include "features/audio/audio_providers.h"
#include "features/learning/category_lookup.h"
#include "features/learning/learning_counters.h"
#include "features/learning/learning_stack.h"
#include "features/learning_screens/review_quota.h"
#include "core/routing/help_page_opener.h"
#include "l10n/app_localizations_provider.h"
#include "core/routing/router.h"
#include "core/utils/memory_relief.h"

#include <QDateTime>
#include <QMetaMethod>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace tolva {

// The rounded share of wrong answers must exceed 70: 3 of 4 gives 75, too difficult; 7 of 10 gives
// exactly 70, not; 5 of 7 gives 71.43, rounded to 71, too difficult.
bool isCardTooDifficult(int nbKO, int reponseNb)
{
    // Fewer than four answers never count as too difficult, whatever the failures.
    if (reponseNb < 4)
        return false;
    // std::lround rounds half away from zero.
    return std::lround(double(nbKO) * 100.0 / double(reponseNb)) > 70;
}

bool isCardReversed(bool enabled, int fromLevel, const CardRow &card)
{
    // A fromLevel of -1 turns reversal off, and a card without a level counts as level 0, so
    // fromLevel 0 reverses every card. With fromLevel 2, a card at level 3 is reversed and one
    // with no level is not.
    return enabled && fromLevel > -1 && card.level.value_or(0) >= fromLevel;
}

LearnSessionModel::LearnSessionModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
}

LearnSessionModel::~LearnSessionModel()
{
    if (_audio)
        _audio->release();
    releaseMemorySoon(_engine);
}

void LearnSessionModel::setModeName(const QString &name)
{
    // An unknown name falls back to learnNewCards. Signals fire only on a real change, and
    // stateChanged fires too because ready, showsEnd and title depend on the mode.
    const SessionMode mode = sessionModeFromName(name).value_or(SessionMode::learnNewCards);
    if (std::exchange(_mode, mode) != mode) {
        emit modeChanged();
        emit stateChanged();
    }
}

void LearnSessionModel::componentComplete()
{
    // Captured before start so the destructor can hand this engine to releaseMemorySoon.
    _engine = qmlEngine(this);
    start();
}

void LearnSessionModel::start()
{
    // Runs once per model and never without a container, so a second componentComplete or a model
    // without a container starts nothing.
    if (_started || !hasContainer())
        return;
    _started = true;
    // A failing audio provider only logs a warning; the session still starts.
    try {
        _audio = read(audioControllerProvider);
        if (_audio)
            _audio->prepare();
    } catch (...) {
        logWarn(QStringLiteral("learning"), QStringLiteral("Séance sans contrôleur audio"));
    }
    watch(learningSessionProvider, [this](const LearningSessionState &s) { onSession(s); });
    watch(reviewSessionCapProvider, [this](const AsyncValue<int> &v) {
        const int *cap = v.valueOrNull();
        _cap = cap ? *cap : 50;
        emit stateChanged();
    });
    watch(reverseLearningProvider, [this](const AsyncValue<ReverseLearning> &v) {
        const ReverseLearning *r = v.valueOrNull();
        _reverseEnabled = r && r->enabled;
        _reverseFromLevel = r ? r->fromLevel : -1;
        emit stateChanged();
    });
    watch(appLocalizationsProvider, [this](const auto &) { emit stateChanged(); });

    // After the page's first set-up.
    QTimer::singleShot(0, this, [this] {
        const AnalyticsPtr analytics = read(analyticsProvider);
        if (analytics)
            analytics->logLearnSessionStarted(sessionModeAnalyticsName(_mode));
        const auto funnel = read(homeFunnelProvider);
        const auto first = funnel ? funnel->consumeFirstCard(QDateTime::fromMSecsSinceEpoch(Clock::instance().nowMs())) : std::nullopt;
        if (first && analytics)
            analytics->logHomeTimeToFirstCard(first->state, first->seconds);
    });

    // With fromStack the session gets the stack's cards; otherwise no card list is passed.
    std::optional<std::vector<LearningCard>> cards;
    if (auto *sessionCards = _fromStack ? readNotifier(sessionCardsProvider) : nullptr)
        cards = sessionCards->cards();
    if (auto *session = readNotifier(learningSessionProvider))
        startDetached(session->start(_mode, std::move(cards)));
}

void LearnSessionModel::onSession(const LearningSessionState &s)
{
    // The prior update is kept so the page closes only on the step from not done to done, and only
    // for an update in this page's mode. A session that is already done at the first update does
    // not close the page.
    const std::optional<LearningSessionState> previous = _previous;
    _previous = s;
    _state = s;
    followCategory();
    emit stateChanged();
    // The learning path waits for a practice step's page to close.
    if (!isSchedulerMode(_mode) && s.mode == _mode && s.done && previous && !previous->done)
        close();
}

void LearnSessionModel::followCategory()
{
    // An absent, empty or "0" category counts as none, so no name is looked up.
    QString category;
    if (_state.current && _state.current->card.category && !_state.current->card.category->isEmpty()
        && *_state.current->card.category != QLatin1String("0"))
        category = *_state.current->card.category;
    if (category == _category)
        return;
    _category = category;
    // Clears the old name and ends the old lookup before listening for the new category.
    _categoryName.clear();
    _categorySubscription.close();
    if (category.isEmpty())
        return;
    _categorySubscription = listen(
        categoryByIdProvider(category),
        [this](const AsyncValue<std::optional<CategoryRow>> &v) {
            const auto *row = v.valueOrNull();
            const QString name = row && *row && (*row)->name ? *(*row)->name : QString();
            if (std::exchange(_categoryName, name) != name)
                emit stateChanged();
        },
        true);
}

QString LearnSessionModel::body() const
{
    switch (_mode) {
    case SessionMode::write:
        return QStringLiteral("writing");
    case SessionMode::listenRepeat:
        return QStringLiteral("listen");
    default:
        return QStringLiteral("flashcard");
    }
}

QString LearnSessionModel::text(const char *key) const
{
    return hasContainer() ? modelTexts(*this)->message(QString::fromLatin1(key)) : QString();
}

QString LearnSessionModel::countLabel() const
{
    return _state.reviewTotal ? _state.reviewHeaderLabel(_cap) : QString::number(_state.remaining);
}

QString LearnSessionModel::title() const
{
    // Indexed by the mode's enum value, so these keys must stay in SessionMode's order.
    static const char *const keys[] = {"learningStep3", "menuReview", "learningStep2", "learningStepWriting",
                                       "learningStepRecord"};
    const QString base = text(keys[int(_mode)]);
    if (_state.done || !_state.current)
        return base;
    return base + QStringLiteral("  (") + countLabel() + QLatin1Char(')');
}

QString LearnSessionModel::presentationKey() const
{
    // Card id and answers so far, e.g. "42#3": the key changes after every answer, even when the
    // same card comes back.
    return _state.current ? QStringLiteral("%1#%2").arg(_state.current->card.id).arg(_state.answered) : QString();
}

bool LearnSessionModel::reversed() const
{
    return _state.current && isCardReversed(_reverseEnabled, _reverseFromLevel, _state.current->card);
}

QString LearnSessionModel::helpPageId() const
{
    switch (_mode) {
    case SessionMode::memorize:
        return QStringLiteral("815254");
    case SessionMode::write:
        return QStringLiteral("815256");
    case SessionMode::listenRepeat:
        return QStringLiteral("815249");
    default:
        return QStringLiteral("140500");
    }
}

void LearnSessionModel::quit()
{
    if (!confirmsOnQuit()) {
        close();
        return;
    }
    startDetached(confirmQuit(QPointer<LearnSessionModel>(this)));
}

QCoro::Task<void> LearnSessionModel::confirmQuit(QPointer<LearnSessionModel> self)
{
    // With no view connected, the question is answered false at once, so quitting without a dialog
    // keeps the session.
    OneShot<bool> answer = self->_quitQuestion.ask();
    if (!self->isSignalConnected(QMetaMethod::fromSignal(&LearnSessionModel::confirmQuitRequested)))
        self->_quitQuestion.answer(false);
    emit self->confirmQuitRequested(self->text("askConfirmationLeavingLearningTitle"),
                                    self->text("askConfirmationLeavingLearningMsg"), self->text("yes"), self->text("no"),
                                    self->_quitQuestion.number());
    // Dismissed and cancelled both keep the session.
    if (co_await answer.wait() && self)
        self->close();
}

void LearnSessionModel::answerQuit(const QVariant &answer, int question)
{
    _quitQuestion.answer(answer, question);
}

void LearnSessionModel::openHelp()
{
    if (hasContainer())
        if (const HelpPageOpener open = read(helpPageOpenerProvider))
            startDetached(open(helpPageId()));
}

void LearnSessionModel::close()
{
    // Guarded so that an end-of-step close and a confirmed quit emit closed and pop the route only
    // once between them.
    if (std::exchange(_closed, true))
        return;
    emit closed();
    if (hasContainer()) {
        if (const auto router = read(routerProvider))
            router->pop();
    }
}

} // namespace tolva
