#pragma once

// Progress of a course or interface-language switch. Only the idle phase exists until the
// switcher is built.

#include "core/state/provider_container.h"

namespace tolva {

enum class LanguageSwitchPhase { idle, downloading, installing, done, failed };

class LanguageSwitchProgress : public Notifier<LanguageSwitchPhase> {
public:
    LanguageSwitchPhase build() override { return LanguageSwitchPhase::idle; }
    void set(LanguageSwitchPhase phase) { setState(phase); }
};

extern const NotifierProvider<LanguageSwitchProgress> languageSwitchProgressProvider;

} // namespace tolva
