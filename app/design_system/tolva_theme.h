#pragma once

// The light and dark themes: colour roles, type scale and component styles, the fixed brand
// colours, the motion constants of the staggered entrance, and the theme state that QML reads
// (which theme is current, the text-scale factor).

#include "core/qml_singleton.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tolva {

// One style of the type scale. `size` is in logical pixels before the text-scale factor;
// `lineHeight` is a multiple of the size.
class TolvaTextStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a style of TolvaTheme")
    Q_PROPERTY(QString family MEMBER family CONSTANT)
    Q_PROPERTY(qreal size MEMBER size CONSTANT)
    Q_PROPERTY(int weight MEMBER weight CONSTANT)
    Q_PROPERTY(qreal lineHeight MEMBER lineHeight CONSTANT)
    Q_PROPERTY(qreal letterSpacing MEMBER letterSpacing CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
public:
    TolvaTextStyle(const QString &family, qreal size, int weight, qreal lineHeight, const QColor &color,
                   QObject *parent, qreal letterSpacing = 0);

    QString family;
    qreal size;
    int weight;
    qreal lineHeight;
    qreal letterSpacing;
    QColor color;
};

#define TOLVA_COLOR(name) Q_PROPERTY(QColor name MEMBER name CONSTANT)
#define TOLVA_STYLE(name) Q_PROPERTY(tolva::TolvaTextStyle *name MEMBER name CONSTANT)
#define TOLVA_REAL(name) Q_PROPERTY(qreal name MEMBER name CONSTANT)

