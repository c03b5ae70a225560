/*
 * Resolves to none in every case, so the boot never starts a recovery.
 */
#include "core/storage/legacy_local_storage.h"

namespace tolva {

QCoro::Task<std::shared_ptr<LegacyLocalStorageRecovery>> LegacyLocalStorageRecovery::start(std::shared_ptr<GlobalParamStore>)
{
    co_return std::shared_ptr<LegacyLocalStorageRecovery>{};
}

} // namespace tolva
