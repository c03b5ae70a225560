// A learner looks a word up, opens its card and keeps it as a favourite; later they share a
// sentence from another application and make a card of their own of it, translated by the
// maker's translation service.

#include "journeys/journey_app.h"

#include "features/sharing/handoff_receiver.h"
#include "handoff/handoff_record.h"
#include "handoff/shared_container.h"
#include "share_controller.h"

#include <QTest>

#include <gtest/gtest.h>

using tolva::journey::JourneyApp;

TEST(SearchAndShareJourney, FavouriteFromSearchThenOwnCardFromSharedText)
{
    JourneyApp app;
    app.seedReturningLearner();
    app.contentStore().setResponse("/plugin/translate",
                                   tolva::test::CannedResponse(200, R"({"data":{"translations":[{"translatedText":"J&#39;ai besoin d&#39;un parapluie"}]}})"));
    app.start();

    // The search of the explore tab finds the word; its card becomes a favourite.
    app.tap(QStringLiteral("tab_2"));
    app.tap(QStringLiteral("exploreSearch"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("searchField")));
    app.type(QStringLiteral("searchField"), QStringLiteral("goodbye"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("searchResult_0"))) << qPrintable(app.describeScreen());
    EXPECT_TRUE(app.textOf(QStringLiteral("searchResult_0")).contains(QStringLiteral("goodbye")))
        << qPrintable(app.textOf(QStringLiteral("searchResult_0")));
    app.tap(QStringLiteral("searchResult_0"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("cardFavourite"))) << qPrintable(app.describeScreen());
    EXPECT_TRUE(app.textOf(QStringLiteral("cardTranslation")).contains(QStringLiteral("au revoir")))
        << qPrintable(app.textOf(QStringLiteral("cardTranslation")));
    // The page slides in over the search; the learner taps once it is there.
    ASSERT_TRUE(app.waitUntil([&] {
        QQuickItem *page = app.find(QStringLiteral("cardDetailScreen"));
        qreal opacity = 1;
        for (QQuickItem *p = page; p; p = p->parentItem())
            opacity *= p->opacity();
        return page && opacity > 0.99 && page->mapToScene(QPointF(0, 0)) == QPointF(0, 0);
    }));
    app.tap(QStringLiteral("cardFavourite"));
    ASSERT_TRUE(app.waitUntil([&] {
        QQuickItem *page = app.find(QStringLiteral("cardDetailScreen"));
        QObject *model = page ? page->property("model").value<QObject *>() : nullptr;
        return model && model->property("favourite").toBool();
    })) << "the card did not become a favourite";
    // The page has no back arrow; Escape closes it as its close button does.
    QTest::keyClick(app.window(), Qt::Key_Escape);
    ASSERT_TRUE(app.waitUntil([&] { return !app.find(QStringLiteral("cardDetailScreen")); })) << qPrintable(app.describeScreen());

    // Another application shares a sentence with a link: the share program hands it over, and
    // the running application opens the new-card form with the sentence without the link.
    const QString host = tolva::handoff::hostBundleIdOfExtension(tolva::handoff::kShareBundleId);
    tolva::share::ShareController share(tolva::handoff::SharedGroup(tolva::handoff::appGroupId(host)), host, {},
                                        [](const QString &url) { return tolva::HandoffReceiver::instance().openUrl(url); });
    ASSERT_EQ(share.run({tolva::share::attachmentFromArgument(QStringLiteral("I need an umbrella https://example.com/rain?x=1"))}),
              tolva::share::ShareEnd::redirected);
    ASSERT_TRUE(app.waitFor(QStringLiteral("userCardFormScreen"))) << qPrintable(app.describeScreen());
    ASSERT_TRUE(app.waitUntil([&] { return app.textOf(QStringLiteral("userCardWord")).contains(QStringLiteral("I need an umbrella")); }))
        << qPrintable(app.textOf(QStringLiteral("userCardWord")));
    ASSERT_TRUE(app.waitUntil([&] { return app.textOf(QStringLiteral("userCardTranslation")).contains(QStringLiteral("J'ai besoin d'un parapluie")); }))
        << qPrintable(app.textOf(QStringLiteral("userCardTranslation")));
    ASSERT_EQ(app.contentStore().requestCount("/plugin/translate"), 1);
    app.tap(QStringLiteral("userCardSave"));
    ASSERT_TRUE(app.waitGone(QStringLiteral("userCardFormScreen"))) << qPrintable(app.describeScreen());
    app.stop();

    // The course database: the favourite, and the learner's card with its card row and its
    // statistics row, to be learnt.
    const QString en = QStringLiteral("en");
    EXPECT_EQ(app.scalar(en, QStringLiteral("SELECT favourite FROM card_stat WHERE card_id = 101003")), 1);
    EXPECT_EQ(app.scalar(en, QStringLiteral("SELECT COUNT(*) FROM card_stat WHERE favourite >= 1")), 1);
    const auto own = app.query(en, QStringLiteral("SELECT u.id, c.original, c.translation FROM user_card u JOIN card c ON c.id = u.id"));
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].value(QStringLiteral("original")).toString(), QStringLiteral("I need an umbrella"));
    EXPECT_EQ(own[0].value(QStringLiteral("translation")).toString(), QStringLiteral("J'ai besoin d'un parapluie"));
    EXPECT_EQ(app.scalar(en, QStringLiteral("SELECT COUNT(*) FROM card_stat WHERE card_id = %1").arg(own[0].value(QStringLiteral("id")).toLongLong())), 1);
}
