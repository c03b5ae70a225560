/*
 * Defines the named provider through which the switch phase is kept.
 */
#include "features/languages/language_switch.h"

namespace tolva {

const NotifierProvider<LanguageSwitchProgress> languageSwitchProgressProvider(QStringLiteral("languageSwitchProgressProvider"));

} // namespace tolva
