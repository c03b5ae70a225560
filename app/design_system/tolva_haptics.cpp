/*
 * Records each haptic preset asked for, hands it to an injected backend when one is set, and
 * signals it; callNames turns the record into names for tests.
 */
#include "design_system/tolva_haptics.h"

#include <QStringList>

namespace tolva {

TolvaHaptics::TolvaHaptics(QObject *parent)
    : QObject(parent)
{
}

TolvaHaptics &TolvaHaptics::instance()
{
    // Made on the first call, with no parent.
    static auto *haptics = new TolvaHaptics(nullptr);
    return *haptics;
}

QStringList TolvaHaptics::callNames() const
{
    QStringList names;
    for (const auto preset : _calls)
        names << (preset == Preset::Select ? QStringLiteral("select")
                      : preset == Preset::Flip ? QStringLiteral("flip")
                      : preset == Preset::Retry ? QStringLiteral("retry")
                                                : QStringLiteral("heavy"));
    return names;
}

void TolvaHaptics::perform(Preset preset)
{
    // Recorded before the backend runs, so count() includes the call even when no backend is set.
    _calls.append(preset);
    if (_backend)
        _backend(preset);
    emit performed(preset);
}

} // namespace tolva
