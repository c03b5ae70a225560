/*
 * Exposes the current foreground push from foregroundPushProvider as QML properties and passes the
 * dialog's answer back; construction attaches the view and destruction detaches it.
 */
#include "features/notifications/foreground_push_model.h"

#include "features/notifications/push_service.h"

namespace tolva {

ForegroundPushModel::ForegroundPushModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    if (!hasContainer())
        return;
    if (auto *push = readNotifier(foregroundPushProvider))
        push->attachView();
    watch(foregroundPushProvider, [this](const std::optional<ForegroundPush> &push) {
        _showing = push.has_value();
        _title = push ? push->title : QString();
        _body = push ? push->body.value_or(QString()) : QString();
        // A missing body becomes an empty string; hasAction only tests whether an action is
        // present.
        _hasAction = push && push->action;
        emit changed();
    });
}

ForegroundPushModel::~ForegroundPushModel()
{
    // Detaches only when there is a container and loading did not fail, balancing the attach made
    // in the constructor.
    if (auto *push = hasContainer() && !loadFailed() ? readNotifier(foregroundPushProvider) : nullptr)
        push->detachView();
}

void ForegroundPushModel::answer(const QVariant &result)
{
    // An answer that arrives while nothing is shown is dropped.
    if (!hasContainer() || !_showing)
        return;
    // Only a real boolean true confirms; a string "true", a number or null all count as false.
    const bool confirmed = result.typeId() == QMetaType::Bool && result.toBool();
    if (auto *push = readNotifier(foregroundPushProvider))
        push->answer(confirmed);
}

} // namespace tolva
