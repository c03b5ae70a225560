/*
 * Backs the QML end-of-session view. Unless it is standalone, componentComplete subscribes to the
 * end statistics, the bonus for the current mode, the target language and the localizations; each
 * update stores its value and emits changed. It also plays the bonus sound and starts two detached
 * recording coroutines. The read-only properties turn _stats and _bonus into localized plain text,
 * filling message spans with fillMessageSpan. In standalone mode showPreview supplies the figures
 * and the actions do nothing.
 */
#include "features/learning_screens/session_end_model.h"

#include "core/analytics/analytics.h"
#include "features/product/current_course.h"
#include "core/async.h"
#include "features/onboarding/onboarding_keys.h"
#include "features/device_settings/global_param_store.h"
#include "core/utils/html_text.h"
#include "core/widgets/tolva_async_view.h"
#include "features/attribution/attribution_service.h"
#include "features/audio/audio_providers.h"
#include "features/onboarding/course_catalog.h"
#include "features/learning_screens/learning_session.h"
#include "features/learning/learning_stack.h"
#include "features/progress/human_duration.h"
#include "features/review_prompt/review_prompt_providers.h"
#include "l10n/app_localizations_provider.h"
#include "core/routing/router.h"
#include "core/routing/push_dialog_start.h"

#include <QPointer>
#include <QRegularExpression>

namespace tolva {

namespace {
// The wait between the end of the session and the review prompt request.
constexpr qint64 kReviewPromptDelayMs = 2000;
} // namespace

// For example, the text "a <span class=\"nbCardKnown big\">0</span> b" with the key nbCardKnown
// and the value "12 cards" gives "a 12 cards b". The span content may not contain '<'.
QString fillMessageSpan(const QString &text, const QString &key, const QString &value)
{
    // The key is one of the message's own names, never outside text. It must be a whole class
    // name, possibly followed by others: "nbCardKnown" leaves "nbCardKnownIn3Months" alone.
    const QRegularExpression span(QStringLiteral("<span class=\"") + key + QStringLiteral("(?: [^\"]*)?\">[^<]*</span>"));
    QString out;
    qsizetype from = 0;
    // The pieces are built by hand instead of with QString::replace, so a value holding regex
    // replacement markers is still inserted literally.
    for (auto it = span.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += value;
        from = m.capturedEnd();
    }
    // This appends whatever follows the last match; with no match at all, the text comes back
    // unchanged.
    out += QStringView(text).mid(from);
    return out;
}

SessionEndModel::SessionEndModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
}

SessionEndModel::~SessionEndModel()
{
    if (_promptTimer)
        _promptTimer->cancel();
}

void SessionEndModel::setModeName(const QString &name)
{
    // An unknown name falls back to learnNewCards. The mode must be set before componentComplete,
    // which picks the bonus family member from _mode only once.
    const SessionMode mode = sessionModeFromName(name).value_or(SessionMode::learnNewCards);
    if (std::exchange(_mode, mode) != mode)
        emit changed();
}

QString SessionEndModel::text(const QString &key, const QVariantList &args) const
{
    // Standalone previews without a container read English.
    static const AppLocalizationsEn english;
    // The English instance is static, so it is built only once across all previews.
    return hasContainer() ? modelTexts(*this)->message(key, args) : english.message(key, args);
}

void SessionEndModel::componentComplete()
{
    // _started keeps a second componentComplete from subscribing twice and recording the end
    // twice.
    if (_standalone || _started || !hasContainer())
        return;
    _started = true;
    watch(endSessionStatsProvider, [this](const AsyncValue<EndSessionStats> &v) {
        // The whole AsyncValue is kept for shown(), and a copy of the value only when one is
        // present; on loading or error, _stats is cleared.
        _statsValue = v;
        const EndSessionStats *stats = v.valueOrNull();
        _stats = stats ? std::optional<EndSessionStats>(*stats) : std::nullopt;
        emit changed();
    });
    watch(unlockedBonusProvider(_mode), [this](const AsyncValue<std::optional<UnlockedBonus>> &v) {
        const auto *bonus = v.valueOrNull();
        _bonus = bonus ? *bonus : std::nullopt;
        emit changed();
    });
    watch(targetLanguageProvider, [this](const QString &language) {
        _flagAsset = QStringLiteral("qrc:/") + targetLanguageFlagAsset(language);
        emit changed();
    });
    watch(appLocalizationsProvider, [this](const auto &) { emit changed(); });

    // Any failure of the sound is swallowed, so the end is still recorded below.
    try {
        if (const auto audio = read(audioControllerProvider))
            startDetached(audio->playBonusUnlocked());
    } catch (...) {
    }
    const LearningSessionState s = read(learningSessionProvider);
    // A session counts as struggled when it had more failures than successes: 5 failed and 3
    // succeeded gives true.
    startDetached(logSessionCompleted(_mode, s.successCount, s.failed > s.successCount));
    startDetached(logFirstSession(_mode, s.successCount));
}

