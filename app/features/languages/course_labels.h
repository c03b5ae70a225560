#pragma once

// The names the learner sees for a course and for a learning objective.

#include "core/course.h"
#include "l10n/app_localizations.h"

namespace tolva {

// The long name of a specialised course ("English Business"); for any other course the title
// of its learning language.
QString courseLabel(const AppLocalizations &texts, const Course &course);
// travel, speak, business, study, exam, medic; anything else is the varied objective.
QString objectiveLabel(const AppLocalizations &texts, const QString &objective);

} // namespace tolva
