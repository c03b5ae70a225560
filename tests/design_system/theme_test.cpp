// Theme values, theme state, haptics.

#include "design_system/tolva_haptics.h"
#include "design_system/tolva_theme.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace tolva;

TEST(Theme, ColourRolesOfBothThemes)
{
    std::unique_ptr<TolvaThemeData> light(TolvaTheme::light());
    std::unique_ptr<TolvaThemeData> dark(TolvaDarkTheme::dark());
    const struct {
        const char *role;
        QColor light, dark;
    } roles[] = {
        {"page", light->page, dark->page},
        {"primary", light->primary, dark->primary},
        {"onPrimary", light->onPrimary, dark->onPrimary},
        {"secondary", light->secondary, dark->secondary},
        {"onSecondary", light->onSecondary, dark->onSecondary},
        {"error", light->error, dark->error},
        {"surface", light->surface, dark->surface},
        {"onSurface", light->onSurface, dark->onSurface},
        {"surfaceContainerHighest", light->surfaceContainerHighest, dark->surfaceContainerHighest},
        {"onSurfaceVariant", light->onSurfaceVariant, dark->onSurfaceVariant},
        {"outline", light->outline, dark->outline},
        {"outlineVariant", light->outlineVariant, dark->outlineVariant},
        {"card", light->cardColor, dark->cardColor},
        {"bodyLarge", light->bodyLarge->color, dark->bodyLarge->color},
        {"bodySmall", light->bodySmall->color, dark->bodySmall->color},
        {"labelSmall", light->labelSmall->color, dark->labelSmall->color},
        {"inputBorder", light->inputBorder, dark->inputBorder},
        {"divider", light->divider, dark->divider},
        {"appBar", light->appBarBackground, dark->appBarBackground},
        {"textButton", light->textButtonForeground, dark->textButtonForeground},
        {"cardShadow", light->cardShadow, dark->cardShadow},
    };
    const QString expected[][2] = {
        {"#fff3f3f8", "#ff282c52"}, {"#ff3ad4c0", "#ff3ad4c0"}, {"#ff1b1b1d", "#ffffffff"},
        {"#ff13005a", "#ffd5ccf8"}, {"#ffffffff", "#ff13005a"}, {"#ffeb524a", "#ffeb524a"},
        {"#ffffffff", "#ff18192e"}, {"#ff1b1b1d", "#fff5f8ff"}, {"#fff3f3f8", "#ff363b6e"},
        {"#ff6e768a", "#ffb1b5d0"}, {"#ffdee0e9", "#ff363b6e"}, {"#fff3f3f8", "#ff363b6e"},
        {"#ffffffff", "#ff18192e"}, {"#ff1b1b1d", "#fff5f8ff"}, {"#ff6e768a", "#b3f5f8ff"},
        {"#ff6e768a", "#80f5f8ff"}, {"#ffdee0e9", "#33f5f8ff"}, {"#fff3f3f8", "#1af5f8ff"},
        {"#ff3ad4c0", "#ff007b7d"}, {"#ff13005a", "#ffd5ccf8"}, {"#14000000", "#33000000"},
    };
    static_assert(std::size(roles) == std::size(expected));
    for (size_t i = 0; i < std::size(roles); ++i) {
        EXPECT_EQ(roles[i].light.name(QColor::HexArgb), expected[i][0]) << roles[i].role;
        EXPECT_EQ(roles[i].dark.name(QColor::HexArgb), expected[i][1]) << roles[i].role;
    }
}

TEST(Theme, TypeScaleFamiliesAndSizes)
{
    std::unique_ptr<TolvaThemeData> theme(TolvaTheme::light());
    const struct {
        TolvaTextStyle *style;
        const char *family;
        qreal size;
        int weight;
        qreal lineHeight;
    } styles[] = {
        {theme->headlineLarge, "Mulish", 22.1, 900, 1.2},
        {theme->headlineMedium, "Mulish", 20.7, 900, 1.25},
        {theme->headlineSmall, "Mulish", 17.1, 600, 1.313},
        {theme->titleLarge, "Mulish", 16, 600, 1.3},
        {theme->bodyLarge, "Roboto", 16, 400, 1.5},
        {theme->bodyMedium, "Roboto", 14, 400, 1.5},
        {theme->bodySmall, "Roboto", 12, 400, 1.5},
        {theme->labelLarge, "Roboto", 16, 500, 1.25},
        {theme->labelMedium, "Roboto", 14, 500, 1.25},
        {theme->labelSmall, "Roboto", 12, 500, 1.25},
        {theme->filledButtonText, "Roboto", 16, 700, 1.25},
        {theme->dialogTitle, "Mulish", 17.1, 600, 1.313},
    };
    for (const auto &s : styles) {
        EXPECT_EQ(s.style->family, QLatin1String(s.family));
        EXPECT_DOUBLE_EQ(s.style->size, s.size);
        EXPECT_EQ(s.style->weight, s.weight);
        EXPECT_DOUBLE_EQ(s.style->lineHeight, s.lineHeight);
    }
    EXPECT_DOUBLE_EQ(theme->labelSmall->letterSpacing, 0.5);
}

TEST(Theme, GettersBuildANewValueEachCall)
{
    std::unique_ptr<TolvaThemeData> a(TolvaTheme::light());
    std::unique_ptr<TolvaThemeData> b(TolvaTheme::light());
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->surface, b->surface);
    EXPECT_FALSE(a->isDark);
    EXPECT_TRUE(std::unique_ptr<TolvaThemeData>(TolvaDarkTheme::dark())->isDark);
}

TEST(ThemeState, DarkModeFollowsTheSettingUnlessALightScopeIsShown)
{
    TolvaThemeState state;
    QSignalSpy changed(&state, &TolvaThemeState::currentChanged);
    EXPECT_EQ(state.current(), state.light());
    state.setDarkMode(true);
    EXPECT_EQ(state.current(), state.dark());
    state.enterLightScope();
    EXPECT_EQ(state.current(), state.light());
    state.enterLightScope();
    state.leaveLightScope();
    EXPECT_EQ(state.current(), state.light());
    state.leaveLightScope();
    EXPECT_EQ(state.current(), state.dark());
    // An unbalanced leave does not open a scope the other way.
    state.leaveLightScope();
    EXPECT_EQ(state.current(), state.dark());
    state.setDarkMode(false);
    EXPECT_EQ(state.current(), state.light());
    EXPECT_EQ(changed.count(), 4);
}

TEST(Motion, StaggerDelays)
{
    EXPECT_EQ(motion::staggerDelayMs(0), 0);
    EXPECT_EQ(motion::staggerDelayMs(4), 280);
    EXPECT_EQ(motion::staggerDurationMs, 350);
}

TEST(Haptics, RecordsEachPresetAndCallsTheBackend)
{
    TolvaHaptics haptics;
    QList<TolvaHaptics::Preset> backend;
    haptics.setBackend([&](TolvaHaptics::Preset p) { backend << p; });
    haptics.select();
    haptics.flip();
    haptics.retry();
    const QList<TolvaHaptics::Preset> expected{TolvaHaptics::Preset::Select, TolvaHaptics::Preset::Flip,
                                               TolvaHaptics::Preset::Retry};
    EXPECT_EQ(haptics.calls(), expected);
    EXPECT_EQ(backend, expected);
    EXPECT_EQ(haptics.callNames(), (QStringList{"select", "flip", "retry"}));
}
