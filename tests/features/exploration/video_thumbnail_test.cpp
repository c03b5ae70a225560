/*
 * Tests the helpers that recognise video links, take out their ids, build poster addresses and
 * choose a lesson video's poster. YouTube posters are built from the link alone. Vimeo posters
 * need a lookup through vimeoThumbnailProvider, which reads an oEmbed answer through
 * videoHttpGetProvider; here a fake stands in for that getter, recording each requested link and
 * answering from a map or throwing. lessonVideoPoster then merges the YouTube poster or the lookup
 * result with a poster the page itself supplies, falling back to nothing when neither exists.
 */
#include "features/exploration/video_thumbnail.h"

#include "features/exploration/lesson_content_model.h"
#include "support/qt_test_helpers.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

// Short host, embed, shorts, /v/, watch with v anywhere in the query, and the m. sub-domain over
// http must all reduce to the one hqdefault address built from the id.
TEST(LessonVideos, YoutubeLinksOfEveryFormGiveTheSamePoster)
{
    const QString poster = QStringLiteral("https://img.youtube.com/vi/dQw4w9WgXcQ/hqdefault.jpg");
    for (const char *link : {"https://youtu.be/dQw4w9WgXcQ", "https://www.youtube.com/embed/dQw4w9WgXcQ?rel=0",
                             "https://youtube.com/shorts/dQw4w9WgXcQ", "https://www.youtube.com/v/dQw4w9WgXcQ",
                             "https://www.youtube.com/watch?feature=x&v=dQw4w9WgXcQ", "http://m.youtube.com/watch?v=dQw4w9WgXcQ&t=3"})
        EXPECT_EQ(youtubeThumbnailUrl(QString::fromUtf8(link)), poster) << link;
    // Rejected: an upper-case host (for the thumbnail only), a query key other than v, the id
    // "short", the host name appearing only in a path, as the start of a longer host or inside a
    // query value, and a scheme other than http or https.
    for (const char *link : {"https://YOUTU.BE/dQw4w9WgXcQ", "https://www.youtube.com/watch?x=dQw4w9WgXcQ", "https://youtu.be/short",
                             "https://evil.example/youtu.be/dQw4w9WgXcQ", "https://youtu.be.evil.example/dQw4w9WgXcQ",
                             "https://evil.example/?u=https://youtu.be/dQw4w9WgXcQ", "ftp://youtu.be/dQw4w9WgXcQ"})
        EXPECT_FALSE(youtubeThumbnailUrl(QString::fromUtf8(link))) << link;
    // An upper-case host is still a video (its poster then comes from the page).
    EXPECT_TRUE(isVideoLink(QStringLiteral("https://YOUTU.BE/dQw4w9WgXcQ")));
}