QCoro::Task<void> SessionEndModel::logSessionCompleted(SessionMode mode, int successCount, bool struggled)
{
    // Both guards are taken before the await, because the model or the container may go away while
    // the statistics load.
    QPointer<SessionEndModel> self(this);
    const QPointer<ProviderContainer> container = containerHandle();
    if (!container)
        co_return;
    const auto prompt = container->read(reviewPromptProvider);
    const AnalyticsPtr analytics = container->read(analyticsProvider);
    const bool lesson = endsLesson(mode, successCount);
    // Only a session that ends a lesson counts toward the review prompt; the analytics event below
    // is logged either way.
    if (lesson)
        startDetached(prompt->recordSessionEnd());
    const EndSessionStats stats = co_await container->readFuture(endSessionStatsProvider);
    analytics->logLearnSessionCompleted(sessionModeAnalyticsName(mode), stats.known);
    // If the model was destroyed during the await, no prompt is scheduled, since no destructor
    // would remain to cancel it.
    if (!self || !lesson)
        co_return;
    const int mature = stats.mature;
    // The timer is kept in _promptTimer so that the destructor can cancel the prompt. The lambda
    // captures copies and not this.
    self->_promptTimer = Timers::instance().start(kReviewPromptDelayMs, [prompt, struggled, mature] {
        startDetached(prompt->maybeRequest(struggled, mature));
    });
}

QCoro::Task<void> SessionEndModel::logFirstSession(SessionMode mode, int successCount)
{
    if (!endsLesson(mode, successCount))
        co_return;
    const QPointer<ProviderContainer> container = containerHandle();
    if (!container)
        co_return;
    const OnboardingKeys onboarding(*container->read(globalParamStoreProvider));
    const auto attribution = container->read(attributionServiceProvider);
    // Continues only when takeFirstSessionEvent yields true. The attribution service is started
    // before its event is logged.
    if (!co_await onboarding.takeFirstSessionEvent())
        co_return;
    co_await attribution->start();
    co_await attribution->logEvent(QStringLiteral("af_tutorial_completion"), nlohmann::ordered_json{{"af_success", true}});
}

int SessionEndModel::shown() const
{
    // A standalone view shows data once showPreview has supplied figures, and a spinner until
    // then.
    if (_standalone)
        return _stats ? TolvaAsyncViewState::Data : TolvaAsyncViewState::Spinner;
    return asyncViewShown(_statsValue);
}

QString SessionEndModel::message() const
{
    // Stays empty until figures exist. Review sessions use their own templates and spans; every
    // other mode also reports the daily time and the three-month projection.
    if (!_stats)
        return QString();
    const auto count = [this](int n) { return text(QStringLiteral("endLearnCardsCount"), {n}); };
    QString html;
    if (_mode == SessionMode::review) {
        // The long-term memory is named once it holds a card.
        html = text(_stats->mature > 0 ? QStringLiteral("endReviewMsgSupporter") : QStringLiteral("endReviewMsgNoMature"));
        html = fillMessageSpan(html, QStringLiteral("nbCardToReviewTomorrow"), count(_stats->toReviewTomorrow));
        html = fillMessageSpan(html, QStringLiteral("nbCardKnown"), count(_stats->known));
        html = fillMessageSpan(html, QStringLiteral("nbCardMature"), count(_stats->mature));
    } else {
        const DurationUnits units{text(QStringLiteral("days")), text(QStringLiteral("hours")), text(QStringLiteral("minutes")),
                                  text(QStringLiteral("seconds"))};
        html = text(QStringLiteral("endLearnProgressMsg"));
        html = fillMessageSpan(html, QStringLiteral("nbCardToReviewTomorrow"), count(_stats->toReviewTomorrow));
        html = fillMessageSpan(html, QStringLiteral("nbCardKnown"), count(_stats->known));
        html = fillMessageSpan(html, QStringLiteral("averageTimeByDay"), secondsForHuman2(_stats->avgTimeByDaySeconds, units));
        html = fillMessageSpan(html, QStringLiteral("nbCardKnownIn3Months"), count(_stats->knownIn3Months));
    }
    return stripHtml(html);
}

