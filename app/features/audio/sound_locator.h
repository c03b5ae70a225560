#pragma once

// Names and places of card sounds: the file name of a card's recording, its shipped path, its
// address on the remote store, and the order in which the sources of a card are tried.

#include "features/product/app_config.h"
#include "features/cards/card_row.h"
#include "features/audio/audio_source.h"

#include <QString>

#include <vector>

namespace tolva {

// Identifiers above this one are the learner's own cards, which have no recording.
inline constexpr qint64 kLastCourseCardId = 90000000;

class SoundLocator {
public:
    // `soundLanguage`: the course's learning language with zh and ja as cn and jp;
    // `courseCode`: Course::code() (with "-" and the specialisation when there is one).
    SoundLocator(QString soundLanguage, QString courseCode, QString baseUrl = AppConfig{}.cardSoundBaseUrl);
    static SoundLocator forCourse(const Course &course, QString baseUrl = AppConfig{}.cardSoundBaseUrl);

    const QString &soundLanguage() const { return _soundLanguage; }
    const QString &courseCode() const { return _courseCode; }

    // "en_123.mp3"
    QString soundFileName(qint64 cardId) const;
    // "data/assets/sounds/en/sound/en_123.mp3", shipped under "assets/".
    QString bundledSoundPath(qint64 cardId) const;
    // "<base>/<course code>/data/assets/sounds/en/sound/en_123.mp3"
    QString s3SoundUrl(qint64 cardId) const;
    // Interface sounds, shipped under "assets/sounds/".
    static QString uiSoundPath(const QString &name) { return QStringLiteral("sounds/") + name; }

    // The learner made or edited the card (it carries its own identifier in linkedCard).
    static bool isOriginalModifiedByUser(const CardRow &card);
    // Not modified, or modified with the course recording kept (sound "keep").
    static bool preserveOriginalSound(const CardRow &card);
    static bool hasRecording(const CardRow &card);

    // Sources to try in order: shipped, remote, speech; speech alone without a recording.
    std::vector<AudioSource> resolve(const CardRow &card) const;

private:
    QString _soundLanguage;
    QString _courseCode;
    QString _baseUrl;
};

} // namespace tolva
