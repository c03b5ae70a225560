#pragma once

// Localised names of languages.

#include "l10n/app_localizations.h"

namespace tolva {

// The name used in running text ("anglais" in French); the title for languages without one.
QString languageLabel(const AppLocalizations &texts, const QString &code);
// The capitalised name; the code itself for a language without a name.
QString languageTitle(const AppLocalizations &texts, const QString &code);

} // namespace tolva
