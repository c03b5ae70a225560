#pragma once

// Polish is learnable only where a remote feature flag allows it.

#include "features/telemetry/prototype_flags.h"

#include <QSet>

namespace tolva {

inline const QString kPolishTargetFlag = QStringLiteral("polish-target");

// Reads the flag from product analytics; none while the flag is not known yet.
extern const Provider<FeatureFlagReader> polishTargetFlagReaderProvider;
// The learning languages hidden from every list: {"pl"}, or nothing when the flag is true.
// Never fails: an unknown flag after 3 s, or a failed read, keeps Polish hidden.
extern const FutureProvider<QSet<QString>> hiddenTargetLanguagesProvider;

} // namespace tolva
