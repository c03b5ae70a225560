/*
 * Registers a provider that builds a fresh ReviewPrompt, which only counts session ends and
 * requests.
 */
#include "features/review/review_prompt.h"

namespace tolva {

const Provider<std::shared_ptr<ReviewPrompt>> reviewPromptProvider(QStringLiteral("reviewPromptProvider"),
                                                                   [](Ref &) { return std::make_shared<ReviewPrompt>(); });

} // namespace tolva
