#pragma once

// The first rewrite kept one course in one file, "quendrel.db" in the documents folder: it
// gets the per-course name of its learning language once.

#include "features/device_settings/global_param_store.h"

namespace tolva {

// Never throws: a failure is logged and the next start tries again.
QCoro::Task<void> migrateLegacySingleDatabaseIfNeeded(std::shared_ptr<GlobalParamStore> store);

} // namespace tolva
