#include "features/sharing/shared_text_intake.h"

#include "navigation/app_router.h"

#include <QUrl>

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
    const QString word = QString::fromLatin1(QUrl::toPercentEncoding(text.trimmed()));
    router->pushPage(QStringLiteral("/explore/card/new?word=") + word);
}

} // namespace tolva
