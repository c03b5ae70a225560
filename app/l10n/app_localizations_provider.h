#pragma once

// The message table of the current interface language, for C++ models and services: the
// interface locale (appLocaleProvider) matched against the seven languages, English when it
// is none of them.

#include "core/state/provider_container.h"
#include "core/state/provider_scope.h"
#include "l10n/app_localizations.h"

#include <QString>

#include <memory>

namespace tolva {

extern const Provider<std::shared_ptr<const AppLocalizations>> appLocalizationsProvider;

// What a screen model shows: the texts and interface-language code of its container; without
// one (a model made outside the application, as previews are) the English texts and "en", the
// default interface language, so that the two always agree. When they cannot be read, the
// model's load fails (ProviderModel::read) and the English texts stand in: never null.
std::shared_ptr<const AppLocalizations> modelTexts(const ProviderModel &model);
QString modelUiLanguageCode(const ProviderModel &model);

} // namespace tolva
