#pragma once

// What the shell needs of the web platforms: whether the web-academy entry shows (only with a
// cached sign-on token; none is cached yet) and the opening of an academy page, recorded for
// now. The web platforms complete them.

#include "core/state/provider_container.h"

#include <QStringList>

namespace tolva {

extern const FutureProvider<bool> academyTabVisibleProvider;

void openAcademyPage(const QString &path, const QString &title);

// The interface languages that the web academy offers: only these go into its "lang=" part.
inline constexpr const char *kAcademyLanguages[] = {"en", "fr", "es", "it", "de", "pt"};

// The academy's language query: "?" followed by "lang=" and the interface language (only one
// the academy offers) and "target_lang=" and the learning language (only when not empty),
// joined with "&"; the empty text when neither applies.
QString academyLangQuery(const QString &uiLanguage, const QString &targetLanguage);
QStringList openedAcademyPages();

} // namespace tolva
