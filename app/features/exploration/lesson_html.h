#pragma once

// Lesson and help pages are stored as HTML. Before they are drawn, the page is adapted to the
// learner: conditional blocks whose condition is false go, and elements marked with a
// replacement class get the learner's value (language name, card counts) as plain text.

#include "core/utils/html_tree.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace tolva {

// Replacement class -> text, in insertion order.
using LessonReplacements = std::vector<std::pair<QString, QString>>;

struct LessonContext {
    QString original;                  // learning language code of the course
    std::optional<QString> typeVersion; // specialisation code of the course
    bool isAndroid = false;
    bool isiOS = true;
    bool isWeb = false;
    bool hasPacks = false;
    bool isMonoLingual = false;
    LessonReplacements replacements;

    // A condition of the markup: empty, a bare variable, or "variable == literal" / "!=".
    bool evaluateCondition(const QString &condition) const;

    bool operator==(const LessonContext &) const = default;
};

// Removes the conditional div blocks whose condition is false, then fills the replacement
// elements, entry by entry in map order.
void preprocessLessonDom(HtmlNode &root, const LessonContext &context);
// Whether preprocessLessonDom would change the tree below `root` (a page without conditions or
// replacement elements is drawn as it was parsed, without a copy).
bool lessonDomNeedsPreprocessing(const HtmlNode &root, const LessonContext &context);

// The tags of the card lists a lesson embeds (span.cardsWithTag ids), trimmed, first occurrence
// kept, document order.
QStringList embeddedCardTags(const QString &html);
QStringList embeddedCardTags(const HtmlNode &body);

} // namespace tolva
