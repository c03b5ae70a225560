// Theme values, theme state, haptics.

#include "design_system/tolva_haptics.h"
#include "design_system/tolva_theme.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace tolva;

// Pairs each colour role of the light and dark themes with its expected ARGB hex, so a change to
// either palette shows up here under the role's name. name(HexArgb) keeps the alpha, so
// translucent roles such as cardShadow are checked too.
TEST(Theme, ColourRolesOfBothThemes)
{
    // Each getter hands back a newly built object that the caller owns
    // (GettersBuildANewValueEachCall shows two calls give two objects), hence the unique_ptr.
    std::unique_ptr<TolvaThemeData> light(TolvaTheme::light());
    std::unique_ptr<TolvaThemeData> dark(TolvaDarkTheme::dark());
    // Rows are read by index against expected below, so the order of roles here and of rows there
    // must match one to one.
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
    // Each row holds the light value, then the dark value, for the role at the same index in
    // roles.
    const QString expected[][2] = {
        {"#fff3f3f8", "#ff282c52"}, {"#ff3ad4c0", "#ff3ad4c0"}, {"#ff1b1b1d", "#ff1b1b1d"},
        {"#ff13005a", "#ffd5ccf8"}, {"#ffffffff", "#ff13005a"}, {"#ffc7342c", "#ffff8a80"},
        {"#ffffffff", "#ff18192e"}, {"#ff1b1b1d", "#fff5f8ff"}, {"#fff3f3f8", "#ff363b6e"},
        {"#ff5f6678", "#ffc0c4dc"}, {"#ffdee0e9", "#ff363b6e"}, {"#fff3f3f8", "#ff363b6e"},
        {"#ffffffff", "#ff18192e"}, {"#ff1b1b1d", "#fff5f8ff"}, {"#ff5f6678", "#b3f5f8ff"},
        {"#ff5f6678", "#9ef5f8ff"}, {"#ff7e8698", "#ff8489b1"}, {"#fff3f3f8", "#1af5f8ff"},
        {"#ff3ad4c0", "#ff007b7d"}, {"#ff13005a", "#ffd5ccf8"}, {"#14000000", "#33000000"},
    };
    // Adding a role without its expected row, or the reverse, fails to compile instead of reading
    // past the end of the shorter array.
    static_assert(std::size(roles) == std::size(expected));
    for (size_t i = 0; i < std::size(roles); ++i) {
        // The role name streamed after each check tells which row failed, which the loop index
        // alone would not.
        EXPECT_EQ(roles[i].light.name(QColor::HexArgb), expected[i][0]) << roles[i].role;
        EXPECT_EQ(roles[i].dark.name(QColor::HexArgb), expected[i][1]) << roles[i].role;
    }
}

namespace {

// Relative luminance of an opaque colour. Each channel in 0..1 is linearised, with a short linear
// segment below 0.03928 and a power curve above it. The channels are then weighted, green most and
// blue least, so white gives 1 and black gives 0.
double relativeLuminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// A translucent colour as it shows over an opaque one.
QColor over(const QColor &top, const QColor &below)
{
    // A straight alpha blend per channel. The result is opaque and the alpha of below is ignored,
    // so below must already be opaque. Example: white at alpha 0.5 over black gives the grey (0.5,
    // 0.5, 0.5).
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)), float(top.greenF() * a + below.greenF() * (1 - a)),
                            float(top.blueF() * a + below.blueF() * (1 - a)));
}

// The lighter luminance plus 0.05, divided by the darker plus 0.05. It runs from 1 (the same
// colour) to 21 (white on black: 1.05 / 0.05). The text is first blended over its background
// because some text colours carry an alpha, such as the dark bodySmall in the roles table.
double contrastRatio(const QColor &text, const QColor &background)
{
    const double a = relativeLuminance(over(text, background)), b = relativeLuminance(background);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Large text: 24 pixels, or 18.66 pixels in bold.
bool isLargeText(const TolvaTextStyle *style)
{
    // Example: headlineLarge, at 22.1 pixels and weight 900, is under 24 but passes the bold rule,
    // so 3:1 is enough for it. titleLarge, at 16 pixels, needs 4.5:1 whatever its weight.
    return style->size >= 24 || (style->size >= 18.66 && style->weight >= 700);
}

} // namespace

