/*
 * Checks how SoundLocator names a card's recorded sound, where it sits among the bundled assets
 * and at which remote address, and which sources it offers for each kind of card and in what
 * order. It also checks which asset paths are accepted and how they become resource URLs. The two
 * helpers build cards with chosen link, sound and text fields and turn resolved sources into their
 * printed form, so a whole list of sources compares in one assertion. Each table of cases runs
 * under SCOPED_TRACE, so a failure names the row it came from.
 */
#include "core/utils/asset_path.h"
#include "features/audio/sound_locator.h"

#include <gtest/gtest.h>

using namespace tolva;

namespace {

// Builds a card with only the fields that decide sound resolution. The text defaults to "hello",
// which is why the speech fallback prints as TtsSound(hello); passing std::nullopt tests a card
// with no text.
CardRow soundCard(qint64 id, std::optional<QString> linked = std::nullopt, std::optional<QString> sound = std::nullopt,
             std::optional<QString> original = QStringLiteral("hello"))
{
    CardRow c;
    c.id = id;
    c.linkedCard = std::move(linked);
    c.sound = std::move(sound);
    c.original = std::move(original);
    return c;
}

// Turns each source into its toString() form, in order, so the expected order of sources is
// compared as a list of strings.
QStringList printed(const std::vector<AudioSource> &sources)
{
    QStringList out;
    for (const auto &s : sources)
        out << s.toString();
    return out;
}

} // namespace

// The file name and bundled path use the sound-language code ("cn" for course "zh", "jp" for
// "ja"). The remote address is the base URL followed by a course segment and then the same bundled
// path.
TEST(SoundLocator, NamesAndPlacesPerCourse)
{
    struct Case {
        Course course;
        qint64 id;
        const char *file;
        const char *bundled;
        const char *remotePath; // below the base
    } cases[] = {
        {Course(QStringLiteral("en")), 123, "en_123.mp3", "data/assets/sounds/en/sound/en_123.mp3",
         "/en/data/assets/sounds/en/sound/en_123.mp3"},
        {Course(QStringLiteral("zh")), 123, "cn_123.mp3", "data/assets/sounds/cn/sound/cn_123.mp3",
         "/cn/data/assets/sounds/cn/sound/cn_123.mp3"},
        {Course(QStringLiteral("ja")), 7, "jp_7.mp3", "data/assets/sounds/jp/sound/jp_7.mp3",
         "/jp/data/assets/sounds/jp/sound/jp_7.mp3"},
        // A specialised course keeps its code in the address and shares the sound language.
        {Course(QStringLiteral("en"), kBusinessSpecialization), 5, "en_5.mp3", "data/assets/sounds/en/sound/en_5.mp3",
         "/en-varco/data/assets/sounds/en/sound/en_5.mp3"},
    };
    for (const auto &c : cases) {
        // The base is given without a trailing slash, and the expected remote path starts with
        // one.
        const auto locator = SoundLocator::forCourse(c.course, QStringLiteral("https://store.test/b"));
        SCOPED_TRACE(c.course.toString().toStdString());
        EXPECT_EQ(locator.soundFileName(c.id), QLatin1String(c.file));
        EXPECT_EQ(locator.bundledSoundPath(c.id), QLatin1String(c.bundled));
        EXPECT_EQ(locator.s3SoundUrl(c.id), QStringLiteral("https://store.test/b") + QLatin1String(c.remotePath));
    }
    // Interface sounds depend on no course; they are only placed under "sounds/".
    EXPECT_EQ(SoundLocator::uiSoundPath(QStringLiteral("pageflipping.mp3")), QStringLiteral("sounds/pageflipping.mp3"));
}

