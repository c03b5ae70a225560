#include "design_system/tolva_theme.h"

#include "design_system/fonts.h"

namespace tolva {

namespace {

const QString kRoboto = QStringLiteral("Roboto");
const QString kMulish = QStringLiteral("Mulish");

QColor withOpacity(QColor c, qreal opacity)
{
    c.setAlphaF(opacity);
    return c;
}

} // namespace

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
    const QColor ink = dark ? QColor(0xF5, 0xF8, 0xFF) : QColor(0x1B, 0x1B, 0x1D);
    const QColor white(0xFF, 0xFF, 0xFF);
    const QColor lightGreyBg(0xF3, 0xF3, 0xF8);
    const QColor navy(0x36, 0x3B, 0x6E);
    const QColor darkSurface(0x18, 0x19, 0x2E);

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
    onSurfaceVariant = dark ? QColor(0xB1, 0xB5, 0xD0) : mutedInk;
    outline = dark ? navy : QColor(0xDE, 0xE0, 0xE9);
    outlineVariant = dark ? navy : lightGreyBg;
    accentText = dark ? brand::teal : brand::darkTeal;

    const QColor small = dark ? withOpacity(ink, 0.7) : mutedInk;
    const QColor tiny = dark ? withOpacity(ink, 0.62) : mutedInk;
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
    outlinedButtonBorderWidth = dark ? 1 : 1.5;
    outlinedButtonText = new TolvaTextStyle(kRoboto, 16, 500, 1.25, outlinedButtonForeground, this);
    textButtonForeground = dark ? QColor(0xD5, 0xCC, 0xF8) : brand::deepViolet;
    textButtonText = new TolvaTextStyle(kRoboto, 16, 500, 1.25, textButtonForeground, this);

    inputFill = dark ? darkSurface : white;
    inputBorder = dark ? withOpacity(QColor(0xF5, 0xF8, 0xFF), 0.2) : QColor(0xDE, 0xE0, 0xE9);
    inputFocusedBorder = brand::teal;
    inputErrorBorder = error;
    inputHint = new TolvaTextStyle(kRoboto, 14, 400, 1.5, dark ? withOpacity(ink, 0.62) : mutedInk, this);

    cardColor = dark ? darkSurface : white;
    cardShadow = dark ? QColor::fromRgba(0x33000000) : QColor::fromRgba(0x14000000);
    cardElevation = dark ? 1 : 2;

    dialogBackground = dark ? darkSurface : white;
    dialogTitle = new TolvaTextStyle(kMulish, 17.1, 600, 1.313, ink, this);
    dialogContent = new TolvaTextStyle(kRoboto, 16, 400, 1.5, ink, this);
    sheetBackground = dark ? darkSurface : white;

    divider = dark ? withOpacity(QColor(0xF5, 0xF8, 0xFF), 0.1) : lightGreyBg;
    // An off switch shows by its thumb and outline, at least 3:1 against the surface.
    switchThumbOn = dark ? white : onPrimary;
    switchThumbOff = dark ? QColor(0x9B, 0x9F, 0xC1) : mutedInk;
    switchTrackOn = brand::teal;
    switchTrackOff = dark ? navy : surfaceContainerHighest;
    switchOutlineOn = QColor(Qt::transparent);
    switchOutlineOff = dark ? QColor(0x9B, 0x9F, 0xC1) : mutedInk;

    focusRing = dark ? white : brand::deepViolet;
    progressTrack = dark ? QColor(0x4A, 0x50, 0x8A) : QColor(0xD5, 0xD8, 0xE3);
    snackBarBackground = dark ? QColor(0xE6, 0xE1, 0xE5) : QColor(0x31, 0x30, 0x33);
    snackBarForeground = dark ? QColor(0x1C, 0x1B, 0x1F) : QColor(0xF4, 0xEF, 0xF4);
}

TolvaThemeState::TolvaThemeState(QObject *parent)
    : QObject(parent)
    , _light(TolvaTheme::light(this))
    , _dark(TolvaDarkTheme::dark(this))
{
    loadFonts();
}

TolvaThemeState &TolvaThemeState::instance()
{
    static auto *state = new TolvaThemeState;
    return *state;
}

void TolvaThemeState::setDarkMode(bool on)
{
    if (_darkMode == on)
        return;
    _darkMode = on;
    emit currentChanged();
}

void TolvaThemeState::setTextScale(qreal scale)
{
    if (qFuzzyCompare(_textScale, scale) || scale <= 0)
        return;
    _textScale = scale;
    emit textScaleChanged();
}

void TolvaThemeState::enterLightScope()
{
    const auto *before = current();
    ++_lightScopes;
    if (current() != before)
        emit currentChanged();
}

void TolvaThemeState::leaveLightScope()
{
    if (_lightScopes == 0)
        return;
    const auto *before = current();
    --_lightScopes;
    if (current() != before)
        emit currentChanged();
}

} // namespace tolva
