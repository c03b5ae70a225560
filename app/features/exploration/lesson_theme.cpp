/*
 * Builds the colours and text sizes of a lesson page from the application theme, in light or dark
 * mode, and reads the CSS colours written in pages into QColor values. The hex reader is called
 * only for values that begin with "#".
 */
#include "features/exploration/lesson_theme.h"

#include "design_system/tolva_theme.h"

#include <QRegularExpression>

#include <memory>

namespace tolva {

namespace {

std::optional<QColor> lessonHexColor(QString v)
{
    // Drops everything up to and including the first '#'.
    v.remove(0, v.indexOf(QLatin1Char('#')) + 1);
    // Three digits are doubled and then made opaque: "abc" becomes "aabbcc" and then "FFaabbcc".
    if (v.size() == 3)
        v = QString(v[0]) + v[0] + v[1] + v[1] + v[2] + v[2];
    if (v.size() == 6)
        v.prepend(QStringLiteral("FF"));
    bool ok = false;
    const uint argb = v.toUInt(&ok, 16);
    // More than eight digits is refused; eight digits are read as alpha, red, green and blue.
    if (!ok || v.size() > 8)
        return std::nullopt;
    return QColor::fromRgba(argb);
}

} // namespace

LessonTheme LessonTheme::of(bool dark)
{
    // The theme data is read only for its text colour and four sizes, and it is freed on return.
    const std::unique_ptr<TolvaThemeData> data(new TolvaThemeData(dark));
    LessonTheme t;
    t.dark = dark;
    t.text = data->onSurface;
    t.bodySize = data->bodyMedium->size;
    t.h1Size = data->headlineSmall->size;
    t.h2Size = data->titleLarge->size;
    t.h3Size = data->titleMedium->size;
    return t;
}

QColor LessonTheme::linkColor() const
{
    return dark ? QColor(0x3A, 0xD4, 0xC0) : QColor(0x00, 0x7B, 0x7D);
}

QColor LessonTheme::headingColor(int level) const
{
    // Second-level headings take the link colour; every other level shares one heading colour per
    // theme.
    if (level == 2)
        return linkColor();
    return dark ? QColor(0xF5, 0xF8, 0xFF) : QColor(0x13, 0x00, 0x5A);
}

QColor LessonTheme::noteFill() const
{
    return dark ? QColor(0x36, 0x3B, 0x6E) : QColor(0xF8, 0xF8, 0xFA);
}

LessonTextStyle LessonTheme::base() const
{
    // Weight, italic and the other fields keep the struct's defaults.
    LessonTextStyle s;
    s.size = bodySize;
    s.color = text;
    return s;
}

std::optional<QColor> lessonParseColor(const QString &value)
{
    const QString v = value.trimmed();
    if (v.startsWith(QLatin1Char('#')))
        return lessonHexColor(v);
    static const QRegularExpression rgb(QStringLiteral("rgba?\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)"));
    const auto m = rgb.match(v);
    if (!m.hasMatch())
        return std::nullopt;
    // Only the first three numbers are read, so an rgba alpha is dropped and the colour is opaque.
    // Each channel wraps modulo 256, so 300 gives 44.
    const auto channel = [&](int i) { return static_cast<int>(m.captured(i).toULongLong() % 256); };
    return QColor(channel(1), channel(2), channel(3));
}

} // namespace tolva
