/*
 * Backs the home tab's QML. The constructor watches the prototype flag, the counters, the learning
 * counts, the session cap, the texts and the languages, and each change either emits changed or
 * calls recompute. recompute derives the classic body's view state and, once both the counters and
 * the due count are known, rebuilds the coach message's HTML and parses it into spans. openLink
 * maps a "coach:<n>" link back to its span's href, and openHref routes it.
 */
#include "features/home_screens/home_screen_model.h"

#include "features/product/current_course.h"
#include "core/async.h"
#include "features/telemetry/prototype_flags.h"
#include "core/utils/count_format.h"
#include "core/widgets/tolva_async_view.h"
#include "features/crisp_support/crisp_support.h"
#include "features/learning/learning_counters.h"
#include "features/learning_screens/review_quota.h"
#include "features/onboarding/course_catalog.h"
#include "core/routing/help_page_opener.h"
#include "l10n/app_localizations_provider.h"
#include "core/routing/router.h"

namespace tolva {

HomeScreenModel::HomeScreenModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // Without a container nothing is watched, and the getters that read providers return empty
    // strings.
    if (!hasContainer())
        return;
    watch(homeNextStepPrototypeProvider, [this](const AsyncValue<bool> &v) {
        // The flag counts as off while it loads or after it fails.
        _nextStep = v.hasValue() && v.value();
        emit changed();
    });
    watch(progressCountersProvider, [this](const AsyncValue<ProgressCounters> &v) {
        // The last counters are kept while loading or after an error, so the coach message does
        // not vanish.
        if (const auto *counters = v.valueOrNull())
            _counters = *counters;
        recompute();
    });
    watch(learningCountsProvider, [this](const AsyncValue<LearningCounts> &v) {
        if (const auto *counts = v.valueOrNull())
            _due = counts->toReview;
        recompute();
    });
    watch(reviewSessionCapProvider, [this](const AsyncValue<int> &v) {
        // Falls back to 50 until the cap has a value.
        _cap = v.hasValue() ? v.value() : 50;
        recompute();
    });
    watch(appLocalizationsProvider, [this](const auto &) { recompute(); });
    watch(targetLanguageProvider, [this](const auto &) { recompute(); });
    watch(courseProvider, [this](const auto &) { emit changed(); });
}

void HomeScreenModel::recompute()
{
    // classicShown follows the counters' state until they have data, then the learning counts'
    // state. A counters error is remembered so retryClassic knows which provider to invalidate.
    const auto countersShown = asyncViewShown(read(progressCountersProvider));
    _countersFailed = countersShown == TolvaAsyncViewState::Error;
    _classicShown = int(countersShown == TolvaAsyncViewState::Data ? asyncViewShown(read(learningCountsProvider)) : countersShown);
    // Until both values have arrived once, the HTML and spans keep their previous (initially
    // empty) content.
    if (_counters && _due) {
        _html = homeCoachMessageHtml(*modelTexts(*this), _cap, _counters->known, read(targetLanguageProvider), *_due);
        _spans = parseCoachMessage(_html);
    }
    emit changed();
}

QString HomeScreenModel::flagAsset() const
{
    return hasContainer() ? QStringLiteral("qrc:/") + targetLanguageFlagAsset(read(targetLanguageProvider)) : QString();
}

QString HomeScreenModel::courseLabelText() const
{
    return hasContainer() ? courseLabel(*modelTexts(*this), read(courseProvider)) : QString();
}

QString HomeScreenModel::coachAvatar() const
{
    return hasContainer() ? QStringLiteral("qrc:/") + courseCoachAvatarAsset(read(courseProvider)) : QString();
}

QString HomeScreenModel::knownText() const
{
    return _counters ? formatCount(_counters->known, modelTexts(*this)->localeName()) : QString();
}

QString HomeScreenModel::matureText() const
{
    return _counters ? formatCount(_counters->mature, modelTexts(*this)->localeName()) : QString();
}

QString HomeScreenModel::streakText() const
{
    return _counters ? formatCount(_counters->streak, modelTexts(*this)->localeName()) : QString();
}

void HomeScreenModel::setCounterColor(const QString &color)
{
    // std::exchange stores the new color and returns the old one, so changed is only emitted on a
    // real change.
    if (std::exchange(_counterColor, color) != color)
        emit changed();
}

void HomeScreenModel::setLinkColor(const QString &color)
{
    if (std::exchange(_linkColor, color) != color)
        emit changed();
}

void HomeScreenModel::openLink(const QString &link)
{
    if (!link.startsWith(QLatin1String("coach:")))
        return;
    bool ok = false;
    // mid(6) skips "coach:", so "coach:2" gives index 2. A link that is not a number, is out of
    // range or points at a non-link span is ignored.
    const int index = link.mid(6).toInt(&ok);
    if (!ok || index < 0 || index >= int(_spans.size()) || _spans[std::size_t(index)].kind != CoachSpan::Link)
        return;
    openHref(_spans[std::size_t(index)].href);
}

void HomeScreenModel::openHref(const QString &href)
{
    // An href that coachLinkLocation maps to a location is pushed on the router; any other href
    // opens the support chat, started detached.
    if (const auto location = coachLinkLocation(href)) {
        if (const RouterPtr router = read(routerProvider))
            router->pushPage(*location);
    } else
        startDetached(openCrispSupport(this, containerHandle()));
}

void HomeScreenModel::openHelp()
{
    // Does nothing when no help page opener is provided.
    if (const HelpPageOpener open = read(helpPageOpenerProvider))
        startDetached(open(QStringLiteral("140200")));
}

void HomeScreenModel::openProgress()
{
    if (const RouterPtr router = read(routerProvider))
        router->go(QStringLiteral("/progress"));
}

void HomeScreenModel::retryClassic()
{
    // Invalidates the provider whose failure the classic body shows: the counters if they failed,
    // else the learning counts.
    if (_countersFailed)
        invalidate(progressCountersProvider);
    else
        invalidate(learningCountsProvider);
}

} // namespace tolva
