/*
 * Builds the two theme values and the shared state that picks between them. Each TolvaThemeData
 * derives every colour role and text style from its dark flag in its constructor, and every text
 * style is its child, so it is freed with the theme. TolvaThemeState makes one light and one dark
 * theme once. current() gives the dark one only while dark mode is on and no light scope is held.
 * The setters and the scope calls signal only when their value actually changes.
 */
#include "design_system/tolva_theme.h"

#include "design_system/fonts.h"

namespace tolva {

namespace {

const QString kRoboto = QStringLiteral("Roboto");
const QString kMulish = QStringLiteral("Mulish");

// Takes the colour by value and replaces its alpha with an opacity from 0 to 1, keeping its RGB;
// for example, ink at 0.7 gets an alpha of about 179 of 255.
QColor withOpacity(QColor c, qreal opacity)
{
    c.setAlphaF(opacity);
    return c;
}

} // namespace

// letterSpacing comes after parent in the parameters so that it can default to 0.
TolvaTextStyle::TolvaTextStyle(const QString &family_, qreal size_, int weight_, qreal lineHeight_,
                               const QColor &color_, QObject *parent, qreal letterSpacing_)
    : QObject(parent)
    , family(family_)
    , size(size_)
    , weight(weight_)
    , lineHeight(lineHeight_)
    , letterSpacing(letterSpacing_)
    , color(color_)
{
}

TolvaThemeData::TolvaThemeData(bool dark, QObject *parent)
    : QObject(parent)
    , isDark(dark)
{
    // The main text colour, near white in the dark theme and near black in the light one; many
    // roles and most text styles below reuse it.
    const QColor ink = dark ? QColor(0xF5, 0xF8, 0xFF) : QColor(0x1B, 0x1B, 0x1D);
    const QColor white(0xFF, 0xFF, 0xFF);
    const QColor lightGreyBg(0xF3, 0xF3, 0xF8);
    const QColor navy(0x36, 0x3B, 0x6E);
    const QColor darkSurface(0x18, 0x19, 0x2E);
    // The brand grey, a shade darker: it reads at 2.8:1 on the light page; this one at 3:1 on the
    // page and on every surface.
    const QColor mutedStroke = dark ? QColor(0x84, 0x89, 0xB1) : QColor(0x7E, 0x86, 0x98);

    page = dark ? QColor(0x28, 0x2C, 0x52) : lightGreyBg;
    primary = brand::teal;
    // White on the light teal reads at 1.9:1; the dark ink reads at 9:1 in both themes.
    onPrimary = QColor(0x1B, 0x1B, 0x1D);
    secondary = dark ? QColor(0xD5, 0xCC, 0xF8) : brand::deepViolet;
    onSecondary = dark ? brand::deepViolet : white;
    // The brand red reads at 3.6:1 on white and on the navy page: a deeper red on light
    // surfaces, a lighter one on dark ones.
    error = dark ? QColor(0xFF, 0x8A, 0x80) : QColor(0xC7, 0x34, 0x2C);
    onError = dark ? QColor(0x1B, 0x1B, 0x1D) : white;
    surface = dark ? darkSurface : white;
    onSurface = ink;
    surfaceContainerHighest = dark ? navy : lightGreyBg;
    // Secondary text: at least 4.5:1 on the page and on every surface of its theme.
    const QColor mutedInk(0x5F, 0x66, 0x78);
    onSurfaceVariant = dark ? QColor(0xC0, 0xC4, 0xDC) : mutedInk;
    outline = dark ? navy : QColor(0xDE, 0xE0, 0xE9);
    outlineVariant = dark ? navy : lightGreyBg;
    accentText = dark ? brand::teal : QColor(0x00, 0x6B, 0x6D);

    // The dark theme dims ink to 0.7 and 0.62 opacity for small text, while the light theme uses
    // the opaque mutedInk for both; bodySmall and labelSmall take these.
    const QColor small = dark ? withOpacity(ink, 0.7) : mutedInk;
    const QColor tiny = dark ? withOpacity(ink, 0.62) : mutedInk;
    // Arguments are family, size, weight, line height as a multiple of size, then colour; the
    // theme is each style's parent.
    headlineLarge = new TolvaTextStyle(kMulish, 22.1, 900, 1.2, ink, this);
    headlineMedium = new TolvaTextStyle(kMulish, 20.7, 900, 1.25, ink, this);
    headlineSmall = new TolvaTextStyle(kMulish, 17.1, 600, 1.313, ink, this);
    titleLarge = new TolvaTextStyle(kMulish, 16, 600, 1.3, ink, this);
    // Not set by the themes: the toolkit's defaults for Roboto.
    titleMedium = new TolvaTextStyle(kRoboto, 16, 500, 1.5, ink, this, 0.15);
    titleSmall = new TolvaTextStyle(kRoboto, 14, 500, 1.43, ink, this, 0.1);
    bodyLarge = new TolvaTextStyle(kRoboto, 16, 400, 1.5, ink, this);
    bodyMedium = new TolvaTextStyle(kRoboto, 14, 400, 1.5, ink, this);
    bodySmall = new TolvaTextStyle(kRoboto, 12, 400, 1.5, small, this);
    labelLarge = new TolvaTextStyle(kRoboto, 16, 500, 1.25, ink, this);
    labelMedium = new TolvaTextStyle(kRoboto, 14, 500, 1.25, ink, this);
    labelSmall = new TolvaTextStyle(kRoboto, 12, 500, 1.25, tiny, this, 0.5);

    appBarBackground = dark ? brand::darkTeal : brand::teal;
    appBarForeground = dark ? white : QColor(0x1B, 0x1B, 0x1D);
    appBarTitle = new TolvaTextStyle(kMulish, 17.1, 600, 1.313, appBarForeground, this);
    // Dark status-bar icons go with the light theme only.
    statusBarDarkIcons = !dark;

    primaryButtonBackground = brand::teal;
    primaryButtonForeground = QColor(0x1B, 0x1B, 0x1D);
    brandButtonBackground = brand::yellow;
    brandButtonForeground = QColor(0x1B, 0x1B, 0x1D);
    warningButtonBackground = brand::amber;
    warningButtonForeground = QColor(0x1B, 0x1B, 0x1D);
    filledButtonBackground = brand::yellow;
    filledButtonForeground = QColor(0x1B, 0x1B, 0x1D);
    filledButtonText = new TolvaTextStyle(kRoboto, 16, 700, 1.25, filledButtonForeground, this);
    outlinedButtonForeground = dark ? QColor(0xD5, 0xCC, 0xF8) : QColor(0x1B, 0x1B, 0x1D);
    outlinedButtonBackground = dark ? QColor(Qt::transparent) : white;
    outlinedButtonBorder = dark ? QColor(0xD5, 0xCC, 0xF8) : brand::teal;
    // The dark theme's border is 1 pixel wide and the light theme's is 1.5.
    outlinedButtonBorderWidth = dark ? 1 : 1.5;
    outlinedButtonText = new TolvaTextStyle(kRoboto, 16, 500, 1.25, outlinedButtonForeground, this);
    textButtonForeground = dark ? QColor(0xD5, 0xCC, 0xF8) : brand::deepViolet;
    textButtonText = new TolvaTextStyle(kRoboto, 16, 500, 1.25, textButtonForeground, this);

    inputFill = dark ? darkSurface : white;
    // A field is a control: its edge stands out from the page and the surfaces around it (3:1),
    // and so does its focused edge (the brand teal reads at 1.7:1 on white: a darker teal in the
    // light theme).
    inputBorder = mutedStroke;
    // In the light theme this is accentText, the darker teal assigned above.
    inputFocusedBorder = dark ? brand::teal : accentText;
    // Follows the error role, so it gets the deeper red on light surfaces and the lighter one on
    // dark ones.
    inputErrorBorder = error;
    inputHint = new TolvaTextStyle(kRoboto, 14, 400, 1.5, dark ? withOpacity(ink, 0.62) : mutedInk, this);

    cardColor = dark ? darkSurface : white;
    // fromRgba reads 0xAARRGGBB, so these are black with an alpha of 0x33 (51 of 255, 20 %) in
    // dark and 0x14 (20 of 255, about 8 %) in light.
    cardShadow = dark ? QColor::fromRgba(0x33000000) : QColor::fromRgba(0x14000000);
    cardElevation = dark ? 1 : 2;

    dialogBackground = dark ? darkSurface : white;
    dialogTitle = new TolvaTextStyle(kMulish, 17.1, 600, 1.313, ink, this);
    dialogContent = new TolvaTextStyle(kRoboto, 16, 400, 1.5, ink, this);
    sheetBackground = dark ? darkSurface : white;

    // In the dark theme this is the ink colour at 10 % opacity.
    divider = dark ? withOpacity(QColor(0xF5, 0xF8, 0xFF), 0.1) : lightGreyBg;
    // An off switch shows by its thumb and outline, at least 3:1 against the surface.
    switchThumbOn = dark ? white : onPrimary;
    switchThumbOff = dark ? QColor(0x9B, 0x9F, 0xC1) : mutedInk;
    switchTrackOn = brand::teal;
    // Reads surfaceContainerHighest, so it must stay after that role is set; in the light theme
    // that is lightGreyBg.
    switchTrackOff = dark ? navy : surfaceContainerHighest;
    switchOutlineOn = QColor(Qt::transparent);
    switchOutlineOff = dark ? QColor(0x9B, 0x9F, 0xC1) : mutedInk;

    focusRing = dark ? white : brand::deepViolet;
    progressTrack = dark ? QColor(0x4A, 0x50, 0x8A) : QColor(0xD5, 0xD8, 0xE3);
    snackBarBackground = dark ? QColor(0xE6, 0xE1, 0xE5) : QColor(0x31, 0x30, 0x33);
    snackBarForeground = dark ? QColor(0x1C, 0x1B, 0x1F) : QColor(0xF4, 0xEF, 0xF4);

    accentInk = dark ? QColor(0xF5, 0xF8, 0xFF) : brand::deepViolet;
    warmText = dark ? QColor(0xFF, 0xC8, 0x57) : QColor(0x85, 0x54, 0x00);
    chartSecondary = dark ? QColor(0x9D, 0x8F, 0xEA) : QColor(0x6D, 0x5B, 0xD0);
    strokeMuted = mutedStroke;
    decoration = dark ? navy : QColor(0xDE, 0xE0, 0xE9);

    accentContainer = dark ? navy : QColor(0xCC, 0xF6, 0xF0);
    onAccentContainer = dark ? brand::teal : brand::deepViolet;
    accentChip = dark ? QColor(0x1F, 0x3A, 0x3B) : QColor(0xE3, 0xF8, 0xF4);
    // The brand teal at 22 % opacity in dark and 16 % in light, laid over a surface.
    selectedFill = withOpacity(brand::teal, dark ? 0.22 : 0.16);
    warmContainer = dark ? QColor(0x5A, 0x4A, 0x1F) : QColor(0xFF, 0xF1, 0xCC);
    warmTint = withOpacity(brand::amber, dark ? 0.22 : 0.18);
    subtleFill = dark ? withOpacity(white, 0.08) : withOpacity(QColor(0, 0, 0), 0.05);
    secondaryContainer = dark ? QColor(0x2E, 0x26, 0x50) : QColor(0xEE, 0xEA, 0xFD);
    strongFill = dark ? navy : brand::deepViolet;
    onStrongFill = white;
    // The brand's yellow and red on a dark card; deeper ones on a light card.
    cardHighlightText = dark ? brand::yellow : warmText;
    cardEmphasisText = dark ? QColor(0xFF, 0x8A, 0x80) : QColor(0xC7, 0x34, 0x2C);
    cardLabelFill = QColor(0xCC, 0xF6, 0xF0);
    cardLabelText = brand::deepViolet;

    verdictAgain = QColor(0xBB, 0x37, 0x1A);
    onVerdictAgain = white;
    verdictDifficult = QColor(0xFE, 0xA7, 0x23);
    verdictGood = QColor(0xFF, 0xE4, 0x59);
    verdictPerfect = QColor(0x51, 0xD3, 0xA4);
    onVerdict = QColor(0x1B, 0x1B, 0x1D);
    // The brand red carries white at 3.6:1; the badge's count is small text.
    badge = QColor(0xCF, 0x33, 0x38);
    onBadge = white;

    // Black at 0x8A alpha (138 of 255, about 54 %), the same in both themes.
    scrim = QColor::fromRgba(0x8A000000);
    coachVeil = withOpacity(brand::deepViolet, 0.8);
    mediaShade = QColor::fromRgba(0x26000000);
    onMedia = white;
    raisedShadow = dark ? QColor::fromRgba(0x4D000000) : QColor::fromRgba(0x29000000);
    pictureBackdrop = dark ? QColor(0xEE, 0xF1, 0xF7) : QColor(Qt::transparent);

    vendorSignInBackground = QColor(0, 0, 0);
    vendorSignInPressed = QColor(0x33, 0x33, 0x33);
    vendorSignInForeground = white;
    vendorSignInBorder = dark ? QColor(0x5A, 0x5A, 0x5E) : QColor(Qt::transparent);
    vendorSignInBusy = dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(0xE9, 0xE9, 0xEB);

    promptBackground = dark ? QColor(0x2B, 0x2D, 0x33) : QColor(0xF2, 0xF2, 0xF7);
    promptAccent = dark ? brand::teal : QColor(0x0A, 0x64, 0xD8);
}

// Both themes are made here as children of the state, so they live exactly as long as it does,
// before the fonts step runs.
TolvaThemeState::TolvaThemeState(QObject *parent)
    : QObject(parent)
    , _light(TolvaTheme::light(this))
    , _dark(TolvaDarkTheme::dark(this))
{
    loadFontsUnlessDeferred();
}

TolvaThemeState &TolvaThemeState::instance()
{
    // Made on the first call with no parent and never deleted, so every caller shares the same
    // object for the program's life.
    static auto *state = new TolvaThemeState(nullptr);
    return *state;
}

void TolvaThemeState::setDarkMode(bool on)
{
    // Emits currentChanged only on a real change; it fires even while a light scope keeps
    // current() on the light theme, because darkMode shares that signal.
    if (_darkMode == on)
        return;
    _darkMode = on;
    emit currentChanged();
}

void TolvaThemeState::setTextScale(qreal scale)
{
    // Ignores a scale fuzzily equal to the current one and any zero or negative scale, which
    // leaves the old factor in place; for example, 0 or -1 change nothing.
    if (qFuzzyCompare(_textScale, scale) || scale <= 0)
        return;
    _textScale = scale;
    emit textScaleChanged();
}

// Scopes are counted, so nested screens can each hold one. Comparing current() before and after
// signals only when it flips: for example, the first scope in dark mode (0 to 1) signals, but a
// second one (1 to 2) or any scope in light mode does not.
void TolvaThemeState::enterLightScope()
{
    const auto *before = current();
    ++_lightScopes;
    if (current() != before)
        emit currentChanged();
}

void TolvaThemeState::leaveLightScope()
{
    // A leave without a matching enter is ignored, so the count never drops below zero; the signal
    // fires only when the last scope ends (1 to 0) while dark mode is on.
    if (_lightScopes == 0)
        return;
    const auto *before = current();
    --_lightScopes;
    if (current() != before)
        emit currentChanged();
}

} // namespace tolva
