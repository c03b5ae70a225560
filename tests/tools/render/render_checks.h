#pragma once

// Checks over a rendered window, for the renders of every location:
// - contrast: each visible text and tinted icon against the background that its pixels show
//   (4.5:1 for text, 3:1 for large text and icons);
// - clipping: each visible text shows whole (no text wider than its box without eliding or
//   wrapping, none cut by a clipping item around it or by the window's edge; one cut by the edge
//   of a page that scrolls only when the keyboard scrolls that page too).
// Each problem is one line of text naming the item, its file and what was measured.

#include <QColor>
#include <QImage>
#include <QStringList>

class QQuickItem;

namespace tolva::render {

// The contrast ratio of two opaque colours.
double contrastRatio(const QColor &a, const QColor &b);
// A translucent colour as it shows over an opaque one.
QColor over(const QColor &top, const QColor &below);

// `image` is the window grabbed with `root` (the window's content item) at `pixelRatio`.
QStringList contrastProblems(QQuickItem *root, const QImage &image, qreal pixelRatio = 1);
QStringList clippingProblems(QQuickItem *root);

} // namespace tolva::render
