#include "navigation/push_dialog_start.h"

#include "navigation/app_router.h"

namespace tolva {

void pushDialogStart(AppRouter &router, const QString &id)
{
    // Neither push is awaited: the playback lands above the steps at once.
    router.pushPage(QStringLiteral("/dialogs/") + id + QStringLiteral("/steps/audio"));
    router.pushPage(QStringLiteral("/dialogs/") + id + QStringLiteral("/play/audio"), QStringLiteral("first"));
}

} // namespace tolva
