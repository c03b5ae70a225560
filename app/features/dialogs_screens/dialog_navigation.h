#pragma once

// Moving between the dialogue pages, and the steps' names. Each move first records the step
// reached in the dialogue progress (in memory only). The moves are made by a screen's model,
// through whose reads they go: a provider that cannot be read fails its load, nothing moves.

#include "core/state/provider_scope.h"
#include "features/dialogs_screens/dialog_line.h"

#include <QString>

#include <optional>

namespace tolva {

class AppLocalizations;

// Starts a dialogue at step 1 whatever step it had reached: the steps page, with the first
// listening step above it.
void openDialog(const ProviderModel &model, const QString &dialogId);
void playDialogStep(const ProviderModel &model, const QString &dialogId, DialogMode mode);
// Back to the steps page: pops the play page, or replaces it with the steps page of
// `advanceTo` (else `mode`) when nothing is under it.
void leaveDialogStep(const ProviderModel &model, const QString &dialogId, DialogMode mode,
                     std::optional<DialogMode> advanceTo = std::nullopt);
// A finished dialogue: its pages go, back to where it was opened; the dialogues' list when
// nothing lies below them.
void leaveDialog(const ProviderModel &model, const QString &dialogId);

// The step's name; the subtitle steps name their language (the learned one, or the cards'
// translation language).
QString dialogStepLabel(const AppLocalizations &texts, const QString &targetLanguage, const QString &translationLanguage,
                        DialogMode mode);
QString dialogStepLabel(const ProviderModel &model, DialogMode mode);

// 0 for `audio` up to 4 for `finished`.
int dialogStepPosition(DialogMode mode);
// The step's number as the learner reads it, 1 to 4: `finished` is the last step done, not a
// fifth one.
int dialogStepNumber(DialogMode mode);

} // namespace tolva
