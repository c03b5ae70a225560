/*
 * Checks how card pictures are found and shown. ImageLocator turns a card row into a bundled asset
 * or a remote address. CardImageModel takes a card map and reports its kind and source, and
 * whether pictures are enabled according to the settings provider. The network factory builds a
 * manager backed by a disk cache. Clearing CardImageMemory gives every model that shows a picture
 * a fresh address. Each model test passes its settings through a ProviderContainer override, never
 * through real storage.
 */
#include "core/storage/app_directories.h"
#include "features/images/card_image.h"
#include "features/images/card_image_network.h"
#include "features/images/image_locator.h"
#include "features/settings/settings_provider.h"
#include "support/qt_test_helpers.h"

#include <QCoroTimer>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tolva;

TEST(ImageLocator, ResolvesShippedAndRemotePictures)
{
    // This is the base address for store pictures; the remote cases below expect it followed by
    // raw/<id>/mobile.jpg.
    const ImageLocator locator(QStringLiteral("https://img.test/"));
    struct Case {
        qint64 id;
        // An absent image value and an empty one are both expected to give no source at all.
        std::optional<const char *> image;
        std::optional<const char *> source;
    } cases[] = {
        {12, std::nullopt, std::nullopt},
        {12, "", std::nullopt},
        {12, "house.png", "BundledImage(data/assets/images/cardImg/house.png)"},
        {12, "sub/house.png", "BundledImage(data/assets/images/cardImg/sub/house.png)"},
        // A course card's stored address is not used: the store's picture of the card is.
        {345, "https://elsewhere.test/a.jpg", "RemoteImage(https://img.test/raw/345/mobile.jpg)"},
        {345, "http://elsewhere.test/a.jpg", "RemoteImage(https://img.test/raw/345/mobile.jpg)"},
        {90000000, "https://elsewhere.test/a.jpg", "RemoteImage(https://img.test/raw/90000000/mobile.jpg)"},
        // A learner's card shows its own address.
        {90000001, "https://mine.test/cat.jpg", "RemoteImage(https://mine.test/cat.jpg)"},
        // Shipped names never leave the assets folder.
        {12, "../../../../etc/passwd", std::nullopt},
        {12, "/etc/passwd", std::nullopt},
        {12, "qrc:/assets/x.png", std::nullopt},
        {12, "file:///etc/passwd", std::nullopt},
    };
    for (const auto &c : cases) {
        // Labels each failure with the case's image value, or "(absent)" when the row has none.
        SCOPED_TRACE(c.image.value_or("(absent)"));
        CardRow row;
        row.id = c.id;
        // Only cases that have an image set one, so the absent case leaves the row's default image
        // untouched.
        if (c.image)
            row.image = QString::fromUtf8(*c.image);
        const auto source = locator.resolve(row);
        // A mismatch stops the loop here, so a source that is not there is never dereferenced.
        ASSERT_EQ(source.has_value(), c.source.has_value());
        if (source)
            EXPECT_EQ(source->toString(), QString::fromUtf8(*c.source));
    }
    // The shared instance uses the default configuration's base address, so its store picture for
    // id 7 is that base plus raw/7/mobile.jpg.
    EXPECT_EQ(ImageLocator::instance().s3ImageUrl(7), AppConfig{}.cardImageBaseUrl + QStringLiteral("raw/7/mobile.jpg"));
}

