// Every tile of the More tab opens what it names: a tap on it brings a built screen (its root
// named after the screen, as every screen's is), or the support chat for the contact tile; the
// back arrow returns to the tab.

#include "journeys/journey_app.h"

#include "core/routing/router.h"
#include "l10n/app_localizations_provider.h"
#include "navigation/route_table.h"
#include "navigation/screen_registry.h"

#include <QAbstractItemModel>

#include <gtest/gtest.h>

using tolva::journey::JourneyApp;

namespace {

// "SettingsScreen" -> "settingsScreen".
QString rootName(QString screen)
{
    if (!screen.isEmpty())
        screen[0] = screen[0].toLower();
    return screen;
}

} // namespace

TEST(MoreTilesJourney, EveryTileOpensItsScreen)
{
    JourneyApp app;
    app.seedReturningLearner();
    app.start();
    ASSERT_TRUE(app.waitFor(QStringLiteral("nextStepHome")));
    app.tap(QStringLiteral("tab_4"));
    QQuickItem *hub = app.waitFor(QStringLiteral("plusHubScreen"));
    ASSERT_TRUE(hub);
    auto *entries = hub->property("model").value<QObject *>()->property("entries").value<QAbstractItemModel *>();
    ASSERT_TRUE(entries);
    const QHash<int, QByteArray> roles = entries->roleNames();
    auto role = [&](const char *name) { return roles.key(name); };

    int opened = 0;
    for (int row = 0; row < entries->rowCount(); ++row) {
        const QModelIndex index = entries->index(row, 0);
        if (!entries->data(index, role("offered")).toBool())
            continue;
        const QString tile = entries->data(index, role("tileName")).toString();
        SCOPED_TRACE(tile.toStdString());
        ASSERT_TRUE(app.waitSettled(QStringLiteral("plusHubScreen")));
        app.tap(tile);
        if (entries->data(index, role("entryId")).toString() == u"contact") {
            // The support chat, or (these tests run offline) the notice that it cannot be reached.
            const QString unavailable = app.container()->read(tolva::appLocalizationsProvider)->text<"crispUnavailable">();
            ASSERT_TRUE(app.waitUntil([&] {
                return app.find(QStringLiteral("supportChatScreen")) || app.textOf(QStringLiteral("appNotice")) == unavailable;
            })) << qPrintable(app.describeScreen());
            if (app.find(QStringLiteral("supportChatScreen"))) {
                app.tap(QStringLiteral("supportChatClose"));
                ASSERT_TRUE(app.waitGone(QStringLiteral("supportChatScreen")));
            }
            ++opened;
            continue;
        }
        const tolva::RouterPtr router = app.container()->read(tolva::routerProvider);
        ASSERT_TRUE(app.waitUntil([&] { return router->path() != u"/settings"; })) << "the tile leads somewhere";
        const tolva::RouteMatch match = tolva::matchLocation(router->location());
        ASSERT_FALSE(match.pages.empty()) << qPrintable(router->location());
        const QString screen = match.pages.back().screen;
        EXPECT_FALSE(tolva::screenComponentUrl(screen).isEmpty()) << qPrintable(screen) << " is built";
        EXPECT_TRUE(app.waitFor(rootName(screen))) << qPrintable(app.describeScreen());
        ASSERT_TRUE(app.waitUntilStill());
        router->pop();
        ASSERT_TRUE(app.waitFor(QStringLiteral("plusHubScreen")));
        ++opened;
    }
    EXPECT_GE(opened, 5);
    app.stop();
}