// Each row fixes what the four functions give for one link. Leading blanks are trimmed, a missing
// scheme or a bare "//" becomes https, and sub-domains such as music. and player. still count as
// the service. Hosts that only contain or end with a service name, a javascript: text and a
// relative path are no videos.
TEST(LessonVideos, TheServicesSubDomainsAndLinksWithoutASchemeAreVideosAndLookAlikesAreNot)
{
    struct Case {
        const char *link;
        // The https address the link opens at; null marks a link that is not a video.
        const char *address; // to open; none when it is no video
        const char *youtube;
        const char *vimeo;
    };
    const Case cases[] = {
        {"https://music.youtube.com/watch?v=dQw4w9WgXcQ", "https://music.youtube.com/watch?v=dQw4w9WgXcQ", "dQw4w9WgXcQ", nullptr},
        {"https://player.vimeo.com/76979871", "https://player.vimeo.com/76979871", nullptr, "76979871"},
        {"https://player.vimeo.com/video/76979871", "https://player.vimeo.com/video/76979871", nullptr, nullptr},
        {"vimeo.com/76979871", "https://vimeo.com/76979871", nullptr, "76979871"},
        {" youtu.be/dQw4w9WgXcQ", "https://youtu.be/dQw4w9WgXcQ", "dQw4w9WgXcQ", nullptr},
        {"//www.youtube.com/embed/dQw4w9WgXcQ", "https://www.youtube.com/embed/dQw4w9WgXcQ", "dQw4w9WgXcQ", nullptr},
        {"https://youtube.com.evil.org/watch?v=dQw4w9WgXcQ", nullptr, nullptr, nullptr},
        {"youtube.com.evil.org/watch?v=dQw4w9WgXcQ", nullptr, nullptr, nullptr},
        {"https://evilyoutube.com/watch?v=dQw4w9WgXcQ", nullptr, nullptr, nullptr},
        {"https://notvimeo.com/42", nullptr, nullptr, nullptr},
        {"javascript:alert('vimeo.com/1')", nullptr, nullptr, nullptr},
        {"/lessons/vimeo.com/1", nullptr, nullptr, nullptr},
    };
    // Turns a null pointer into nullopt, so one table can express both an expected value and its
    // absence.
    const auto opt = [](const char *text) { return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt; };
    for (const Case &c : cases) {
        const QString link = QString::fromUtf8(c.link);
        // isVideoLink must be true exactly when videoLinkAddress gives an address.
        EXPECT_EQ(isVideoLink(link), c.address != nullptr) << c.link;
        EXPECT_EQ(videoLinkAddress(link), opt(c.address)) << c.link;
        EXPECT_EQ(youtubeId(link), opt(c.youtube)) << c.link;
        EXPECT_EQ(vimeoId(link), opt(c.vimeo)) << c.link;
    }
}

TEST(LessonVideos, VimeoIdsAndLookupAddress)
{
    EXPECT_EQ(vimeoId(QStringLiteral("https://vimeo.com/76979871?share=copy")), QStringLiteral("76979871"));
    EXPECT_EQ(vimeoId(QStringLiteral("https://www.vimeo.com/42")), QStringLiteral("42"));
    // Only a number directly after the host is an id; a /channels/ path or a longer host gives
    // none.
    EXPECT_FALSE(vimeoId(QStringLiteral("https://vimeo.com/channels/42")));
    EXPECT_FALSE(vimeoId(QStringLiteral("https://vimeo.com.evil.example/42")));
    // The whole link, query included, is percent-encoded into the url parameter, so its own "&"
    // and "=" cannot split into extra parameters.
    EXPECT_EQ(vimeoOembedUrl(QStringLiteral("https://vimeo.com/42?a=1&b=2")).toString(QUrl::FullyEncoded),
              QStringLiteral("https://vimeo.com/api/oembed.json?url=https%3A%2F%2Fvimeo.com%2F42%3Fa%3D1%26b%3D2"));
    // Blanks are trimmed and http becomes https; any other scheme gives none.
    EXPECT_EQ(httpsPosterAddress(QStringLiteral(" http://i.example/p.jpg ")), QStringLiteral("https://i.example/p.jpg"));
    EXPECT_FALSE(httpsPosterAddress(QStringLiteral("javascript:x")));
}

