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
    void prepare() override
    {
        static bool done = false;
        if (std::exchange(done, true))
            return;
        prepareGStreamer();
    }
    std::unique_ptr<Player> makePlayer(Player::Events events) override { return makeQtPlayer(std::move(events)); }
    bool hasAudioInput() override { return !QMediaDevices::audioInputs().isEmpty(); }
    std::unique_ptr<Recorder> makeRecorder(std::function<void()> stateChanged) override
    {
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