// Every text colour of the kit against every background it is drawn on, in both themes: 4.5:1,
// or 3:1 for large text.
TEST(Theme, KitTextsReachTheirContrastOnTheirBackgrounds)
{
    // The whole check runs once per theme, and every failure message starts with that theme's
    // name.
    for (const bool dark : {false, true}) {
        // Built fresh for each pass and freed at its end.
        std::unique_ptr<TolvaThemeData> t(dark ? TolvaDarkTheme::dark() : TolvaTheme::light());
        struct Pair {
            std::string text;
            QColor foreground;
            QColor background;
            // Defaults to false, so every pair pushed without this flag (role colours, buttons,
            // fills with their own background) is held to 4.5:1.
            bool large = false;
        };
        // Every foreground and background pair is collected first; the single loop at the end
        // applies the threshold and formats the message for all of them.
        std::vector<Pair> pairs;
        // The type scale on each surface that holds running text.
        const std::pair<const char *, QColor> surfaces[] = {
            {"page", t->page}, {"surface", t->surface}, {"card", t->cardColor}, {"dialog", t->dialogBackground},
            {"sheet", t->sheetBackground}, {"surfaceContainerHighest", t->surfaceContainerHighest},
        };
        // Every style is paired with every surface, and isLargeText decides per style whether 3:1
        // is enough.
        const std::pair<const char *, TolvaTextStyle *> styles[] = {
            {"headlineLarge", t->headlineLarge}, {"headlineMedium", t->headlineMedium}, {"headlineSmall", t->headlineSmall},
            {"titleLarge", t->titleLarge}, {"titleMedium", t->titleMedium}, {"titleSmall", t->titleSmall},
            {"bodyLarge", t->bodyLarge}, {"bodyMedium", t->bodyMedium}, {"bodySmall", t->bodySmall},
            {"labelLarge", t->labelLarge}, {"labelMedium", t->labelMedium}, {"labelSmall", t->labelSmall},
            {"dialogTitle", t->dialogTitle}, {"dialogContent", t->dialogContent},
        };
        for (const auto &[surfaceName, surface] : surfaces) {
            for (const auto &[styleName, style] : styles)
                pairs.push_back({std::string(styleName) + " on " + surfaceName, style->color, surface, isLargeText(style)});
            // Role colours have no text size of their own, so they get the stricter 4.5:1 on every
            // surface.
            const std::pair<const char *, QColor> roles[] = {
                {"onSurface", t->onSurface}, {"onSurfaceVariant", t->onSurfaceVariant}, {"secondary", t->secondary},
                {"error", t->error}, {"accentText", t->accentText}, {"textButton", t->textButtonForeground},
                {"outlinedButton", t->outlinedButtonForeground},
            };
            for (const auto &[roleName, colour] : roles)
                pairs.push_back({std::string(roleName) + " on " + surfaceName, colour, surface});
        }
        // Roles with their own background.
        pairs.push_back({"onPrimary on primary", t->onPrimary, t->primary});
        pairs.push_back({"onSecondary on secondary", t->onSecondary, t->secondary});
        pairs.push_back({"onError on error", t->onError, t->error});
        pairs.push_back({"app bar", t->appBarForeground, t->appBarBackground});
        pairs.push_back({"app bar title", t->appBarTitle->color, t->appBarBackground});
        pairs.push_back({"primary button", t->primaryButtonForeground, t->primaryButtonBackground});
        pairs.push_back({"brand button", t->brandButtonForeground, t->brandButtonBackground});
        pairs.push_back({"warning button", t->warningButtonForeground, t->warningButtonBackground});
        pairs.push_back({"filled button", t->filledButtonText->color, t->filledButtonBackground});
        // The outlined button's fill may be translucent, so it is blended over each background it
        // can sit on before the text is measured against it.
        pairs.push_back({"outlined button on page", t->outlinedButtonText->color, over(t->outlinedButtonBackground, t->page)});
        pairs.push_back({"outlined button on surface", t->outlinedButtonText->color, over(t->outlinedButtonBackground, t->surface)});
        pairs.push_back({"text button", t->textButtonText->color, t->dialogBackground});
        pairs.push_back({"field text", t->onSurface, t->inputFill});
        pairs.push_back({"field hint", t->inputHint->color, t->inputFill});
        pairs.push_back({"field error", t->error, t->inputFill});
        pairs.push_back({"snack bar", t->snackBarForeground, t->snackBarBackground});

        // The inks of the screens on every fill they are drawn on. Translucent fills are taken
        // over the page and over the surfaces that hold them.
        const std::pair<const char *, QColor> plain[] = {
            {"page", t->page}, {"surface", t->surface}, {"card", t->cardColor}, {"dialog", t->dialogBackground},
            {"sheet", t->sheetBackground},
        };
        // Adds the ink against each plain background, then against each fill. An opaque fill
        // (alpha 255) gives one pair; a translucent one is blended over each of the five plain
        // backgrounds, giving five pairs. An empty fills list checks the plain backgrounds only.
        auto onPlainAndTinted = [&](const char *inkName, const QColor &ink, std::initializer_list<std::pair<const char *, QColor>> fills) {
            for (const auto &[below, colour] : plain)
                pairs.push_back({std::string(inkName) + " on " + below, ink, colour});
            for (const auto &[fillName, fill] : fills) {
                if (fill.alpha() == 255) {
                    pairs.push_back({std::string(inkName) + " on " + fillName, ink, fill});
                    continue;
                }
                for (const auto &[below, colour] : plain)
                    pairs.push_back({std::string(inkName) + " on " + fillName + " over " + below, ink, over(fill, colour)});
            }
        };
        const std::initializer_list<std::pair<const char *, QColor>> tints = {
            {"selectedFill", t->selectedFill}, {"subtleFill", t->subtleFill}, {"warmTint", t->warmTint},
            {"accentChip", t->accentChip}, {"warmContainer", t->warmContainer},
        };
        // The five tints are checked under five inks. cardHighlightText, cardEmphasisText and
        // chartSecondary below pass an empty list, so they are checked on the plain backgrounds
        // alone.
        onPlainAndTinted("onSurface", t->onSurface, tints);
        onPlainAndTinted("onSurfaceVariant", t->onSurfaceVariant, tints);
        onPlainAndTinted("accentText", t->accentText, tints);
        onPlainAndTinted("accentInk", t->accentInk, tints);
        onPlainAndTinted("warmText", t->warmText, tints);
        onPlainAndTinted("cardHighlightText", t->cardHighlightText, {});
        onPlainAndTinted("cardEmphasisText", t->cardEmphasisText, {});
        // The chart's second line and its legend.
        onPlainAndTinted("chartSecondary", t->chartSecondary, {});
        const struct {
            const char *text;
            QColor foreground, background;
        } own[] = {
            {"onAccentContainer on accentContainer", t->onAccentContainer, t->accentContainer},
            {"card label", t->cardLabelText, t->cardLabelFill},
            {"secondary on secondaryContainer", t->secondary, t->secondaryContainer},
            {"onStrongFill on strongFill", t->onStrongFill, t->strongFill},
            {"onPrimary on primary (keys, chips, the current step)", t->onPrimary, t->primary},
            {"verdict again", t->onVerdictAgain, t->verdictAgain},
            {"verdict difficult", t->onVerdict, t->verdictDifficult},
            {"verdict good", t->onVerdict, t->verdictGood},
            {"verdict perfect", t->onVerdict, t->verdictPerfect},
            {"badge", t->onBadge, t->badge},
            {"vendor sign-in", t->vendorSignInForeground, t->vendorSignInBackground},
            {"vendor sign-in pressed", t->vendorSignInForeground, t->vendorSignInPressed},
            {"prompt title", t->onSurface, t->promptBackground},
            {"prompt body", t->onSurfaceVariant, t->promptBackground},
            {"prompt answer", t->promptAccent, t->promptBackground},
            {"snack bar over the page", t->snackBarForeground, t->snackBarBackground},
        };
        for (const auto &o : own)
            pairs.push_back({o.text, o.foreground, o.background});
        // A failure prints the theme, the pair's name, both colours with their alpha, and the
        // ratio measured.
        for (const auto &p : pairs) {
            const double ratio = contrastRatio(p.foreground, p.background);
            EXPECT_GE(ratio, p.large ? 3.0 : 4.5)
                << (dark ? "dark: " : "light: ") << p.text << " " << p.foreground.name(QColor::HexArgb).toStdString()
                << " on " << p.background.name(QColor::HexArgb).toStdString() << " is " << ratio << ":1";
        }
        // Controls that show their state by colour alone stand out from the surface (3:1).
        EXPECT_GE(contrastRatio(t->switchThumbOff, t->surface), 3.0) << (dark ? "dark" : "light");
        // Non-text elements need 3:1. The focus ring must stand out on the app bar as well as on
        // the page and the surface.
        for (const QColor &below : {t->page, t->surface, t->appBarBackground})
            EXPECT_GE(contrastRatio(t->focusRing, below), 3.0) << (dark ? "dark: " : "light: ") << "focus ring on "
                                                                << below.name().toStdString();
        EXPECT_GE(contrastRatio(t->switchOutlineOff, t->surface), 3.0) << (dark ? "dark" : "light");
        // A text field's edge, focused or not, against what it sits on and against its own
        // fill; the focus ring around it.
        for (const auto &[belowName, below] : plain) {
            // The braced std::pair values deduce to one type, so the three edges form a single
            // initializer list that the loop walks.
            for (const auto &[edgeName, edge] : {std::pair{"field edge", t->inputBorder}, std::pair{"focused field edge", t->inputFocusedBorder},
                                                 std::pair{"focus ring", t->focusRing}})
                EXPECT_GE(contrastRatio(edge, below), 3.0) << (dark ? "dark: " : "light: ") << edgeName << " on " << belowName;
        }
        // The edge is checked against the field's own fill too, because it borders that fill as
        // well as the background outside it.
        EXPECT_GE(contrastRatio(t->inputBorder, t->inputFill), 3.0) << (dark ? "dark" : "light");
        EXPECT_GE(contrastRatio(t->inputFocusedBorder, t->inputFill), 3.0) << (dark ? "dark" : "light");
        // Lines that show a slot to fill or a step not reached.
        for (const QColor &below : {t->page, t->surface, t->cardColor})
            EXPECT_GE(contrastRatio(t->strokeMuted, below), 3.0) << (dark ? "dark: " : "light: ") << "muted stroke on "
                                                                  << below.name().toStdString();
    }
}

