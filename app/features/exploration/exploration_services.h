#pragma once

// What the start-up needs of exploration: the repository that browsing screens read, rebuilt
// when content is installed again. The browsing screens complete it.

#include "core/database/app_database.h"
#include "core/state/provider_container.h"

namespace tolva {

class ExplorationRepository {
public:
    explicit ExplorationRepository(AppDatabasePtr db)
        : _db(std::move(db))
    {
    }
    const AppDatabasePtr &database() const { return _db; }

private:
    AppDatabasePtr _db;
};

extern const Provider<std::shared_ptr<ExplorationRepository>> explorationRepositoryProvider;

} // namespace tolva
