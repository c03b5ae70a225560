#include "core/state/provider_scope.h"

#include "core/log.h"

namespace tolva {

void ProviderModel::failLoad(std::exception_ptr error) const
{
    // The first failure is the screen's; what fails after it usually follows from it, and a
    // getter that QML evaluates again would repeat it in the log.
    if (_loadError)
        return;
    _loadError = error;
    // Logged as an error, which also records a crash report.
    logError(QStringLiteral("screen"), QStringLiteral("Chargement de %1 impossible").arg(QString::fromLatin1(metaObject()->className())),
             error);
    // Told from the event loop: a read may fail while QML evaluates a binding.
    QPointer<ProviderModel> self(const_cast<ProviderModel *>(this));
    QMetaObject::invokeMethod(
        self.data(),
        [self] {
            if (!self)
                return;
            emit self->loadFailedChanged();
            emit ModelLoadFailures::instance().failed(self.data());
        },
        Qt::QueuedConnection);
}

ModelLoadFailures &ModelLoadFailures::instance()
{
    static ModelLoadFailures failures;
    return failures;
}

} // namespace tolva