// A card with a recording resolves to its bundled file, then its remote copy, then speech of its
// text. A card without one resolves to speech alone.
TEST(SoundLocator, ResolveOrderByCardKind)
{
    // Both language codes are "en", so the expected paths use the "en" prefix for both the folder
    // and the file name.
    const SoundLocator locator(QStringLiteral("en"), QStringLiteral("en"), QStringLiteral("https://s"));
    // The expected sources for id 12; every path is derived from the id alone.
    const QStringList withRecording{QStringLiteral("BundledSound(data/assets/sounds/en/sound/en_12.mp3)"),
                                    QStringLiteral("RemoteSound(https://s/en/data/assets/sounds/en/sound/en_12.mp3)"),
                                    QStringLiteral("TtsSound(hello)")};
    struct Case {
        const char *name;
        CardRow card;
        bool hasRecording;
    } cases[] = {
        {"course card", soundCard(12), true},
        {"linkedCard 0 is no link", soundCard(12, QStringLiteral("0")), true},
        {"empty linkedCard is no link", soundCard(12, QString()), true},
        {"edited, recording kept", soundCard(12, QStringLiteral("90000012"), QStringLiteral("keep")), true},
        {"edited, own sound", soundCard(12, QStringLiteral("90000012"), QStringLiteral("my.m4a")), false},
        {"edited, no sound", soundCard(12, QStringLiteral("90000012")), false},
        {"last course identifier", soundCard(90000000), true},
        {"learner's own card", soundCard(90000001), false},
        {"learner's card keeping a sound", soundCard(90000001, QStringLiteral("90000001"), QStringLiteral("keep")), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Id 90000000 still counts as a course card, while 90000001 is a learner's own card, which
        // has no recording even when its sound is "keep". A linkedCard of "0" or empty is treated
        // as no link. An edited card keeps the recording only when its sound is "keep".
        EXPECT_EQ(SoundLocator::hasRecording(c.card), c.hasRecording);
        const auto sources = locator.resolve(c.card);
        // Without a recording the result is only speech, whatever the link or sound fields hold.
        if (!c.hasRecording) {
            EXPECT_EQ(printed(sources), QStringList{QStringLiteral("TtsSound(hello)")});
        } else if (c.card.id == 12) {
            EXPECT_EQ(printed(sources), withRecording);
        } else {
            // For ids other than 12 only the count is checked, because the expected paths would
            // differ by id.
            EXPECT_EQ(sources.size(), 3u);
        }
    }
    // No text: speech of the empty text.
    EXPECT_EQ(printed(locator.resolve(soundCard(90000005, {}, {}, std::nullopt))), QStringList{QStringLiteral("TtsSound()")});
    // A cached source is built straight from a URL and prints it unchanged.
    EXPECT_EQ(AudioSource::cachedSound(QStringLiteral("file:///c/en_1.mp3")).toString(),
              QStringLiteral("CachedSound(file:///c/en_1.mp3)"));
}

// Only relative paths made of plain segments pass. Empty paths, "." or ".." segments, leading or
// doubled slashes, backslashes and anything with a scheme are refused, while spaces and non-ASCII
// letters are allowed.
TEST(AssetPath, StaysInsideTheAssetsFolder)
{
    struct Case {
        const char *path;
        bool safe;
    } cases[] = {
        {"data/assets/images/cardImg/house.png", true},
        {"sounds/pageflipping.mp3", true},
        {"data/assets/images/cardImg/über haus.png", true},
        {"", false},
        {"../secret", false},
        {"data/assets/images/cardImg/../../../x", false},
        {"data/./x", false},
        {"/etc/passwd", false},
        {"data//x", false},
        {"qrc:/assets/x", false},
        {"https://x.test/a.png", false},
        {"file:///etc/passwd", false},
        {"data\\..\\x", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isSafeAssetPath(QString::fromUtf8(c.path)), c.safe);
        // assetUrl gives an empty string exactly for the paths isSafeAssetPath refuses, so the two
        // always agree.
        EXPECT_EQ(assetUrl(QString::fromUtf8(c.path)).isEmpty(), !c.safe);
    }
    // A safe path is placed under "qrc:/assets/".
    EXPECT_EQ(assetUrl(QStringLiteral("sounds/a.mp3")), QStringLiteral("qrc:/assets/sounds/a.mp3"));
}
