/*
 * Collects timed boot lines in one process-wide object and passes each line to QML and the log.
 */
#include "core/boot_diagnostics.h"

#include "core/log.h"

namespace tolva {

BootDiagnostics &BootDiagnostics::instance()
{
    // Allocated once and never deleted, so it lasts until the process ends.
    static BootDiagnostics *diagnostics = new BootDiagnostics;
    return *diagnostics;
}

void BootDiagnostics::add(const QString &message)
{
    // The clock starts at the first line, so that line reads +0.0s.
    if (!_started) {
        _started = true;
        _sinceStart.start();
    }
    const qint64 ms = _elapsed ? _elapsed() : _sinceStart.elapsed();
    // Example: 1340 ms gives "+1.3s  message". A source set for tests replaces the timer.
    const QString line = QStringLiteral("+") + QString::number(double(ms) / 1000.0, 'f', 1) + QStringLiteral("s  ") + message;
    _lines.append(line);
    emit linesChanged();
    logInfo(QStringLiteral("boot"), line);
}

void BootDiagnostics::setElapsedSource(std::function<qint64()> source)
{
    _elapsed = std::move(source);
}

void BootDiagnostics::resetForTests()
{
    _lines.clear();
    _started = false;
    _elapsed = nullptr;
    emit linesChanged();
}

void addBootDiagnostic(const QString &message)
{
    BootDiagnostics::instance().add(message);
}

} // namespace tolva
