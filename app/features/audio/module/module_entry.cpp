// The audio backend module's entry: the only symbol it exports.

#include "features/audio/module/qt_media.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTextToSpeech>

#include <utility>

namespace tolva::media {

namespace {

class QtBackend final : public Backend {
public:
    // GStreamer itself waits for the first source that needs it (local MP3 files play without
    // it); its decoders' ranks are set at the first sound, before any of the module's threads
    // runs.
    void prepare() override { rankGStreamerDecoders(); }
    std::unique_ptr<Player> makePlayer(Player::Events events) override
    {
        return makeRoutedPlayer(std::move(events), [](Player::Events full) {
            prepareGStreamer();
            return makeQtPlayer(std::move(full));
        });
    }
    bool hasAudioInput() override { return !QMediaDevices::audioInputs().isEmpty(); }
    std::unique_ptr<Recorder> makeRecorder(std::function<void()> stateChanged) override
    {
        prepareGStreamer();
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
