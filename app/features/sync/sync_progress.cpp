/*
 * Turns a sync's progress into a plain map and back, renders it as log text, and carries maps from
 * any thread to the container's thread, where they set syncProgressProvider.
 * SyncProgressPort::send posts a queued call and checks the shared State both before posting and
 * inside the call. A message sent after the port closes, or after the container is destroyed, is
 * dropped. fromMap is the only filter: a map without a valid phase is ignored.
 */
#include "features/sync/sync_progress.h"

#include "core/errors.h"

#include <QMetaObject>

namespace tolva {

const NotifierProvider<SyncProgressNotifier> syncProgressProvider(QStringLiteral("syncProgressProvider"));

namespace {
// An absent count becomes an invalid QVariant, which countFrom reads back as none.
QVariant optionalCount(const std::optional<qint64> &v)
{
    return v ? QVariant(*v) : QVariant();
}

// A key that is missing, null or not an integer reads as none. For example, "abc" gives none.
std::optional<qint64> countFrom(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QString phaseName(SyncPhase phase)
{
    switch (phase) {
    case SyncPhase::contacting:
        return QStringLiteral("contacting");
    case SyncPhase::downloading:
        return QStringLiteral("downloading");
    case SyncPhase::installing:
        return QStringLiteral("installing");
    case SyncPhase::done:
        return QStringLiteral("done");
    }
    return {};
}
} // namespace

QVariantMap SyncProgress::toMap() const
{
    return {{QStringLiteral("phase"), int(phase)},
            {QStringLiteral("receivedBytes"), receivedBytes},
            {QStringLiteral("totalBytes"), optionalCount(totalBytes)},
            {QStringLiteral("appliedRows"), appliedRows},
            {QStringLiteral("totalRows"), optionalCount(totalRows)},
            {QStringLiteral("cardCount"), optionalCount(cardCount)}};
}

SyncProgress SyncProgress::fromMap(const QVariantMap &map)
{
    const auto phase = countFrom(map, QStringLiteral("phase"));
    // The phase must be a SyncPhase index from 0 to 3. A missing phase, or a phase of 4, throws
    // FormatError.
    if (!phase || *phase < 0 || *phase > 3)
        throw FormatError(QStringLiteral("phase de synchronisation inconnue : ") + map.value(QStringLiteral("phase")).toString());
    SyncProgress p;
    p.phase = SyncPhase(*phase);
    // Missing progress counts become 0, while missing totals stay none.
    p.receivedBytes = countFrom(map, QStringLiteral("receivedBytes")).value_or(0);
    p.totalBytes = countFrom(map, QStringLiteral("totalBytes"));
    p.appliedRows = countFrom(map, QStringLiteral("appliedRows")).value_or(0);
    p.totalRows = countFrom(map, QStringLiteral("totalRows"));
    p.cardCount = countFrom(map, QStringLiteral("cardCount"));
    return p;
}

QString SyncProgress::toString() const
{
    // Unknown totals print as "?", as in "SyncProgress(downloading, 512/? o, 0/? lignes)".
    const auto orUnknown = [](const std::optional<qint64> &v) { return v ? QString::number(*v) : QStringLiteral("?"); };
    return QStringLiteral("SyncProgress(") + phaseName(phase) + QStringLiteral(", ") + QString::number(receivedBytes) +
           QLatin1Char('/') + orUnknown(totalBytes) + QStringLiteral(" o, ") + QString::number(appliedRows) + QLatin1Char('/') +
           orUnknown(totalRows) + QStringLiteral(" lignes)");
}

void SyncProgressPort::send(QVariant message) const
{
    if (_state->closed)
        return;
    // The lambda holds its own copy of the shared state, so the state outlives the port until the
    // call runs.
    auto state = _state;
    QObject *context = state->container.data();
    if (!context)
        return;
    QMetaObject::invokeMethod(
        context,
        [state, message = std::move(message)] {
            // Checked again here because the port may close, or the container may be destroyed,
            // between posting and running.
            if (state->closed || !state->container || message.typeId() != QMetaType::QVariantMap)
                return;
            SyncProgress progress;
            try {
                progress = SyncProgress::fromMap(message.toMap());
            } catch (const FormatError &) {
                return; // not a progress message
            }
            state->container->readNotifier(syncProgressProvider).set(progress);
        },
        Qt::QueuedConnection);
}

} // namespace tolva