QString SessionEndModel::streakText() const
{
    // The count passed is streak + 1: a streak of 4 gives 5.
    return _stats ? stripHtml(text(QStringLiteral("tomorrowLearningStreak"), {_stats->streak + 1})) : QString();
}

QString SessionEndModel::bonusTitle() const
{
    // Falls back to the bonusCat text when there is no bonus, no name, or a name that is empty
    // after stripping and trimming.
    const QString title = _bonus && _bonus->name ? stripHtml(*_bonus->name).trimmed() : QString();
    return title.isEmpty() ? text(QStringLiteral("bonusCat")) : title;
}

QString SessionEndModel::bonusSubtitle() const
{
    return _bonus && _bonus->description ? stripHtml(*_bonus->description).trimmed() : QString();
}

QString SessionEndModel::continueText() const
{
    QString html = text(QStringLiteral("noMoreCardsToReviewLimited"));
    // Only the exact empty span is replaced here, unlike fillMessageSpan, which also matches extra
    // classes and content.
    html.replace(QStringLiteral("<span class=\"btnContinueReviewingStr\"></span>"), text(QStringLiteral("btnContinueReviewingStr")));
    return stripHtml(html);
}

void SessionEndModel::continueReviewing()
{
    // Does nothing in standalone mode or without a container.
    if (auto *session = !_standalone && hasContainer() ? readNotifier(learningSessionProvider) : nullptr)
        startDetached(session->start(SessionMode::review));
}

void SessionEndModel::goHome()
{
    if (_standalone || !hasContainer())
        return;
    // Invalidating the learning stack before going home makes its next read build it again.
    invalidate(learningStackProvider);
    if (const auto router = read(routerProvider))
        router->go(QStringLiteral("/"));
}

void SessionEndModel::openBonus()
{
    if (_standalone || !_bonus || !hasContainer())
        return;
    const auto router = read(routerProvider);
    if (!router)
        return;
    // A dialog bonus that has a category opens the dialog; any other bonus opens its card page, so
    // cardId 42 gives "/card/42".
    if (_bonus->isDialog() && _bonus->categoryId)
        pushDialogStart(*router, *_bonus->categoryId);
    else
        router->pushPage(QStringLiteral("/card/%1").arg(_bonus->cardId));
}

void SessionEndModel::retry()
{
    // The watch set in componentComplete receives the recomputed statistics.
    if (!_standalone && hasContainer())
        invalidate(endSessionStatsProvider);
}

void SessionEndModel::showPreview(const QVariantMap &stats, const QVariantMap &bonus)
{
    // Missing keys convert to 0. A missing title or subtitle leaves the field empty, so bonusTitle
    // falls back to its default and bonusSubtitle is empty. _statsValue is not touched, which
    // shown() does not need in standalone mode.
    EndSessionStats s;
    s.avgTimeByDaySeconds = stats.value(QStringLiteral("avgTimeByDaySeconds")).toDouble();
    s.known = stats.value(QStringLiteral("known")).toInt();
    s.knownIn3Months = stats.value(QStringLiteral("knownIn3Months")).toInt();
    s.mature = stats.value(QStringLiteral("mature")).toInt();
    s.streak = stats.value(QStringLiteral("streak")).toInt();
    s.toReviewNow = stats.value(QStringLiteral("toReviewNow")).toInt();
    s.toReviewTomorrow = stats.value(QStringLiteral("toReviewTomorrow")).toInt();
    _stats = s;
    if (bonus.isEmpty()) {
        _bonus.reset();
    } else {
        UnlockedBonus b;
        b.cardId = bonus.value(QStringLiteral("cardId")).toLongLong();
        if (bonus.contains(QStringLiteral("title")))
            b.name = bonus.value(QStringLiteral("title")).toString();
        if (bonus.contains(QStringLiteral("subtitle")))
            b.description = bonus.value(QStringLiteral("subtitle")).toString();
        _bonus = b;
    }
    emit changed();
}

} // namespace tolva
