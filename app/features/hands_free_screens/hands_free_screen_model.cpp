/*
 * Exposes the hands-free controller to the screen: it mirrors the controller state, the
 * reverse-learning setting and the localisations, emitting changed on each, and forwards the
 * user's actions to the controller as detached tasks. Without a container or after a failed load,
 * every action that needs the controller is ignored, and actions that make no sense in the current
 * phase are dropped here rather than in the controller.
 */
#include "features/hands_free_screens/hands_free_screen_model.h"

#include "features/progress/human_duration.h"

#include "core/async.h"
#include "core/utils/html_text.h"
#include "core/routing/help_page_opener.h"
#include "l10n/app_localizations_provider.h"
#include "core/routing/router.h"

#include <QRegularExpression>

#include <algorithm>

namespace tolva {

HandsFreeScreenModel::HandsFreeScreenModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // Without a container nothing is watched, and the state keeps its defaults.
    if (!hasContainer())
        return;
    watch(handsFreeControllerProvider, [this](const HandsFreeState &state) {
        _state = state;
        emit changed();
    });
    watch(reverseLearningProvider, [this](const AsyncValue<ReverseLearning> &value) {
        // While loading or after an error, reversal counts as off.
        _reverse = value.hasValue() ? value.value() : ReverseLearning{};
        emit changed();
    });
    // Only a new emission is needed, so labels are rebuilt in the new language.
    watch(appLocalizationsProvider, [this](const auto &) { emit changed(); });
}

HandsFreeController *HandsFreeScreenModel::controller() const
{
    return hasContainer() && !loadFailed() ? readNotifier(handsFreeControllerProvider) : nullptr;
}

QString HandsFreeScreenModel::phase() const
{
    switch (_state.phase) {
    case HandsFreePhase::settings:
        return QStringLiteral("settings");
    case HandsFreePhase::question:
        return QStringLiteral("question");
    case HandsFreePhase::answer:
        return QStringLiteral("answer");
    }
    return QStringLiteral("settings");
}

bool HandsFreeScreenModel::reversed() const
{
    return _state.current && handsFreeReversed(_reverse, *_state.current);
}

QString HandsFreeScreenModel::prompt() const
{
    if (!_state.current)
        return {};
    const CardRow &card = _state.current->card;
    // Reversed, the prompt is the original and the answer the translation; HTML is stripped for
    // display.
    return stripHtml((reversed() ? card.original : card.translation).value_or(QString()));
}

QString HandsFreeScreenModel::answer() const
{
    if (!_state.current)
        return {};
    const CardRow &card = _state.current->card;
    return stripHtml((reversed() ? card.translation : card.original).value_or(QString()));
}

QString HandsFreeScreenModel::cardMode() const
{
    switch (_state.cardMode) {
    case HandsFreeCardMode::learnt:
        return QStringLiteral("learnt");
    case HandsFreeCardMode::favourite:
        return QStringLiteral("favourite");
    case HandsFreeCardMode::newCards:
        return QStringLiteral("newCards");
    }
    return QStringLiteral("learnt");
}

const std::vector<int> &HandsFreeScreenModel::countChoices()
{
    static const std::vector<int> choices{10, 20, 30, 50, 100, 200};
    return choices;
}

const std::vector<int> &HandsFreeScreenModel::thinkingChoices()
{
    static const std::vector<int> choices{1, 2, 3, 5, 10, 15, 20};
    return choices;
}

QVariantList HandsFreeScreenModel::countOptions() const
{
    QVariantList out;
    for (int n : countChoices())
        out.append(QVariantMap{{QStringLiteral("value"), n}, {QStringLiteral("label"), QString::number(n)}});
    return out;
}

int HandsFreeScreenModel::countIndex() const
{
    const auto &choices = countChoices();
    auto it = std::find(choices.begin(), choices.end(), _state.cardCount);
    // A stored count that matches no choice, such as 40, selects the entry for 50, index 3.
    if (it == choices.end())
        it = std::find(choices.begin(), choices.end(), 50);
    return int(it - choices.begin());
}

