#pragma once

// The single analytics interface. The instance does nothing until the start-up installs the
// backends. Operations a backend does not override do nothing.
//
// Only the operations used so far are declared here; the full event table, the product
// analytics backend and the composite come with the analytics service itself.

#include <QString>

#include <memory>

namespace tolva {

class Analytics {
public:
    virtual ~Analytics() = default;

    static Analytics &instance();
    static std::shared_ptr<Analytics> sharedInstance();
    static void setInstance(std::shared_ptr<Analytics> analytics);

    virtual void logErrorShown(const QString &screen, const QString &errorType)
    {
        (void)screen;
        (void)errorType;
    }
};

class NoopAnalytics final : public Analytics {};

} // namespace tolva
