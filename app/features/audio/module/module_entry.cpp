// The audio backend module's entry: the only symbol it exports.

#include "features/audio/module/qt_media.h"

#include "features/audio/module/mp3_decoder.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTextToSpeech>

#include <mutex>
#include <utility>

namespace tolva::media {

namespace {

// GStreamer set up before the first pipeline of the backend, on the thread that makes it.
void prepareGStreamerOnce()
{
    static std::once_flag once;
    std::call_once(once, prepareGStreamer);
}

class QtBackend final : public Backend {
public:
    // Opens the MP3 decoder; GStreamer waits for the first source that needs it.
    void prepare() override { mp3DecoderAvailable(); }
    std::unique_ptr<Player> makePlayer(Player::Events events) override
    {
        return makeRoutedPlayer(std::move(events), [](Player::Events full) {
            prepareGStreamerOnce();
            return makeQtPlayer(std::move(full));
        });
    }
    bool hasAudioInput() override { return !QMediaDevices::audioInputs().isEmpty(); }
    std::unique_ptr<Recorder> makeRecorder(std::function<void()> stateChanged) override
    {
        prepareGStreamerOnce();
        return makeQtRecorder(std::move(stateChanged));
    }
    QStringList speechEngines() override { return QTextToSpeech::availableEngines(); }
    std::unique_ptr<Speech> makeSpeech(const QString &engine) override { return makeQtSpeech(engine); }
};

} // namespace

} // namespace tolva::media

extern "C" __attribute__((visibility("default"))) tolva::media::Backend *tolva_media_backend(int interfaceVersion)
{
    if (interfaceVersion != tolva::media::kInterfaceVersion)
        return nullptr;
    static tolva::media::QtBackend backend;
    return &backend;
}
