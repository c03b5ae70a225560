#pragma once

// The synchronisation and account server of the trial services, as the tests use it.

#include "local_services/local_sync_server.h"

namespace tolva::test {
using services::LocalSyncServer;
} // namespace tolva::test
