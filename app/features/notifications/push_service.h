#pragma once

// The push service's deep link: a push message opened before the application was ready
// leaves its location here; the shell performs it on the next resume, through the router.

#include "core/state/provider_container.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tolva {

class AppRouter;

class PushService {
public:
    void setPendingDeeplink(QString location) { _pending = std::move(location); }
    // Reads the stored deep link, removes it and opens it.
    QCoro::Task<void> consumePendingDeeplink(std::shared_ptr<AppRouter> router);
    int consumeCalls() const { return _consumeCalls; }

    // Moves the push subscription to the topic of the learning language. Least form: the
    // language is only recorded until the push messages are built.
    QCoro::Task<void> syncLanguageTopic(QString language);
    const QStringList &languageTopicSyncs() const { return _languageTopicSyncs; }

private:
    std::optional<QString> _pending;
    int _consumeCalls = 0;
    QStringList _languageTopicSyncs;
};

extern const Provider<std::shared_ptr<PushService>> pushServiceProvider;

} // namespace tolva
