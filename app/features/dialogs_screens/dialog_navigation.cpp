/*
 * Moves between the dialogue pages and names and numbers the steps. Each move reads the progress
 * notifier and the router through the calling model and returns without doing anything when either
 * is missing. When both are there, the step is written into the progress before the router moves.
 * The step labels are localized messages, and the two subtitle steps get language names filled in.
 */
#include "features/dialogs_screens/dialog_navigation.h"

#include "features/product/current_course.h"
#include "core/utils/html_text.h"
#include "features/dialogs_screens/dialog_providers.h"
#include "features/localization/app_locale.h"
#include "l10n/language_labels.h"
#include "l10n/app_localizations_provider.h"
#include "core/routing/router.h"
#include "core/routing/push_dialog_start.h"

#include <QRegularExpression>

#include <algorithm>

namespace tolva {

void openDialog(const ProviderModel &model, const QString &dialogId)
{
    auto *progress = model.readNotifier(dialogProgressProvider);
    const RouterPtr router = model.read(routerProvider);
    if (!progress || !router)
        return;
    // Step 1 is recorded whatever the progress held before, so reopening a finished dialogue
    // starts it over.
    progress->set(dialogId, DialogMode::audio);
    pushDialogStart(*router, dialogId);
}

void playDialogStep(const ProviderModel &model, const QString &dialogId, DialogMode mode)
{
    auto *progress = model.readNotifier(dialogProgressProvider);
    const RouterPtr router = model.read(routerProvider);
    if (!progress || !router)
        return;
    progress->set(dialogId, mode);
    // The play page's path is "/dialogs/<id>/play/<segment>", and the segment comes from the same
    // routeSegment that the steps page parses back.
    router->pushPage(QStringLiteral("/dialogs/") + dialogId + QStringLiteral("/play/") + routeSegment(mode));
}

void leaveDialogStep(const ProviderModel &model, const QString &dialogId, DialogMode mode, std::optional<DialogMode> advanceTo)
{
    auto *progress = model.readNotifier(dialogProgressProvider);
    const RouterPtr router = model.read(routerProvider);
    if (!progress || !router)
        return;
    // Without advanceTo the recorded step is left as it was.
    if (advanceTo)
        progress->set(dialogId, *advanceTo);
    // Popping uncovers the steps page under the play page. The go below is only used when the play
    // page sits alone on the stack.
    if (router->canPop()) {
        router->pop();
        return;
    }
    // For example, leaving audioTrad with advanceTo chooseCard lands on chooseCard's steps path;
    // without advanceTo it lands on audioTrad's own.
    router->go(QStringLiteral("/dialogs/") + dialogId + QStringLiteral("/steps/") + routeSegment(advanceTo.value_or(mode)));
}

void leaveDialog(const ProviderModel &model, const QString &dialogId)
{
    // Back to where the dialogue was opened (its list, the home, a session's end) with the
    // dialogue's own pages gone; the list of dialogues when nothing lies below them.
    const RouterPtr router = model.read(routerProvider);
    if (!router)
        return;
    // The trailing slash keeps dialogue "4" from matching the pages of dialogue "42".
    const QString own = QStringLiteral("/dialogs/") + dialogId + QLatin1Char('/');
    bool left = false;
    // Pops only while the top page belongs to this dialogue. A false return from pop ends the loop
    // at the bottom of the stack.
    while (router->path().startsWith(own) && router->pop())
        left = true;
    // The list is the fallback when nothing was popped, or when the stack bottomed out still on
    // one of this dialogue's pages.
    if (!left || router->path().startsWith(own))
        router->go(QStringLiteral("/dialogs"));
}

QString dialogStepLabel(const AppLocalizations &texts, const QString &targetLanguage, const QString &translationLanguage,
                        DialogMode mode)
{
    switch (mode) {
    case DialogMode::audio:
        return texts.message(QStringLiteral("dialogStep1"));
    case DialogMode::audioOst:
    case DialogMode::audioTrad: {
        // The spans are empty placeholders for a blank and the language's name.
        static const QRegularExpression original(QStringLiteral("<span class=\"originalLngName\">[^<]*</span>"));
        static const QRegularExpression translation(QStringLiteral("<span class=\"translationLngName\">[^<]*</span>"));
        QString text = texts.message(mode == DialogMode::audioOst ? QStringLiteral("dialogStep2") : QStringLiteral("dialogStep3"));
        // The whole span is replaced by a blank and the label. Each replacement is applied to both
        // messages, so either message may hold either span.
        text.replace(original, QLatin1Char(' ') + languageLabel(texts, targetLanguage));
        text.replace(translation, QLatin1Char(' ') + languageLabel(texts, translationLanguage));
        // stripHtml removes whatever markup is left after the spans are filled in.
        return stripHtml(text);
    }
    case DialogMode::chooseCard:
    // finished shares chooseCard's label, because it counts as the last step done.
    case DialogMode::finished:
        return texts.message(QStringLiteral("dialogStep4"));
    }
    return {};
}

QString dialogStepLabel(const ProviderModel &model, DialogMode mode)
{
    // The subtitles are the cards' translations: name their language, which is not the interface's
    // when the interface speaks the learned language.
    return dialogStepLabel(*modelTexts(model), model.read(targetLanguageProvider), model.read(translationLanguageProvider), mode);
}

int dialogStepPosition(DialogMode mode)
{
    // The step order is the enum's declaration order: audio 0, audioOst 1, audioTrad 2, chooseCard
    // 3, finished 4.
    return int(mode);
}

int dialogStepNumber(DialogMode mode)
{
    // Capped at chooseCard's number: audio gives 1, chooseCard gives 4, and finished also gives 4
    // rather than 5.
    return std::min(dialogStepPosition(mode) + 1, dialogStepPosition(DialogMode::chooseCard) + 1);
}

} // namespace tolva
