/*
 * Registers, under its own name, the provider that makes the exploration repository from the value
 * of appDatabaseProvider, read through ref.watch.
 */
#include "features/exploration/exploration_services.h"

#include "core/database/db_holder.h"

namespace tolva {

const Provider<std::shared_ptr<ExplorationRepository>> explorationRepositoryProvider(
    QStringLiteral("explorationRepositoryProvider"),
    [](Ref &ref) { return std::make_shared<ExplorationRepository>(ref.watch(appDatabaseProvider)); });

} // namespace tolva