TEST(LessonVideos, VimeoLookupIsCachedAndFailsToNone)
{
    // Shared pointers let the fake and the test read and fill the same list and map.
    auto requests = std::make_shared<QStringList>();
    auto answers = std::make_shared<std::map<QString, QString>>();
    // The fake decodes the url parameter, records it and throws for any link without an answer,
    // standing in for a failed request.
    ProviderContainer container({videoHttpGetProvider.overrideWithValue([requests, answers](QUrl url) -> QCoro::Task<QString> {
        const QString link = QUrlQuery(url).queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
        requests->append(link);
        const auto it = answers->find(link);
        if (it == answers->end())
            throw std::runtime_error("status 404");
        co_return it->second;
    })});
    (*answers)[QStringLiteral("https://vimeo.com/1")] = QStringLiteral(R"({"thumbnail_url": " http://i.vimeocdn.example/1.jpg "})");
    (*answers)[QStringLiteral("https://vimeo.com/2")] = QStringLiteral(R"({"title": "no picture"})");
    (*answers)[QStringLiteral("https://vimeo.com/3")] = QStringLiteral(R"({"thumbnail_url": 3})");
    (*answers)[QStringLiteral("https://vimeo.com/4")] = QStringLiteral(R"([1])");
    (*answers)[QStringLiteral("https://vimeo.com/5")] = QStringLiteral("not json");
    (*answers)[QStringLiteral("https://vimeo.com/6")] = QStringLiteral(R"({"thumbnail_url": "file:///etc/passwd"})");

    // Awaits the provider's future for one link in the test's container.
    const auto lookup = [&](const char *link) { return await(container.readFuture(vimeoThumbnailProvider(QString::fromUtf8(link)))); };
    // The answer's padded http address comes back trimmed and as https.
    EXPECT_EQ(lookup("https://vimeo.com/1"), QStringLiteral("https://i.vimeocdn.example/1.jpg"));
    // Each failure ends as none: no thumbnail_url, a number in its place, an array, text that is
    // not JSON, a file: address, a link the fake throws for, and a YouTube link.
    for (const char *link : {"https://vimeo.com/2", "https://vimeo.com/3", "https://vimeo.com/4", "https://vimeo.com/5",
                             "https://vimeo.com/6", "https://vimeo.com/7", "https://youtu.be/dQw4w9WgXcQ"})
        EXPECT_EQ(lookup(link), std::nullopt) << link;
    // Asking again gives the same poster without a second request, as the count below shows.
    EXPECT_EQ(lookup("https://vimeo.com/1"), QStringLiteral("https://i.vimeocdn.example/1.jpg"));
    EXPECT_EQ(requests->count(QStringLiteral("https://vimeo.com/1")), 1);
    // A link that is not a Vimeo link never reaches the getter.
    EXPECT_FALSE(requests->contains(QStringLiteral("https://youtu.be/dQw4w9WgXcQ")));
}

// The first field is the poster to show: the YouTube or looked-up Vimeo poster when there is one,
// else the page's; the second holds the page's poster only when the first came from elsewhere.
// Both empty leaves the play button.
TEST(LessonVideos, PosterFallsBackFromLookupToPageToPlayButton)
{
    const QString yt = QStringLiteral("https://youtu.be/dQw4w9WgXcQ");
    const QString vimeo = QStringLiteral("https://vimeo.com/9");
    const QString page = QStringLiteral("https://p.example/t.jpg");
    // A default VimeoLookup counts as still loading, so the page poster shows meanwhile; {true,
    // nullopt} is a finished lookup that found nothing.
    const VimeoLookup loading;
    const VimeoLookup found{true, QStringLiteral("https://v.example/t.jpg")};
    const VimeoLookup none{true, std::nullopt};
    EXPECT_EQ(lessonVideoPoster(yt, page, loading), (LessonVideoPoster{QStringLiteral("https://img.youtube.com/vi/dQw4w9WgXcQ/hqdefault.jpg"), page}));
    EXPECT_EQ(lessonVideoPoster(vimeo, page, found), (LessonVideoPoster{QStringLiteral("https://v.example/t.jpg"), page}));
    EXPECT_EQ(lessonVideoPoster(vimeo, std::nullopt, found), (LessonVideoPoster{QStringLiteral("https://v.example/t.jpg"), QString()}));
    EXPECT_EQ(lessonVideoPoster(vimeo, page, none), (LessonVideoPoster{page, QString()}));
    EXPECT_EQ(lessonVideoPoster(vimeo, page, loading), (LessonVideoPoster{page, QString()}));
    EXPECT_EQ(lessonVideoPoster(vimeo, std::nullopt, none), LessonVideoPoster{});
    // An upper-case YouTube host gives no built poster, and with no page poster nothing is shown.
    EXPECT_EQ(lessonVideoPoster(QStringLiteral("https://YOUTU.BE/dQw4w9WgXcQ"), std::nullopt, none), LessonVideoPoster{});
}
