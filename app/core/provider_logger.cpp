/*
 * Turns each provider failure reported to the observer into an error log line under the logger's
 * tag.
 */
#include "core/provider_logger.h"

#include "core/log.h"

namespace tolva {

void ProviderCrashLogger::providerDidFail(const ProviderBase &provider, std::exception_ptr error)
{
    logError(_tag, QStringLiteral("Provider en échec : ") + provider.displayName(), error);
}

ProviderCrashLogger *ProviderCrashLogger::instance()
{
    static ProviderCrashLogger logger;
    return &logger;
}

} // namespace tolva
