/*
 * Tracks foreground time with a ForegroundClock held inside a notifier whose state is the span's
 * start while counting. build makes the clock from the launch-gate provider and listens for later
 * gate changes. start, touch, setHandsFree and stop pass wall-clock times to the clock in
 * milliseconds since the epoch. recordForegroundTime stops the span and adds its seconds to the
 * statistics repository.
 */
#include "features/progress/app_foreground_since.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/log.h"
#include "features/progress/stats_repository.h"

namespace tolva {

void ForegroundClock::start(qint64 nowMs)
{
    // A resume while a span already runs keeps its start; only the last-activity mark moves.
    if (!_since)
        _since = nowMs;
    _lastActivity = nowMs;
}

void ForegroundClock::setCounting(qint64 nowMs, bool counting)
{
    // When the gate opens during a span, the span restarts at that moment, so time spent before
    // the gate opened is dropped.
    if (!_counting && counting && _since) {
        _since = nowMs;
        _lastActivity = nowMs;
    }
    _counting = counting;
}

qint64 ForegroundClock::countedUntil(qint64 nowMs) const
{
    if (_handsFree)
        return nowMs;
    // Example: last activity at 0 and now at 400000 ms gives 300000, the five-minute idle cap.
    return std::min(nowMs, _lastActivity + kIdleLimitMs);
}

std::optional<double> ForegroundClock::stop(qint64 nowMs)
{
    if (!_since)
        return std::nullopt;
    const qint64 since = *std::exchange(_since, std::nullopt);
    // A span that ends while not counting yields zero rather than none, so the caller still adds
    // it.
    if (!_counting)
        return 0.0;
    const qint64 span = countedUntil(nowMs) - since;
    return span < 0 ? 0.0 : double(span) / 1000.0;
}

std::optional<qint64> AppForegroundSince::build()
{
    const qint64 now = Clock::instance().nowMs();
    _clock.emplace(now, ref().read(foregroundCountingProvider));
    // Listened to, not watched: a change of the gate must not restart the notifier's clock.
    ref().listen(foregroundCountingProvider, [this](bool counting) {
        _clock->setCounting(Clock::instance().nowMs(), counting);
        publish();
    });
    return _clock->counting() ? _clock->since() : std::nullopt;
}

void AppForegroundSince::publish()
{
    setState(_clock->counting() ? _clock->since() : std::nullopt);
}

void AppForegroundSince::start(QDateTime now)
{
    _clock->start(now.toMSecsSinceEpoch());
    publish();
}

std::optional<double> AppForegroundSince::stop(QDateTime now)
{
    // Rereads the gate so that the clock's counting flag matches it at the moment of stopping.
    _clock->setCounting(now.toMSecsSinceEpoch(), ref().read(foregroundCountingProvider));
    const auto seconds = _clock->stop(now.toMSecsSinceEpoch());
    setState(std::nullopt);
    return seconds;
}

void AppForegroundSince::touch(QDateTime now)
{
    _clock->touch(now.toMSecsSinceEpoch());
}

void AppForegroundSince::setHandsFree(QDateTime now, bool playing)
{
    _clock->setHandsFree(now.toMSecsSinceEpoch(), playing);
}

QDateTime AppForegroundSince::countedUntil(QDateTime now) const
{
    return QDateTime::fromMSecsSinceEpoch(_clock->countedUntil(now.toMSecsSinceEpoch()));
}

const NotifierProvider<AppForegroundSince> appForegroundSinceProvider(QStringLiteral("appForegroundSinceProvider"));

QCoro::Task<void> recordForegroundTime(ProviderContainer *container)
{
    std::exception_ptr failure;
    try {
        const auto span = container->readNotifier(appForegroundSinceProvider).stop(Clock::instance().now());
        // No running span: nothing to add.
        if (!span)
            co_return;
        const auto stats = container->read(statsRepositoryProvider);
        auto adding = stats->addAppForegroundTime(*span);
        co_await std::move(adding);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logWarn(QStringLiteral("stats"), QStringLiteral("Temps au premier plan non enregistré : ") + describeError(failure).text);
}

} // namespace tolva
