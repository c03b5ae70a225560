/*
 * Renders a sound source for logs as its kind's name with the value in parentheses.
 */
#include "features/audio/audio_source.h"

namespace tolva {

QString AudioSource::toString() const
{
    // Any kind not matched above, here tts, prints as TtsSound.
    const char *name = kind == Kind::bundled  ? "BundledSound"
                       : kind == Kind::remote ? "RemoteSound"
                       : kind == Kind::cached ? "CachedSound"
                                              : "TtsSound";
    return QLatin1String(name) + QLatin1Char('(') + value + QLatin1Char(')');
}

} // namespace tolva
