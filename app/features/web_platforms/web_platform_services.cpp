#include "features/web_platforms/web_platform_services.h"

namespace tolva {
namespace {
QStringList g_opened;
}

const FutureProvider<bool> academyTabVisibleProvider(QStringLiteral("academyTabVisibleProvider"),
                                                     [](Ref) -> QCoro::Task<bool> { co_return false; });

void openAcademyPage(const QString &path, const QString &)
{
    g_opened << path;
}

QStringList openedAcademyPages()
{
    return g_opened;
}

} // namespace tolva
