#pragma once

#include "core/state/provider_container.h"

namespace tolva {

// The state container's observer: every provider failure becomes an error log line.
class ProviderCrashLogger final : public ProviderObserver {
public:
    explicit ProviderCrashLogger(QString tag = QStringLiteral("state"))
        : _tag(std::move(tag))
    {
    }
    void providerDidFail(const ProviderBase &provider, std::exception_ptr error) override;

    static ProviderCrashLogger *instance();

private:
    QString _tag;
};

} // namespace tolva
