#pragma once

// The maker's card-sound store, on 127.0.0.1: the files of a folder laid out as the store holds
// them ("<course code>/data/assets/sounds/<lang>/sound/<lang>_<id>.mp3"), with the switches of
// the local content store (status codes, slow chunks, held connections, refusals).

#include "features/audio/sound_locator.h"
#include "support/local_content_store.h"

namespace tolva::test {

class LocalSoundStore : public LocalContentStore {
    Q_OBJECT
public:
    using LocalContentStore::LocalContentStore;

    // The locator of a course whose sounds this store serves.
    SoundLocator locator(const QString &soundLanguage, const QString &courseCode) const
    {
        return SoundLocator(soundLanguage, courseCode, baseUrl());
    }
    // The path of a card's sound on this store ("/en/data/assets/sounds/en/sound/en_12.mp3").
    static QByteArray soundPath(const SoundLocator &locator, qint64 cardId)
    {
        return (QLatin1Char('/') + locator.courseCode() + QStringLiteral("/data/assets/sounds/") + locator.soundLanguage() +
                QStringLiteral("/sound/") + locator.soundFileName(cardId))
            .toUtf8();
    }
    void putSound(const SoundLocator &locator, qint64 cardId, const QByteArray &bytes)
    {
        writeFile(QString::fromUtf8(soundPath(locator, cardId)).mid(1), bytes);
    }
};

} // namespace tolva::test
