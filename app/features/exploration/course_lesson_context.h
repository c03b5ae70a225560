#pragma once

// The context in which lesson and help pages are drawn for the current course.

#include "core/state/provider_container.h"
#include "core/state/provider_scope.h"
#include "features/exploration/lesson_html.h"

#include <QString>

#include <optional>

namespace tolva {

// The context of a page for the current course: its learning language, its specialisation
// and the learner's variables (language name, and the card counts once they are known). The
// language is named in `pageLanguage`, the language the page is written in (a course's lessons
// are in its translation language); in the interface language when none is given.
LessonContext currentLessonContext(ProviderContainer &container, const std::optional<QString> &pageLanguage = std::nullopt);
// The same read by a screen's model (ProviderModel::read).
LessonContext currentLessonContext(const ProviderModel &model, const std::optional<QString> &pageLanguage = std::nullopt);

} // namespace tolva