// One theme value, built from constants only.
class TolvaThemeData : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("read from TolvaTheme")
    Q_PROPERTY(bool isDark MEMBER isDark CONSTANT)
    // Colour roles.
    TOLVA_COLOR(page)
    TOLVA_COLOR(primary)
    TOLVA_COLOR(onPrimary)
    TOLVA_COLOR(secondary)
    TOLVA_COLOR(onSecondary)
    TOLVA_COLOR(error)
    TOLVA_COLOR(onError)
    TOLVA_COLOR(surface)
    TOLVA_COLOR(onSurface)
    TOLVA_COLOR(surfaceContainerHighest)
    TOLVA_COLOR(onSurfaceVariant)
    TOLVA_COLOR(outline)
    TOLVA_COLOR(outlineVariant)
    // Text and icons in the brand's teal on a surface (a dialog's confirm button, links, the
    // card's meaning, a selected tab): the brand's teal reads at 1.9:1 on white, so a darker
    // teal in the light theme.
    TOLVA_COLOR(accentText)
    // Type scale.
    TOLVA_STYLE(headlineLarge)
    TOLVA_STYLE(headlineMedium)
    TOLVA_STYLE(headlineSmall)
    TOLVA_STYLE(titleLarge)
    TOLVA_STYLE(titleMedium)
    TOLVA_STYLE(titleSmall)
    TOLVA_STYLE(bodyLarge)
    TOLVA_STYLE(bodyMedium)
    TOLVA_STYLE(bodySmall)
    TOLVA_STYLE(labelLarge)
    TOLVA_STYLE(labelMedium)
    TOLVA_STYLE(labelSmall)
    // App bar.
    TOLVA_COLOR(appBarBackground)
    TOLVA_COLOR(appBarForeground)
    TOLVA_REAL(appBarHeight)
    TOLVA_STYLE(appBarTitle)
    Q_PROPERTY(bool statusBarDarkIcons MEMBER statusBarDarkIcons CONSTANT)
    // Buttons.
    TOLVA_COLOR(primaryButtonBackground)
    TOLVA_COLOR(primaryButtonForeground)
    TOLVA_COLOR(brandButtonBackground)
    TOLVA_COLOR(brandButtonForeground)
    TOLVA_COLOR(warningButtonBackground)
    TOLVA_COLOR(warningButtonForeground)
    TOLVA_COLOR(filledButtonBackground)
    TOLVA_COLOR(filledButtonForeground)
    TOLVA_STYLE(filledButtonText)
    TOLVA_COLOR(outlinedButtonBackground)
    TOLVA_COLOR(outlinedButtonForeground)
    TOLVA_COLOR(outlinedButtonBorder)
    TOLVA_REAL(outlinedButtonBorderWidth)
    TOLVA_STYLE(outlinedButtonText)
    TOLVA_COLOR(textButtonForeground)
    TOLVA_STYLE(textButtonText)
    TOLVA_REAL(buttonHeight)
    // Text input.
    TOLVA_COLOR(inputFill)
    TOLVA_COLOR(inputBorder)
    TOLVA_COLOR(inputFocusedBorder)
    TOLVA_COLOR(inputErrorBorder)
    TOLVA_REAL(inputBorderWidth)
    TOLVA_REAL(inputFocusedBorderWidth)
    TOLVA_REAL(inputRadius)
    TOLVA_STYLE(inputHint)
    // Card.
    TOLVA_COLOR(cardColor)
    TOLVA_COLOR(cardShadow)
    TOLVA_REAL(cardElevation)
    TOLVA_REAL(cardRadius)
    TOLVA_REAL(cardMarginHorizontal)
    TOLVA_REAL(cardMarginVertical)
    // Dialog and bottom sheet.
    TOLVA_COLOR(dialogBackground)
    TOLVA_REAL(dialogRadius)
    TOLVA_STYLE(dialogTitle)
    TOLVA_STYLE(dialogContent)
    TOLVA_COLOR(sheetBackground)
    TOLVA_REAL(sheetRadius)
    // Divider and switch.
    TOLVA_COLOR(divider)
    TOLVA_COLOR(switchThumbOn)
    TOLVA_COLOR(switchThumbOff)
    TOLVA_COLOR(switchTrackOn)
    TOLVA_COLOR(switchTrackOff)
    TOLVA_COLOR(switchOutlineOn)
    TOLVA_COLOR(switchOutlineOff)
    // The ring around the control that has the keyboard's focus.
    TOLVA_COLOR(focusRing)
    // The empty part of a progress bar, apart from the page and the surfaces.
    TOLVA_COLOR(progressTrack)
    // Snack bar, and the other dark notices over a screen (toasts, tips).
    TOLVA_COLOR(snackBarBackground)
    TOLVA_COLOR(snackBarForeground)
    // Inks of the brand on surfaces: its deep violet (near white in the dark theme) for the
    // card's words and the learning controls; amber for the learner's second voice and what
    // is learnt in a dialogue; the chart's second series.
    TOLVA_COLOR(accentInk)
    TOLVA_COLOR(warmText)
    TOLVA_COLOR(chartSecondary)
    // Lines that are not text but must be seen (a slot to fill, a step not reached): 3:1.
    TOLVA_COLOR(strokeMuted)
    // Decoration only (the learning page's drawings, the cards stacked under the current one).
    TOLVA_COLOR(decoration)
    // Soft fills: a teal container with its ink, the teal of a selected or pressed item (over a
    // surface), a warm container, the amber of an icon's disc, a neutral tint, and the
    // container of the violet accent (`secondary`).
    TOLVA_COLOR(accentContainer)
    TOLVA_COLOR(onAccentContainer)
    TOLVA_COLOR(accentChip)
    TOLVA_COLOR(selectedFill)
    TOLVA_COLOR(warmContainer)
    TOLVA_COLOR(warmTint)
    TOLVA_COLOR(subtleFill)
    TOLVA_COLOR(secondaryContainer)
    // A strong fill (the card's corner actions, the erase key) and its ink.
    TOLVA_COLOR(strongFill)
    TOLVA_COLOR(onStrongFill)
    // A card text's highlighted (and indication) words and its bold words.
    TOLVA_COLOR(cardHighlightText)
    TOLVA_COLOR(cardEmphasisText)
    // The category label at the top of a learning card, the same in both themes.
    TOLVA_COLOR(cardLabelFill)
    TOLVA_COLOR(cardLabelText)
    // The four verdicts of a card (again, difficult, good, perfect) and their inks.
    TOLVA_COLOR(verdictAgain)
    TOLVA_COLOR(onVerdictAgain)
    TOLVA_COLOR(verdictDifficult)
    TOLVA_COLOR(verdictGood)
    TOLVA_COLOR(verdictPerfect)
    TOLVA_COLOR(onVerdict)
    // The count badge of a tab.
    TOLVA_COLOR(badge)
    TOLVA_COLOR(onBadge)
    // Under a dialog, a sheet or the chat; under the coach mark; a shade over a picture with
    // the ink drawn on it; the shadow of raised items (buttons, the learning card, bubbles).
    TOLVA_COLOR(scrim)
    TOLVA_COLOR(coachVeil)
    TOLVA_COLOR(mediaShade)
    TOLVA_COLOR(onMedia)
    TOLVA_COLOR(raisedShadow)
    // The plate behind the navy drawings of the wizard and the logo in the dark theme.
    TOLVA_COLOR(pictureBackdrop)
    // The sign-in button of the phone vendor, in the vendor's black style.
    TOLVA_COLOR(vendorSignInBackground)
    TOLVA_COLOR(vendorSignInPressed)
    TOLVA_COLOR(vendorSignInForeground)
    TOLVA_COLOR(vendorSignInBorder)
    TOLVA_COLOR(vendorSignInBusy)
    // The picture of a system's permission prompt (platforms that ask).
    TOLVA_COLOR(promptBackground)
    TOLVA_COLOR(promptAccent)
