#pragma once

// Help pages: titled pages of the shipped help file, drawn by the lesson page renderer in a
// bottom sheet, in the interface language (else English, else French). Their buttons open the
// support chat and show the tutorials again.

#include "core/state/provider_container.h"
#include "features/exploration/lesson_html.h"

#include <QCoroTask>

#include <functional>

namespace tolva {

// Opens a help page by its id; completes when its sheet closed, or at once when nothing is
// shown (no such page, no text, or no host to show it). A malformed help file fails the task.
using HelpPageOpener = std::function<QCoro::Task<void>(QString pageId)>;
extern const Provider<HelpPageOpener> helpPageOpenerProvider;

QCoro::Task<void> showTolvaHelpPage(ProviderContainer *container, QString pageId);

// The context of a page for the current course: its learning language, its specialisation
// and the learner's variables (language name, and the card counts once they are known). The
// language is named in `pageLanguage`, the language the page is written in (a course's lessons
// are in its translation language); in the interface language when none is given.
LessonContext currentLessonContext(ProviderContainer &container, const std::optional<QString> &pageLanguage = std::nullopt);

} // namespace tolva
