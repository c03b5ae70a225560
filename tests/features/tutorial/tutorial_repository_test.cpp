/*
 * Checks that the tutorial repository keeps every seen tutorial id in one comma-separated keychain
 * item, reached through the global parameter store.
 */
#include "features/device_settings/global_param_store.h"
#include "features/tutorial/tutorial_repository.h"
#include "support/qt_test_helpers.h"

#include <gtest/gtest.h>

using namespace tolva;
using test::await;

TEST(TutorialRepository, SeenTutorialsAreOneCommaSeparatedItem)
{
    const auto kc = std::make_shared<MemoryKeychain>();
    const TutorialRepository tutorials(std::make_shared<GlobalParamStore>(kc));
    const QString key = QStringLiteral("tutorial_seen_ids");
    // The item is seeded directly with an empty entry between the commas, so reads must skip empty
    // entries and the next write must drop them.
    kc->items[key] = QStringLiteral("a,,b");
    EXPECT_TRUE(await(tutorials.hasSeen(QStringLiteral("b"))));
    EXPECT_FALSE(await(tutorials.hasSeen(QStringLiteral("c"))));
    await(tutorials.markSeen(QStringLiteral("a")));
    EXPECT_EQ(kc->items[key], QStringLiteral("a,,b")) << "nothing written for a known id";
    await(tutorials.markSeen(QStringLiteral("c")));
    // A new id rewrites the whole list: "a,,b" plus "c" becomes "a,b,c", with the empty entry
    // gone.
    EXPECT_EQ(kc->items[key], QStringLiteral("a,b,c"));

    await(tutorials.resetAll());
    EXPECT_EQ(kc->items[key], QString()) << "the item stays, empty";
    EXPECT_FALSE(await(tutorials.hasSeen(QStringLiteral("a"))));
}