public:
    explicit TolvaThemeData(bool dark, QObject *parent = nullptr);

    bool isDark;
    QColor page, primary, onPrimary, secondary, onSecondary, error, onError, surface, onSurface,
        surfaceContainerHighest, onSurfaceVariant, outline, outlineVariant, accentText;
    TolvaTextStyle *headlineLarge, *headlineMedium, *headlineSmall, *titleLarge, *titleMedium, *titleSmall,
        *bodyLarge, *bodyMedium, *bodySmall, *labelLarge, *labelMedium, *labelSmall;
    QColor appBarBackground, appBarForeground;
    qreal appBarHeight = 48;
    TolvaTextStyle *appBarTitle;
    bool statusBarDarkIcons;
    QColor primaryButtonBackground, primaryButtonForeground, brandButtonBackground, brandButtonForeground,
        warningButtonBackground, warningButtonForeground;
    QColor filledButtonBackground, filledButtonForeground;
    TolvaTextStyle *filledButtonText;
    QColor outlinedButtonBackground, outlinedButtonForeground, outlinedButtonBorder;
    qreal outlinedButtonBorderWidth;
    TolvaTextStyle *outlinedButtonText;
    QColor textButtonForeground;
    TolvaTextStyle *textButtonText;
    qreal buttonHeight = 49;
    QColor inputFill, inputBorder, inputFocusedBorder, inputErrorBorder;
    qreal inputBorderWidth = 1, inputFocusedBorderWidth = 2, inputRadius = 10;
    TolvaTextStyle *inputHint;
    QColor cardColor, cardShadow;
    qreal cardElevation, cardRadius = 10, cardMarginHorizontal = 16, cardMarginVertical = 8;
    QColor dialogBackground;
    qreal dialogRadius = 16;
    TolvaTextStyle *dialogTitle, *dialogContent;
    QColor sheetBackground;
    qreal sheetRadius = 24;
    QColor divider, switchThumbOn, switchThumbOff, switchTrackOn, switchTrackOff, switchOutlineOn,
        switchOutlineOff;
    QColor focusRing, progressTrack, snackBarBackground, snackBarForeground;
    QColor accentInk, warmText, chartSecondary, strokeMuted, decoration;
    QColor accentContainer, onAccentContainer, accentChip, selectedFill, warmContainer, warmTint, subtleFill,
        secondaryContainer, strongFill, onStrongFill, cardLabelFill, cardLabelText, cardHighlightText,
        cardEmphasisText;
    QColor verdictAgain, onVerdictAgain, verdictDifficult, verdictGood, verdictPerfect, onVerdict, badge, onBadge;
    QColor scrim, coachVeil, mediaShade, onMedia, raisedShadow, pictureBackdrop;
    QColor vendorSignInBackground, vendorSignInPressed, vendorSignInForeground, vendorSignInBorder, vendorSignInBusy;
    QColor promptBackground, promptAccent;
};

#undef TOLVA_COLOR
#undef TOLVA_STYLE
#undef TOLVA_REAL

