#include "features/audio/audio_providers.h"

#include "features/product/app_config_providers.h"
#include "features/product/current_course.h"
#include "features/audio/platform_audio_playback.h"
#include "features/audio/sound_cache_io.h"

namespace tolva {

AudioControllerPtr makeAudioController(const Course &course, SettingsRepositoryPtr settings, QString soundBaseUrl)
{
    // Nothing here opens the audio backend: the players are made at the first sound, and
    // speech-dispatcher is asked when a screen that plays card sounds opens (prepare()).
    auto speech = std::make_shared<TtsSpeech>(course.language, 1.0);
    auto playback = std::make_shared<PlatformAudioPlayback>(std::move(speech));
    return std::make_shared<AudioController>(SoundLocator::forCourse(course, std::move(soundBaseUrl)), std::move(playback),
                                             std::move(settings), std::make_shared<FileSoundCache>());
}

namespace {
// None while there is no controller (no course database open yet): the stream stays silent.
AudioControllerPtr watchController(Ref &ref)
{
    try {
        return ref.watch(audioControllerProvider);
    } catch (...) {
        return nullptr;
    }
}
} // namespace

const Provider<AudioControllerPtr> audioControllerProvider(QStringLiteral("audioControllerProvider"), [](Ref &ref) {
    const Course course = ref.watch(courseProvider);
    SettingsRepositoryPtr settings = ref.watch(settingsRepositoryProvider);
    return makeAudioController(course, std::move(settings), ref.read(appConfigProvider).cardSoundBaseUrl);
});

const StreamProvider<bool> audioPlayingProvider(QStringLiteral("audioPlayingProvider"), [](Ref &ref, StreamProvider<bool>::Sink &sink) {
    const AudioControllerPtr controller = watchController(ref);
    if (!controller)
        return;
    auto *out = &sink;
    auto connection = QObject::connect(controller.get(), &AudioController::playingChanged, controller.get(),
                                       [out](bool playing) { out->add(playing); });
    ref.onDispose([connection] { QObject::disconnect(connection); });
});

const StreamProvider<int> recordingUnavailableProvider(QStringLiteral("recordingUnavailableProvider"),
                                                       [](Ref &ref, StreamProvider<int>::Sink &sink) {
    const AudioControllerPtr controller = watchController(ref);
    if (!controller)
        return;
    // One count for the process: a new controller's first notice must differ from the last
    // value the shell saw, or it would be taken for the same notice.
    static int count = 0;
    auto *out = &sink;
    auto connection = QObject::connect(controller.get(), &AudioController::recordingUnavailable, controller.get(),
                                       [out] { out->add(++count); });
    ref.onDispose([connection] { QObject::disconnect(connection); });
});

} // namespace tolva
