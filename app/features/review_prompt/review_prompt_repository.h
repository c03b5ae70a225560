#pragma once

// The review prompt's history and signals in the device-wide store.

#include "features/device_settings/global_param_store.h"
#include "features/review_prompt/review_prompt_state.h"

#include <memory>

namespace tolva {

class ReviewPromptRepository {
public:
    explicit ReviewPromptRepository(std::shared_ptr<GlobalParamStore> store);

    QCoro::Task<ReviewPromptState> state() const;
    QCoro::Task<void> recordSession(QDateTime now) const;
    QCoro::Task<void> recordRequest(QDateTime now) const;
    // Whole days since the device's first run, none while it is unknown.
    QCoro::Task<std::optional<int>> daysSinceInstall(QDateTime now) const;
    QCoro::Task<std::optional<QDateTime>> lastErrorAt() const;
    QCoro::Task<void> recordErrorAt(QDateTime time) const;
    QCoro::Task<std::optional<QDateTime>> lastSupportOpenedAt() const;

private:
    std::shared_ptr<GlobalParamStore> _store;
};

extern const Provider<std::shared_ptr<ReviewPromptRepository>> reviewPromptRepositoryProvider;

} // namespace tolva
