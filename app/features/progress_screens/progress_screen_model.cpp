/*
 * Turns progress details into the progress tab's texts and routes. Localized messages carry
 * placeholder words that are replaced by figures. The coach banner splits its text into runs so
 * the counts come out in bold inside escaped HTML, while the more-information text is plain. The
 * screen model caches the last loaded details, tracks leaderboard availability and sign-in state
 * from providers, and emits changed on each update. It computes its strings on read, and the
 * detail-based ones are empty until details arrive.
 */
#include "features/progress_screens/progress_screen_model.h"

#include "features/product/current_course.h"
#include "core/async.h"
#include "core/utils/count_format.h"
#include "core/utils/html_text.h"
#include "core/widgets/tolva_async_view.h"
#include "features/game_center/game_center_reporter.h"
#include "features/onboarding/course_catalog.h"
#include "features/progress/human_duration.h"
#include "features/account/account_session.h"
#include "features/sync/sync_controller.h"
#include "l10n/app_localizations_provider.h"
#include "core/routing/router.h"

#include <cmath>

namespace tolva {

namespace {

// Pieces of the banner: plain text and counts in bold.
struct ProgressRun {
    QString text;
    bool bold = false;
};

// Splits every run's text at `placeholder` and puts the value in bold between the pieces.
std::vector<ProgressRun> progressSplitAt(const std::vector<ProgressRun> &runs, const QString &placeholder, const QString &value)
{
    std::vector<ProgressRun> out;
    for (const ProgressRun &run : runs) {
        // Bold runs are values already inserted and pass untouched, so a later split can't cut
        // into them.
        if (run.bold) {
            out.push_back(run);
            continue;
        }
        const QStringList pieces = run.text.split(placeholder);
        // "You know nbCardKnown" split at nbCardKnown with 12 gives the plain run "You know " and
        // then a bold "12". Empty pieces are dropped, and a text without the placeholder stays one
        // run.
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                out.push_back({value, true});
            if (!pieces[i].isEmpty())
                out.push_back({pieces[i], false});
        }
    }
    return out;
}

QString progressStyled(const std::vector<ProgressRun> &runs)
{
    QString out;
    for (const ProgressRun &run : runs) {
        // Each run is escaped before the tags are added, so the only markup is <b> and <br>.
        QString piece = run.text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
        out += run.bold ? QLatin1String("<b>") + piece + QLatin1String("</b>") : piece;
    }
    return out;
}

QString progressInterfaceLocale(const ProviderModel &model)
{
    return modelTexts(model)->localeName();
}

} // namespace

QString progressFormatRate(double value)
{
    // Whole values print with no decimal: 3.0 gives "3".
    if (value == std::floor(value))
        return QString::number(qint64(value));
    // Halves go up, also where the binary value lies just below the half (0.15).
    const double rounded = std::floor(value * 10 + 0.5 + 1e-9) / 10;
    // The whole-value test runs before rounding, so 2.96 gives "3.0".
    return QString::number(rounded, 'f', 1);
}

QString progressCoachText(const AppLocalizations &texts, const ProgressDetails &details)
{
    // Without review activity the banner is one plain run with no counts.
    if (!details.hasReviewActivity)
        return progressStyled({{stripHtml(texts.message(QStringLiteral("messageHomeNoReviewLite"))).trimmed(), false}});
    const DurationUnits units = DurationUnits::from(texts);
    const QString known = QString::number(details.known);
    QString first = stripHtml(texts.message(QStringLiteral("msgStatTeacher1"), {details.known})).trimmed();
    // The learning time replaces nbDay as plain text; only the known count and the projection are
    // bold.
    first.replace(QStringLiteral("nbDay"), secondsForHuman(details.learningSeconds, units));
    std::vector<ProgressRun> runs = progressSplitAt({{first, false}}, QStringLiteral("nbCardKnown"), known);
    // The second sentence, on a new line, appears only for a three-month projection of at least
    // 100.
    if (details.projection3Months >= 100) {
        const QString second = stripHtml(texts.message(QStringLiteral("msgStatTeacher2"))).trimmed();
        runs.push_back({QStringLiteral("\n"), false});
        for (ProgressRun &run : progressSplitAt({{second, false}}, QStringLiteral("nbCardKnownIn3Months"), QString::number(details.projection3Months)))
            runs.push_back(std::move(run));
    }
    return progressStyled(runs);
}

