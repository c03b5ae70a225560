#pragma once

// Turns a lesson or help page into a tree of blocks (paragraphs, headings, list items, table
// rows, callouts, coach bubbles, images, buttons, anchors, video posters, embedded card
// lists) with styled text runs inside. QML draws the tree (TolvaLessonContent.qml); the text
// of every run is escaped when it becomes rich text, so page text never becomes markup.

#include "features/exploration/lesson_html.h"
#include "features/exploration/lesson_theme.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolva {

struct LessonImage {
    QString source;   // "qrc:/assets/lesson_media/..." or an https address
    bool network = false;
    bool svg = false;
    std::optional<double> width;
    std::optional<double> height;
    double maxWidth = 0; // 0: the width available where it is drawn
    bool operator==(const LessonImage &) const = default;
};

// A run of text in one style, or an inline picture (held apart: a long page has many runs and
// few pictures).
struct LessonRun {
    QString text;
    LessonTextStyle style;
    int link = -1; // index in LessonPage::links when the run is part of a tappable link
    std::shared_ptr<const LessonImage> image;
    bool operator==(const LessonRun &other) const
    {
        return text == other.text && style == other.style && link == other.link
            && (image == other.image || (image && other.image && *image == *other.image));
    }
};

struct LessonCell {
    std::vector<LessonRun> runs;
    // An answer pill instead of text.
    QString pillText;
    std::optional<QColor> pillColor;
    QColor pillTextColor;
    bool operator==(const LessonCell &) const = default;
};

enum class LessonBlockKind { Paragraph, Heading, ListItem, TableRow, Callout, Coach, Image, Gap, Anchor, Action, Cta, Video, Cards };
enum class LessonCtaTarget { External, Anchor, Route };

struct LessonBlock {
    LessonBlockKind kind = LessonBlockKind::Paragraph;
    std::vector<LessonRun> runs;
    QString align;        // "", "center", "left", "right", "justify"
    double indent = 0;
    int level = 0;        // heading 1..4
    bool rule = false;    // callout with the rule look
    QString text;         // coach text, list marker, button label, video title
    QString key;          // anchor id, action class, card tag, call-to-action address or route
    std::vector<LessonBlock> children; // a list item's blocks
    std::vector<LessonCell> cells;     // a table row
    std::optional<LessonImage> image;
    QColor color;                      // call-to-action background
    LessonCtaTarget target = LessonCtaTarget::External;
    bool replacesStack = false;        // call-to-action route
    std::optional<QString> contentThumb; // video poster from the page
    bool operator==(const LessonBlock &) const = default;
};

struct LessonPage {
    std::vector<LessonBlock> blocks;
    QStringList links; // http(s) addresses of the tappable links, by index
};

// Class name -> button label of the actions a screen binds, in its order.
using LessonActionLabels = std::vector<std::pair<QString, QString>>;

// The classes that make an element an action element even when no action is bound.
const QStringList &builtInLessonActionClasses();

LessonPage buildLessonPage(const QString &html, const LessonContext &context, const LessonTheme &theme,
                           const LessonActionLabels &actions, bool hasCardBuilder);
// The same from a page parsed before (it is left as it is: the build works on a copy).
LessonPage buildLessonPage(const HtmlDocument &document, const LessonContext &context, const LessonTheme &theme,
                           const LessonActionLabels &actions, bool hasCardBuilder);

// Builds the blocks of a page part by part, in document order: each call adds the blocks of
// the body's next top-level nodes. The document must outlive the builder and stay unchanged.
class LessonPageBuilder {
public:
    LessonPageBuilder(const HtmlDocument &document, const LessonContext &context, const LessonTheme &theme,
                      LessonActionLabels actions, bool hasCardBuilder);
    ~LessonPageBuilder();
    LessonPageBuilder(const LessonPageBuilder &) = delete;
    LessonPageBuilder &operator=(const LessonPageBuilder &) = delete;

    // Appends the blocks of at most `nodes` more top-level nodes to `out`, the addresses of their
    // links to `links` (the same list at every call: runs hold indexes in it); true when the page
    // is done.
    bool build(std::vector<LessonBlock> &out, QStringList &links, size_t nodes);
    bool done() const;
    // The number of top-level nodes of the page (about the number of its blocks).
    size_t nodeCount() const;

private:
    struct State;
    std::unique_ptr<State> _state;
};

// What one block of a page shows at most (a paragraph, a list item, a table cell): a page is
// content, and its text is laid out on the UI thread.
inline constexpr qsizetype kLessonBlockMaxChars = 10000;

// The runs as Qt rich text: every text escaped, line breaks kept, links as "link:<index>"; at
// most kLessonBlockMaxChars characters, a long word breakable (ShownTextLimit).
QString lessonRunsToRichText(const std::vector<LessonRun> &runs, double textScale = 1.0);

// A readable dump of the tree, for tests; styles are written as differences from `theme`'s
// body text.
QString dumpLessonPage(const LessonPage &page, const LessonTheme &theme);

} // namespace tolva
