#pragma once

// The content store of the trial services, as the tests use it.

#include "local_services/local_content_store.h"

namespace tolva::test {
using services::CannedResponse;
using services::LocalContentStore;
using services::RecordedRequest;
} // namespace tolva::test
