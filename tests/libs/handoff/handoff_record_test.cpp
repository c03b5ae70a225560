/*
 * Tests the handoff record helpers. A list of shared media records round-trips through a JSON
 * array whose keys come in a fixed order and leave out empty fields, and decoding refuses the
 * whole list when any entry is malformed. Small helpers derive thumbnail names, group ids,
 * hand-off addresses and scheme checks from a bundle id. Instance messages, a string list,
 * round-trip through their own encoding.
 */
#include "handoff/handoff_record.h"
#include "handoff/instance_channel.h"

#include <gtest/gtest.h>

using namespace tolva::handoff;

TEST(HandoffRecord, EncodesFieldsInOrderAndLeavesOutAbsentOnes)
{
    // Pairs a record with its exact expected encoding, so each case checks both ways: encoding
    // must give that text, and decoding the text must give back an equal record.
    struct Case {
        SharedMediaFile record;
        const char *json;
    };
    // The second case shows that an empty path is still written as an empty string while absent
    // fields are left out. The third fills every field and fixes the key order: path, mimeType,
    // thumbnail, duration, message, type.
    const Case cases[] = {
        {{QStringLiteral("hi"), {}, {}, {}, {}, SharedMediaType::text}, R"([{"path":"hi","type":"text"}])"},
        {{QString(), QStringLiteral("text/plain"), {}, {}, {}, SharedMediaType::text}, R"([{"path":"","mimeType":"text/plain","type":"text"}])"},
        {{QStringLiteral("file:///c/a b.mov"), QStringLiteral("video/quicktime"), QStringLiteral("file:///c/t.jpg"), 2000,
          QStringLiteral("msg"), SharedMediaType::video},
         R"([{"path":"file:///c/a b.mov","mimeType":"video/quicktime","thumbnail":"file:///c/t.jpg","duration":2000,"message":"msg","type":"video"}])"},
        {{QStringLiteral("https://x.org/?q=1"), {}, {}, {}, {}, SharedMediaType::url}, R"([{"path":"https://x.org/?q=1","type":"url"}])"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(encodeList({c.record}).toStdString(), c.json);
        const auto back = decodeList(c.json);
        ASSERT_TRUE(back.has_value()) << c.json;
        EXPECT_EQ(back->at(0), c.record) << c.json;
    }
    EXPECT_EQ(encodeList({}).toStdString(), "[]");
}

TEST(HandoffRecord, DecodingNeedsPathAndAKnownTypeAndIgnoresOtherKeys)
{
    // Each text fails as a whole: a non-array, a non-object element, a missing path or type, an
    // unknown type, a type differing only in case, a non-string path or a non-numeric duration.
    // The two-element case shows that one bad entry rejects the good entry before it too.
    const char *undecodable[] = {
        "", "{}", "[1]", R"([{"type":"text"}])", R"([{"path":"a"}])", R"([{"path":"a","type":"sound"}])",
        R"([{"path":"a","type":"text"},{"path":"b","type":"Text"}])", R"([{"path":7,"type":"text"}])",
        R"([{"path":"a","type":"text","duration":"long"}])",
    };
    for (const char *json : undecodable)
        EXPECT_FALSE(decodeList(json).has_value()) << json;

    // Optional fields given as null decode as absent, and an unknown key is ignored.
    const auto list = decodeList(R"([{"path":"a","type":"file","mimeType":null,"thumbnail":null,"duration":null,"message":null,"extra":1}])");
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->at(0), (SharedMediaFile{QStringLiteral("a"), {}, {}, {}, {}, SharedMediaType::file}));
}

TEST(HandoffRecord, NamesAndUrls)
{
    EXPECT_EQ(thumbnailFileName(QStringLiteral("cat.mov")), "Y2F0Lm1vdg.jpg");
    EXPECT_EQ(thumbnailFileName(QStringLiteral("clip.mov")), "Y2xpcC5tb3Y=.jpg");
    EXPECT_EQ(appGroupId(QStringLiteral("app.quendrel")), "group.app.quendrel");
    EXPECT_EQ(appGroupId(QStringLiteral("app.quendrel"), QStringLiteral("group.custom")), "group.custom");
    EXPECT_EQ(appGroupId(QStringLiteral("app.quendrel"), QString()), "group.app.quendrel");
    EXPECT_EQ(hostBundleIdOfExtension(QStringLiteral("app.quendrel.share")), "app.quendrel");
    EXPECT_EQ(hostBundleIdOfExtension(QStringLiteral("nodot")), "");
    EXPECT_EQ(handOffUrl(QStringLiteral("app.quendrel")), "ShareMedia-app.quendrel:share");
    EXPECT_EQ(locationOf(QStringLiteral("/c/a b%.png")), "file:///c/a b%.png");

    struct Case {
        const char *url;
        bool matches;
    };
    // The scheme part is compared without regard to case, but the bundle id after the prefix must
    // match exactly.
    for (const Case &c : {Case{"ShareMedia-app.quendrel:share", true}, Case{"sharemedia-app.quendrel:share", true},
                          Case{"ShareMedia-app.other:share", false}, Case{"https://app.quendrel", false}, Case{"", false}})
        EXPECT_EQ(hasMatchingSchemePrefix(QString::fromUtf8(c.url), QStringLiteral("app.quendrel")), c.matches) << c.url;
    EXPECT_FALSE(hasMatchingSchemePrefix(QStringLiteral("ShareMedia-:share"), QString()));
}

TEST(HandoffRecord, InstanceMessagesRoundTrip)
{
    // The second argument carries quotes and a newline, so the encoding must escape them to
    // round-trip.
    const QStringList arguments{QStringLiteral("ShareMedia-app.quendrel:share"), QStringLiteral("a \"b\"\n")};
    EXPECT_EQ(decodeInstanceMessage(encodeInstanceMessage(arguments)), arguments);
    // Empty text or an array of non-strings gives no message at all rather than an empty list.
    EXPECT_FALSE(decodeInstanceMessage("").has_value());
    EXPECT_FALSE(decodeInstanceMessage("[1]").has_value());
}
