#pragma once

// The current interface locale. It starts with the device's language when that is one of the
// seven interface languages, else English; the start-up then restores the stored choice.

#include "core/state/provider_container.h"

#include <QLocale>

namespace tolva {

class AppLocale : public Notifier<QLocale> {
public:
    QLocale build() override;
    // Every watcher rebuilds (the shell switches its message tables, the translation language
    // is recomputed); then the platform hook is told, without waiting.
    void set(const QLocale &locale);
};

extern const NotifierProvider<AppLocale> appLocaleProvider;

// The language in which card translations are shown.
extern const Provider<QString> translationLanguageProvider;

} // namespace tolva
