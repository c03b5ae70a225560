#pragma once

// The support chat for the signed-in learner. For now the opening is recorded; the support
// chat completes it.

namespace tolva {

void openCrispSupport();
int crispSupportOpenCount();

} // namespace tolva
