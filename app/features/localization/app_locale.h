#pragma once

// The current interface locale.
// Minimal for now: the device's language when it is one of the seven interface languages,
// else English. The interface-language rules complete it.

#include "core/state/provider_container.h"

#include <QLocale>

namespace tolva {

class AppLocale : public Notifier<QLocale> {
public:
    QLocale build() override;
    void set(const QLocale &locale) { setState(locale); }
};

extern const NotifierProvider<AppLocale> appLocaleProvider;

} // namespace tolva