TEST(CardImage, AutoMaxHeightFollowsTheScreenAndKeyboard)
{
    struct Case {
        double screen;
        double inset;
        double limit;
    } cases[] = {{800, 0, 256}, {300, 0, 140}, {1200, 0, 320}, {800, 300, 160}, {844, 0, 270.08}, {100, 400, 140}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(CardImageModel::autoMaxHeight(c.screen, c.inset), c.limit) << c.screen << " " << c.inset;
}

TEST(CardImage, ModelResolvesTheCardAndFollowsTheImagesSwitch)
{
    // The settings never finish loading: the override sleeps an hour, so the model is checked
    // while the load is still pending.
    ProviderContainer loading({settingsProvider.overrideWith([](Ref) -> QCoro::Task<AppSettings> {
        co_await QCoro::sleepFor(std::chrono::hours(1));
        co_return AppSettings{};
    })});
    CardImageModel whileLoading(nullptr, &loading);
    whileLoading.setCard({{QStringLiteral("id"), 12}, {QStringLiteral("image"), QStringLiteral("house.png")}});
    test::processEvents();
    EXPECT_TRUE(whileLoading.enabled()) << "shown while the settings load";
    EXPECT_EQ(whileLoading.kind(), QStringLiteral("bundled"));
    // A bundled name becomes a qrc address: qrc:/assets/ followed by the same asset path the
    // locator gives.
    EXPECT_EQ(whileLoading.source(), QUrl(QStringLiteral("qrc:/assets/data/assets/images/cardImg/house.png")));

    AppSettings off;
    off.images = false;
    ProviderContainer switchedOff({settingsProvider.overrideWithValue(off)});
    CardImageModel hidden(nullptr, &switchedOff);
    // The switched-off settings arrive asynchronously, so events are pumped until the model
    // reports disabled rather than checked at once.
    ASSERT_TRUE(test::processUntil([&] { return !hidden.enabled(); }));

    CardImageModel none(nullptr, &switchedOff);
    // A null image value gives kind none. The next card shows that kind and source are still
    // resolved while pictures are switched off.
    none.setCard({{QStringLiteral("id"), 12}, {QStringLiteral("image"), QVariant()}});
    EXPECT_EQ(none.kind(), QStringLiteral("none"));
    none.setCard({{QStringLiteral("id"), 90000003}, {QStringLiteral("image"), QStringLiteral("https://mine.test/a.png")}});
    EXPECT_EQ(none.kind(), QStringLiteral("remote"));
    EXPECT_EQ(none.source(), QUrl(QStringLiteral("https://mine.test/a.png")));
}

TEST(CardImage, RemotePicturesGoThroughADiskCacheInTheCacheFolder)
{
    CardImageNetworkFactory factory;
    QObject parent;
    QNetworkAccessManager *manager = factory.create(&parent);
    // The cast gives null when the manager's cache is not a disk cache, so the assertion stops
    // before the directory is read.
    auto *cache = qobject_cast<QNetworkDiskCache *>(manager->cache());
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->cacheDirectory(), dirs::caches() + QStringLiteral("/card_images/"));
}

// Clearing the pictures in memory moves every shown picture to a new address, so that it loads
// again; a card without a picture stays without one.
TEST(CardImage, ClearingThePicturesInMemoryLoadsTheShownOnesAgain)
{
    ProviderContainer container({settingsProvider.overrideWithValue(AppSettings{})});
    CardImageModel remote(nullptr, &container);
    remote.setCard({{QStringLiteral("id"), 90000003}, {QStringLiteral("image"), QStringLiteral("https://mine.test/a.png")}});
    CardImageModel none(nullptr, &container);
    none.setCard({{QStringLiteral("id"), 12}, {QStringLiteral("image"), QVariant()}});
    const QUrl before = remote.source();
    QSignalSpy changed(&remote, &CardImageModel::sourceChanged);

    // Only the model showing a picture is expected to change, and exactly once per clear.
    CardImageMemory::instance().clear();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_NE(remote.source(), before);
    // The new address differs only in its fragment, so removing the fragment gives the card's own
    // address back.
    EXPECT_EQ(remote.source().adjusted(QUrl::RemoveFragment), QUrl(QStringLiteral("https://mine.test/a.png")));
    EXPECT_TRUE(none.source().isEmpty());
    const QUrl second = remote.source();
    CardImageMemory::instance().clear();
    EXPECT_NE(remote.source(), second) << "each clearing gives new addresses";
}
