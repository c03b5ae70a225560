#pragma once

// Where a card sound came from: a shipped file, the remote store, the sound cache or speech
// synthesis. Prints as its kind followed by its value, for logs.

#include <QString>

namespace tolva {

struct AudioSource {
    enum class Kind { bundled, remote, cached, tts };
    Kind kind = Kind::tts;
    // Asset path, URL, "file:" URI or text to speak.
    QString value;

    static AudioSource bundledSound(QString assetPath) { return {Kind::bundled, std::move(assetPath)}; }
    static AudioSource remoteSound(QString url) { return {Kind::remote, std::move(url)}; }
    static AudioSource cachedSound(QString fileUrl) { return {Kind::cached, std::move(fileUrl)}; }
    static AudioSource ttsSound(QString text) { return {Kind::tts, std::move(text)}; }

    // "BundledSound(data/assets/sounds/en/sound/en_12.mp3)"
    QString toString() const;
    bool operator==(const AudioSource &) const = default;
};

} // namespace tolva
