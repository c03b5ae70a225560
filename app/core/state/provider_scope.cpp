#include "core/state/provider_scope.h"

#include "core/log.h"

namespace tolva {

void ProviderModel::failLoad(std::exception_ptr error)
{
    logError(QStringLiteral("screen"), QStringLiteral("Chargement de %1 impossible").arg(QString::fromLatin1(metaObject()->className())),
             error);
    if (_loadError)
        return;
    _loadError = std::move(error);
    emit loadFailedChanged();
}

} // namespace tolva
