#pragma once

// Moving between the dialogue pages, and the steps' names. Each move first records the step
// reached in the dialogue progress (in memory only).

#include "core/state/provider_container.h"
#include "features/dialogs/dialog_line.h"

#include <QString>

#include <optional>

namespace tolva {

class AppLocalizations;

// Starts a dialogue at step 1 whatever step it had reached: the steps page, with the first
// listening step above it.
void openDialog(ProviderContainer &container, const QString &dialogId);
void playDialogStep(ProviderContainer &container, const QString &dialogId, DialogMode mode);
// Back to the steps page: pops the play page, or replaces it with the steps page of
// `advanceTo` (else `mode`) when nothing is under it.
void leaveDialogStep(ProviderContainer &container, const QString &dialogId, DialogMode mode,
                     std::optional<DialogMode> advanceTo = std::nullopt);
// A finished dialogue: its pages go, back to where it was opened; the dialogues' list when
// nothing lies below them.
void leaveDialog(ProviderContainer &container, const QString &dialogId);

// The step's name; the subtitle steps name their language (the learned one, or the cards'
// translation language).
QString dialogStepLabel(const AppLocalizations &texts, const QString &targetLanguage, const QString &translationLanguage,
                        DialogMode mode);
QString dialogStepLabel(ProviderContainer &container, DialogMode mode);

// 0 for `audio` up to 4 for `finished`.
int dialogStepPosition(DialogMode mode);
// The step's number as the learner reads it, 1 to 4: `finished` is the last step done, not a
// fifth one.
int dialogStepNumber(DialogMode mode);

} // namespace tolva
