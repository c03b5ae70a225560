#pragma once

// The learner's own recording in the listen-and-repeat exercise: record into a private folder
// of the application (never the shared temporary folder), stop on its own after a time fitted to
// the card's sound, and play the recording back.

#include "core/clock.h"
#include "features/audio/audio_player.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tolva {

// AAC-LC in an MPEG-4 audio file.
struct RecordingFormat {
    int bitRate = 128000;
    int sampleRate = 44100;
    int channels = 2;
    bool operator==(const RecordingFormat &) const = default;
};

// The platform recorder.
class AudioRecorder {
public:
    virtual ~AudioRecorder() = default;
    // False when the learner refused the microphone, or the machine has none.
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Throws PlatformError when recording cannot start.
    virtual QCoro::Task<void> start(RecordingFormat format, QString path) = 0;
    // The file written, when the recorder names one.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    virtual void dispose() = 0;
};

// QMediaRecorder on the default audio input. The microphone counts as refused when the machine
// has no audio input.
std::unique_ptr<AudioRecorder> makePlatformAudioRecorder();

class VoiceRecorder : public QObject, public std::enable_shared_from_this<VoiceRecorder> {
    Q_OBJECT
public:
    static constexpr std::chrono::microseconds kMinRecordTime{10'000'000};
    static inline const QString kFileName = QStringLiteral("myrecording.m4a");

    // Without arguments: the platform recorder and player, in the cache's private "recording"
    // folder.
    explicit VoiceRecorder(std::unique_ptr<AudioRecorder> recorder = {}, std::unique_ptr<AudioPlayer> player = {},
                           std::optional<QString> folder = std::nullopt);
    ~VoiceRecorder() override;

    // True when recording started; `onAutoStop` is called after the automatic stop.
    QCoro::Task<bool> start(std::function<void()> onAutoStop,
                            std::optional<std::chrono::microseconds> cardAudio = std::nullopt);
    QCoro::Task<void> stop();
    QCoro::Task<void> play();
    void stopPlayback();
    void dispose();

    // The card's sound plus a third of the minimum, never less than the minimum.
    static std::chrono::microseconds recordTimeFor(std::optional<std::chrono::microseconds> cardAudio);

    bool recording() const { return _timer != nullptr; }
    const std::optional<QString> &lastRecording() const { return _lastRecording; }
    // The folder the recording goes to; empty when no private folder could be made.
    const QString &folder() const { return _folder; }
    AudioPlayer &player() const { return *_player; }

signals:
    // True while the recording plays back ("idle" counts as playing; values are not deduplicated).
    void playingChanged(bool playing);

private:
    std::unique_ptr<AudioRecorder> _recorder;
    std::unique_ptr<AudioPlayer> _player;
    QString _folder;
    std::shared_ptr<TimerHandle> _timer;
    std::optional<QString> _lastRecording;
    bool _disposed = false;
};

} // namespace tolva
