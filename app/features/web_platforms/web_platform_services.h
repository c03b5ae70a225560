#pragma once

// What the shell needs of the web platforms: whether the web-academy entry shows (only with a
// cached sign-on token; none is cached yet) and the opening of an academy page, recorded for
// now. The web platforms complete them.

#include "core/state/provider_container.h"

#include <QStringList>

namespace tolva {

extern const FutureProvider<bool> academyTabVisibleProvider;

void openAcademyPage(const QString &path, const QString &title);
QStringList openedAcademyPages();

} // namespace tolva