QVariantList HandsFreeScreenModel::thinkingOptions() const
{
    QVariantList out;
    const QString unit = hasContainer() ? modelTexts(*this)->message(QStringLiteral("seconds")) : QString();
    for (int n : thinkingChoices()) {
        out.append(QVariantMap{{QStringLiteral("value"), n},
                               {QStringLiteral("label"), QString::number(n) + QLatin1Char(' ') + accordUnit(n, unit)}});
    }
    return out;
}

int HandsFreeScreenModel::thinkingIndex() const
{
    // A stored time between two entries (4 s after a migration) matches none of them.
    const int seconds = std::clamp(_state.thinkingSeconds, 1, 20);
    const auto &choices = thinkingChoices();
    const auto it = std::find(choices.begin(), choices.end(), seconds);
    // -1 leaves the selector without a selection.
    return it == choices.end() ? -1 : int(it - choices.begin());
}

void HandsFreeScreenModel::mainAction()
{
    auto *c = controller();
    if (!c)
        return;
    // While playing, the action pauses; in the settings it starts a run; paused mid-run it
    // resumes.
    if (_state.playing)
        startDetached(c->pause());
    else if (_state.phase == HandsFreePhase::settings)
        startDetached(c->start());
    else
        startDetached(c->resume());
}

void HandsFreeScreenModel::previous()
{
    // Ignored at the first card and in the settings.
    if (auto *c = controller(); c && _state.canPrevious && _state.phase != HandsFreePhase::settings)
        startDetached(c->previous());
}

void HandsFreeScreenModel::replay()
{
    if (auto *c = controller(); c && _state.phase != HandsFreePhase::settings)
        c->replay();
}

void HandsFreeScreenModel::openSettings()
{
    if (auto *c = controller(); c && _state.phase != HandsFreePhase::settings)
        startDetached(c->openSettings());
}

void HandsFreeScreenModel::setCardCount(int count)
{
    if (auto *c = controller())
        startDetached(c->setCardCount(count));
}

void HandsFreeScreenModel::setCardMode(const QString &mode)
{
    auto *c = controller();
    if (!c)
        return;
    // An unknown text falls back to learnt.
    if (mode == QLatin1String("favourite"))
        startDetached(c->setCardMode(HandsFreeCardMode::favourite));
    else if (mode == QLatin1String("newCards"))
        startDetached(c->setCardMode(HandsFreeCardMode::newCards));
    else
        startDetached(c->setCardMode(HandsFreeCardMode::learnt));
}

void HandsFreeScreenModel::setThinkingSeconds(int seconds)
{
    if (auto *c = controller())
        startDetached(c->setThinkingSeconds(seconds));
}

void HandsFreeScreenModel::openHelp()
{
    if (hasContainer())
        if (const HelpPageOpener open = read(helpPageOpenerProvider))
            startDetached(open(QStringLiteral("1642955")));
}

void HandsFreeScreenModel::back()
{
    if (!hasContainer())
        return;
    // When not playing, the page leaves at once; while playing it asks first, and answerLeave does
    // the leaving.
    if (!_state.playing) {
        leave();
        return;
    }
    const auto texts = modelTexts(*this);
    emit leaveConfirmRequested(texts->message(QStringLiteral("askConfirmationLeavingLearningTitle")),
                               texts->message(QStringLiteral("handsFreeLeaveMsg")), texts->message(QStringLiteral("yes")),
                               texts->message(QStringLiteral("no")));
}

void HandsFreeScreenModel::answerLeave(bool leave)
{
    if (leave && hasContainer())
        this->leave();
}

void HandsFreeScreenModel::leave()
{
    // Opened from the More tab's menu it is the branch's only page: back leads to the menu.
    const RouterPtr router = read(routerProvider);
    // When there is no page to pop back to, the router goes to the settings.
    if (router && !router->pop())
        router->go(QStringLiteral("/settings"));
}

} // namespace tolva
