#include "features/sharing/shared_text_intake.h"

#include "core/utils/query_value.h"
#include "navigation/app_router.h"

namespace tolva {

SharedTextIntake &SharedTextIntake::instance()
{
    static SharedTextIntake intake;
    return intake;
}

void SharedTextIntake::start(std::weak_ptr<AppRouter> router)
{
    _router = std::move(router);
    _started = true;
}

void SharedTextIntake::dispose()
{
    _router.reset();
    _started = false;
}

void SharedTextIntake::receive(const QString &text)
{
    auto router = _router.lock();
    if (!_started || !router || text.trimmed().isEmpty())
        return;
    // The text is a query value, never part of the path.
    router->pushPage(QStringLiteral("/explore/card/new?word=") + encodeQueryValue(text.trimmed()));
}

} // namespace tolva
