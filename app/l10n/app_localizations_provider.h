#pragma once

// The message table of the current interface language, for C++ models and services: the
// interface locale (appLocaleProvider) matched against the seven languages, English when it
// is none of them.

#include "core/state/provider_container.h"
#include "l10n/app_localizations.h"

#include <memory>

namespace tolva {

extern const Provider<std::shared_ptr<const AppLocalizations>> appLocalizationsProvider;

} // namespace tolva
