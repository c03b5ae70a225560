#pragma once

// Texts of the learner's cards as the previous applications stored them.

#include "core/utils/text_encoding.h"

#include <QString>

namespace tolva {

// Decodes the percent-encoding of old learner texts; texts that are not validly encoded stay
// as they are, and escaped reserved characters stay escaped.
QString cleanLegacyCardField(const QString &text);

} // namespace tolva
