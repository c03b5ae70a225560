/*
 * Defines the shell's audio notifier providers, and a prefetch that ignores its container and only
 * counts its calls for prefetchStudySoundsCalls to read.
 */
#include "features/audio/audio_signals.h"

namespace tolva {
namespace {
// Process-wide and never reset.
int g_prefetchCalls = 0;
}

const NotifierProvider<AudioPlayingNotifier> audioPlayingProvider(QStringLiteral("audioPlayingProvider"));
const NotifierProvider<RecordingUnavailableNotifier> recordingUnavailableProvider(QStringLiteral("recordingUnavailableProvider"));

void prefetchStudySounds(ProviderContainer &)
{
    ++g_prefetchCalls;
}

int prefetchStudySoundsCalls()
{
    return g_prefetchCalls;
}

} // namespace tolva
