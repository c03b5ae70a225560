/*
 * Pushes the "/objective" page through the container's router and maps what it is popped with to
 * an optional bool. The opener may be called after the container that made it is gone.
 */
#include "core/routing/objective_choice_opener.h"

#include "core/routing/router.h"

#include <QPointer>

namespace tolva {

namespace {
QCoro::Task<std::optional<bool>> pushObjectiveChoice(RouterPtr router)
{
    const QVariant result = co_await router->push(QStringLiteral("/objective"));
    // A pop without a bool, such as an empty QVariant, answers none.
    if (result.typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return result.toBool();
}
} // namespace

const Provider<ObjectiveChoiceOpener> objectiveChoiceOpenerProvider(QStringLiteral("objectiveChoiceOpenerProvider"), [](Ref &ref) {
    ProviderContainer *container = &ref.container();
    QPointer<ProviderContainer> guard(container);
    return ObjectiveChoiceOpener([guard]() -> QCoro::Task<std::optional<bool>> {
        if (!guard)
            return [] () -> QCoro::Task<std::optional<bool>> { co_return std::nullopt; }();
        return pushObjectiveChoice(guard->read(routerProvider));
    });
});

} // namespace tolva