// The static getters of the two themes: a new value on each call (the caller owns it).
struct TolvaTheme {
    static TolvaThemeData *light(QObject *parent = nullptr) { return new TolvaThemeData(false, parent); }
};
struct TolvaDarkTheme {
    static TolvaThemeData *dark(QObject *parent = nullptr) { return new TolvaThemeData(true, parent); }
};

// The brand colours, the same in both themes.
namespace brand {
inline const QColor teal{0x3A, 0xD4, 0xC0};
inline const QColor yellow{0xF8, 0xD6, 0x7F};
inline const QColor darkTeal{0x00, 0x7B, 0x7D};
inline const QColor amber{0xFF, 0xB5, 0x28};
inline const QColor deepViolet{0x13, 0x00, 0x5A};
inline const QColor grey{0x8B, 0x92, 0xA3};
inline const QColor red{0xEB, 0x52, 0x4A};
} // namespace brand

// Staggered entrance of card lists.
namespace motion {
constexpr int staggerIntervalMs = 70;
constexpr int staggerDurationMs = 350;
constexpr qreal staggerOffset = 16;
// Item `index` of a list starts after this delay.
constexpr int staggerDelayMs(int index) { return index * staggerIntervalMs; }
} // namespace motion

// What QML reads as `TolvaTheme`: the current theme (dark when the learner's setting is on,
// unless a light-only scope such as onboarding is showing), the text-scale factor, the brand
// colours and the motion constants.
class TolvaThemeState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TolvaTheme)
    QML_SINGLETON
public:
    static TolvaThemeState *create(QQmlEngine *, QJSEngine *) { return sharedQmlSingleton(&instance()); }

private:
    Q_PROPERTY(tolva::TolvaThemeData *light READ light CONSTANT)
    Q_PROPERTY(tolva::TolvaThemeData *dark READ dark CONSTANT)
    Q_PROPERTY(bool darkMode READ darkMode WRITE setDarkMode NOTIFY currentChanged)
    Q_PROPERTY(tolva::TolvaThemeData *current READ current NOTIFY currentChanged)
    Q_PROPERTY(qreal textScale READ textScale WRITE setTextScale NOTIFY textScaleChanged)
    Q_PROPERTY(QColor teal READ teal CONSTANT)
    Q_PROPERTY(QColor yellow READ yellow CONSTANT)
    Q_PROPERTY(QColor darkTeal READ darkTeal CONSTANT)
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QColor deepViolet READ deepViolet CONSTANT)
    Q_PROPERTY(QColor grey READ grey CONSTANT)
    Q_PROPERTY(int staggerInterval READ staggerInterval CONSTANT)
    Q_PROPERTY(int staggerDuration READ staggerDuration CONSTANT)
    Q_PROPERTY(qreal staggerOffset READ staggerOffset CONSTANT)
public:
    explicit TolvaThemeState(QObject *parent);
    static TolvaThemeState &instance();

    TolvaThemeData *light() const { return _light; }
    TolvaThemeData *dark() const { return _dark; }
    bool darkMode() const { return _darkMode; }
    void setDarkMode(bool on);
    TolvaThemeData *current() const { return _darkMode && _lightScopes == 0 ? _dark : _light; }
    qreal textScale() const { return _textScale; }
    void setTextScale(qreal scale);

    // A screen that always shows the light theme holds a scope while it lives.
    Q_INVOKABLE void enterLightScope();
    Q_INVOKABLE void leaveLightScope();

    QColor teal() const { return brand::teal; }
    QColor yellow() const { return brand::yellow; }
    QColor darkTeal() const { return brand::darkTeal; }
    QColor amber() const { return brand::amber; }
    QColor deepViolet() const { return brand::deepViolet; }
    QColor grey() const { return brand::grey; }
    int staggerInterval() const { return motion::staggerIntervalMs; }
    int staggerDuration() const { return motion::staggerDurationMs; }
    qreal staggerOffset() const { return motion::staggerOffset; }

signals:
    void currentChanged();
    void textScaleChanged();

private:
    TolvaThemeData *_light;
    TolvaThemeData *_dark;
    bool _darkMode = false;
    int _lightScopes = 0;
    qreal _textScale = 1.0;
};

} // namespace tolva