// Pins the family, pixel size, weight and line-height factor of the light theme's text styles;
// letter spacing is pinned for labelSmall only.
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
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so literals such as 22.1 compare
    // equal to the same literal stored in the style.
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
    // Two calls give two distinct objects with equal values, so two holders never alias one theme.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->surface, b->surface);
    EXPECT_FALSE(a->isDark);
    EXPECT_TRUE(std::unique_ptr<TolvaThemeData>(TolvaDarkTheme::dark())->isDark);
}

// Dark mode follows setDarkMode, but any open light scope forces the light theme. Scopes nest like
// a counter, so the theme goes back to dark only when every enter has been matched by a leave.
TEST(ThemeState, DarkModeFollowsTheSettingUnlessALightScopeIsShown)
{
    TolvaThemeState state(nullptr);
    QSignalSpy changed(&state, &TolvaThemeState::currentChanged);
    EXPECT_EQ(state.current(), state.light());
    state.setDarkMode(true);
    EXPECT_EQ(state.current(), state.dark());
    state.enterLightScope();
    EXPECT_EQ(state.current(), state.light());
    state.enterLightScope();
    // After this leave, one scope is still open, so the theme stays light.
    state.leaveLightScope();
    EXPECT_EQ(state.current(), state.light());
    state.leaveLightScope();
    EXPECT_EQ(state.current(), state.dark());
    // An unbalanced leave does not open a scope the other way.
    state.leaveLightScope();
    // Leaving with no scope open changes nothing, and the state stays dark.
    EXPECT_EQ(state.current(), state.dark());
    state.setDarkMode(false);
    EXPECT_EQ(state.current(), state.light());
    // There are four changes: setDarkMode(true), the first enter, the last matched leave, and
    // setDarkMode(false). The nested enter/leave pair and the unbalanced leave add none.
    EXPECT_EQ(changed.count(), 4);
}

// The delay is fixed only at index 0 and index 4, together with the fixed duration of a staggered
// entry.
TEST(Motion, StaggerDelays)
{
    EXPECT_EQ(motion::staggerDelayMs(0), 0);
    EXPECT_EQ(motion::staggerDelayMs(4), 280);
    EXPECT_EQ(motion::staggerDurationMs, 350);
}

// With a backend set, each preset call is both recorded in calls() and passed to the backend, in
// call order. callNames() gives the lowercase names of the same list.
TEST(Haptics, RecordsEachPresetAndCallsTheBackend)
{
    TolvaHaptics haptics(nullptr);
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
