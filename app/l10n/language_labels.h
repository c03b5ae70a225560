#pragma once

// Localised names of languages.

#include "l10n/app_localizations.h"

namespace tolva {

// The name used in running text ("anglais" in French); the title for languages without one.
QString languageLabel(const AppLocalizations &texts, const QString &code);
// The capitalised name; the code itself for a language without a name.
QString languageTitle(const AppLocalizations &texts, const QString &code);

// `text` with every `placeholder` replaced by the language name `name`. French, Spanish,
// Italian, Portuguese and Polish write a language name in lower case inside a sentence ("en
// anglais", "votre anglais") and with a capital at the start of one ("Anglais : ..."); in those
// languages the name's first letter follows its place. Markup before the placeholder does not
// count.
QString withLanguageName(const AppLocalizations &texts, QString text, const QString &placeholder, const QString &name);
// The same for the interface language of code `uiLanguage` ("fr", ...).
QString withLanguageName(const QString &uiLanguage, QString text, const QString &placeholder, const QString &name);

} // namespace tolva
