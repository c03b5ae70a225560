#pragma once

// The tutorials already seen on this device (the device-wide list kept in the keychain). The
// tutorial runner, the help page's reset and the settings' reset all go through it.

#include "core/state/provider_container.h"

#include <QCoroTask>

#include <memory>

namespace tolva {

class GlobalParamStore;

class TutorialRepository {
public:
    explicit TutorialRepository(std::shared_ptr<GlobalParamStore> store)
        : _store(std::move(store))
    {
    }
    QCoro::Task<bool> hasSeen(QString id) const;
    QCoro::Task<void> markSeen(QString id) const;
    // Every tutorial shows again.
    QCoro::Task<void> resetAll() const;

private:
    std::shared_ptr<GlobalParamStore> _store;
};

extern const Provider<std::shared_ptr<TutorialRepository>> tutorialRepositoryProvider;

} // namespace tolva
