#pragma once

// Recovery of the previous web application's storage. Its stages are called by the boot; the
// recovery itself comes with the import of that storage: until then nothing is found and no
// recovery runs.

#include "core/storage/global_param_store.h"

#include <memory>

namespace tolva {

class LegacyLocalStorageRecovery {
public:
    virtual ~LegacyLocalStorageRecovery() = default;
    // First stage; none when there is nothing to recover.
    static QCoro::Task<std::shared_ptr<LegacyLocalStorageRecovery>> start(std::shared_ptr<GlobalParamStore> store);
};

} // namespace tolva
