/*
 * Builds the file name, shipped path and remote address of a card's recording from a sound
 * language, a course code and a base address, and picks the sources a card is played from. For
 * language "en" and card 123 the file is "en_123.mp3". A card gets a recording only when its
 * course sound is kept and its identifier is at most kLastCourseCardId; otherwise speech alone is
 * used.
 */
#include "features/audio/sound_locator.h"

namespace tolva {

SoundLocator::SoundLocator(QString soundLanguage, QString courseCode, QString baseUrl)
    : _soundLanguage(std::move(soundLanguage))
    , _courseCode(std::move(courseCode))
    , _baseUrl(std::move(baseUrl))
{
}

SoundLocator SoundLocator::forCourse(const Course &course, QString baseUrl)
{
    return SoundLocator(contentLanguageCode(course.language), course.code(), std::move(baseUrl));
}

QString SoundLocator::soundFileName(qint64 cardId) const
{
    return _soundLanguage + QLatin1Char('_') + QString::number(cardId) + QStringLiteral(".mp3");
}

QString SoundLocator::bundledSoundPath(qint64 cardId) const
{
    return QStringLiteral("data/assets/sounds/") + _soundLanguage + QStringLiteral("/sound/") + soundFileName(cardId);
}

QString SoundLocator::s3SoundUrl(qint64 cardId) const
{
    return _baseUrl + QLatin1Char('/') + _courseCode + QStringLiteral("/data/assets/sounds/") + _soundLanguage +
           QStringLiteral("/sound/") + soundFileName(cardId);
}

bool SoundLocator::isOriginalModifiedByUser(const CardRow &card)
{
    // linkedCard marks a modified card when it is non-empty after trimming and not the number
    // zero: " 0 " and "00" give false, "42" or "abc" give true.
    if (!card.linkedCard)
        return false;
    const QString linked = card.linkedCard->trimmed();
    bool isNumber = false;
    const qint64 id = linked.toLongLong(&isNumber);
    return !linked.isEmpty() && !(isNumber && id == 0);
}

bool SoundLocator::preserveOriginalSound(const CardRow &card)
{
    return !isOriginalModifiedByUser(card) || card.sound == QStringLiteral("keep");
}

bool SoundLocator::hasRecording(const CardRow &card)
{
    // Card 90000001 has no recording even when its original sound is preserved.
    return preserveOriginalSound(card) && card.id <= kLastCourseCardId;
}

std::vector<AudioSource> SoundLocator::resolve(const CardRow &card) const
{
    // Speech is always the last source, speaking the card's original text, or an empty string when
    // the card has none.
    AudioSource speech = AudioSource::ttsSound(card.original.value_or(QString()));
    if (!hasRecording(card))
        return {std::move(speech)};
    return {AudioSource::bundledSound(bundledSoundPath(card.id)), AudioSource::remoteSound(s3SoundUrl(card.id)),
            std::move(speech)};
}

} // namespace tolva