QString progressMoreInfoText(const AppLocalizations &texts, const ProgressDetails &d)
{
    const DurationUnits units = DurationUnits::from(texts);
    QString text = texts.message(QStringLiteral("msgStatMore"));
    text.replace(QStringLiteral("nbCardKnown"), QString::number(d.known));
    text.replace(QStringLiteral("nbCardMature"), QString::number(d.mature));
    text.replace(QStringLiteral("currentLearningStreak"), QString::number(d.currentStreak));
    text.replace(QStringLiteral("allTimeLearningStreak"), QString::number(d.allTimeStreak));
    text.replace(QStringLiteral("averageTimeByCard"), secondsForHuman2(d.averageTimeByCard, units));
    text.replace(QStringLiteral("totalReviewTime"), secondsForHuman2(d.totalReviewTime, units));
    text.replace(QStringLiteral("nbCardsByDay"), progressFormatRate(d.cardsByDay));
    text.replace(QStringLiteral("averageTimeByDay"), secondsForHuman2(d.averageTimeByDaySec, units));
    text.replace(QStringLiteral("nbDay"), secondsForHuman(d.learningSeconds, units));
    // remove30 cuts the text from its last opening parenthesis on; with no parenthesis the text
    // stays whole.
    if (d.remove30) {
        const qsizetype open = text.lastIndexOf(QLatin1Char('('));
        if (open >= 0)
            text = text.left(open);
    }
    return stripHtml(text).trimmed();
}

// ---------------------------------------------------------------------------------------------

ProgressScreenModel::ProgressScreenModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    if (!hasContainer())
        return;
    watch(progressDetailsProvider, [this](const AsyncValue<ProgressDetails> &v) {
        _shown = int(asyncViewShown(v));
        // Only a loaded value replaces _details, so the figures of the last load stay during a
        // reload or an error.
        if (const auto *details = v.valueOrNull())
            _details = *details;
        emit changed();
    });
    watch(gameCenterProvider, [this](const AsyncValue<bool> &v) {
        // Loading or an error hide the leaderboard tile.
        _leaderboard = v.hasValue() && v.value();
        emit changed();
    });
    watch(accountStateProvider, [this](const AsyncValue<AccountState> &v) {
        const AccountState *account = v.valueOrNull();
        // False while the account state is loading or failed, so the tile waits for a known state
        // without an email.
        _signedOut = account && !account->email;
        emit changed();
    });
    watch(appLocalizationsProvider, [this](const auto &) { emit changed(); });
    // The avatar depends on the course and the texts on the language, so both only re-emit changed
    // for the getters to recompute.
    watch(courseProvider, [this](const auto &) { emit changed(); });
}

QString ProgressScreenModel::coachAvatar() const
{
    return hasContainer() ? QStringLiteral("qrc:/") + courseCoachAvatarAsset(read(courseProvider)) : QString();
}

QString ProgressScreenModel::coachText() const
{
    return _details ? progressCoachText(*modelTexts(*this), *_details) : QString();
}

QString ProgressScreenModel::knownText() const
{
    return _details ? formatCount(_details->known, progressInterfaceLocale(*this)) : QString();
}

QString ProgressScreenModel::matureText() const
{
    return _details ? formatCount(_details->mature, progressInterfaceLocale(*this)) : QString();
}

QString ProgressScreenModel::streakText() const
{
    return _details ? formatCount(_details->currentStreak, progressInterfaceLocale(*this)) : QString();
}

QString ProgressScreenModel::streakSpoken() const
{
    return _details ? modelTexts(*this)->text<"homeStreakDays">(_details->currentStreak) : QString();
}

QString ProgressScreenModel::moreInfoText() const
{
    return _details ? progressMoreInfoText(*modelTexts(*this), *_details) : QString();
}

void ProgressScreenModel::openTile(const QString &tile)
{
    static const std::pair<const char *, const char *> routes[] = {
        {"bonus", "/progress/bonus"}, {"categories", "/progress/categories"}, {"levels", "/progress/levels"},
        {"graph", "/progress/graph"}, {"saveProgress", "/settings/preferences"},
    };
    // The leaderboard is opened by a detached coroutine that holds the model only through a
    // QPointer. Unknown tile names do nothing, and without a router no page is pushed.
    if (tile == QLatin1String("leaderboard")) {
        startDetached(openLeaderboard(QPointer<ProgressScreenModel>(this)));
        return;
    }
    for (const auto &[name, route] : routes) {
        if (tile != QLatin1String(name))
            continue;
        if (const RouterPtr router = read(routerProvider))
            router->pushPage(QString::fromLatin1(route));
    }
}

void ProgressScreenModel::retry()
{
    invalidate(progressDetailsProvider);
}

QCoro::Task<void> ProgressScreenModel::openLeaderboard(QPointer<ProgressScreenModel> self)
{
    // The container is read before the await, while self is still alive because the call comes
    // straight from openTile.
    ProviderContainer *c = self->containerHandle();
    const bool opened = co_await openGameCenter(c);
    // The model may be destroyed during the await; the null QPointer then stops the dialog.
    if (opened || !self)
        co_return;
    const auto texts = modelTexts(*self);
    emit self->leaderboardTroubleRequested(texts->message(QStringLiteral("leaderboardTroubleshooting")),
                                           stripHtml(texts->message(QStringLiteral("leaderboardHowtoIOS"))),
                                           texts->message(QStringLiteral("close")));
}

} // namespace tolva
