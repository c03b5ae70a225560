#include "core/routing/push_dialog_start.h"

#include "core/routing/router.h"

namespace tolva {

void pushDialogStart(Router &router, const QString &id)
{
    // Neither push is awaited: the playback lands above the steps at once.
    router.pushPage(QStringLiteral("/dialogs/") + id + QStringLiteral("/steps/audio"));
    router.pushPage(QStringLiteral("/dialogs/") + id + QStringLiteral("/play/audio"), QStringLiteral("first"));
}

} // namespace tolva
