#pragma once

// The look of a lesson or help page: the text style of a run, the colours and sizes of the page
// in the light or dark theme, the fixed colours of its marks and answer pills, and the reading
// of the CSS colours that pages carry.

#include <QColor>
#include <QString>

#include <optional>

namespace tolva {

struct LessonTextStyle {
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    double size = 14;
    QColor color;
    std::optional<QColor> background;
    bool operator==(const LessonTextStyle &) const = default;
};

// Colours and sizes of the page in the light or dark theme.
struct LessonTheme {
    bool dark = false;
    QColor text;
    double bodySize = 14;
    double h1Size = 17.1;
    double h2Size = 16;
    double h3Size = 16;

    static LessonTheme of(bool dark);
    QColor linkColor() const;
    QColor headingColor(int level) const;
    QColor noteFill() const;
    LessonTextStyle base() const;

    // Fixed colours of the page, the same in both themes.
    static inline const QColor highlightText{0x09, 0x00, 0x29};
    static inline const QColor highlightBackground{0xCC, 0xF6, 0xF0};
    static inline const QColor important{0xC8, 0x7F, 0x31};
    // Text over a background the page chose.
    static inline const QColor onBackground{0x1B, 0x1B, 0x1D};
    static inline const QColor ctaGreen{0x51, 0xD3, 0xA4};
    static inline const QColor ctaTeal{0x3A, 0xD4, 0xC0};

    // The answer pills of a table: a link with one of these classes.
    struct Pill {
        const char *name;
        QColor fill;
    };
    static inline const Pill pills[] = {
        {"btn-red", QColor(0xE5, 0x39, 0x35)},
        {"btn-orange", QColor(0xF3, 0x92, 0x00)},
        {"btn-yellow", QColor(0xF9, 0xC4, 0x00)},
        {"btn-green", QColor(0x6F, 0xB5, 0x2C)},
    };
};

// Reads a CSS colour ("#abc", "#aabbcc", "#aarrggbb", "rgb(...)", "rgba(...)").
std::optional<QColor> lessonParseColor(const QString &value);

} // namespace tolva
