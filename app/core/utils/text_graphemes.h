#pragma once

// Letters and white space of learner-facing texts, in every script. Qt 6.4's boundary finder
// cuts emoji and flags into surrogate halves next to Devanagari or Thai, so grapheme clusters
// come from ICU; white space is Unicode's White_Space property everywhere we split words.

#include <QString>
#include <QStringList>

namespace tolva {

// Unicode White_Space (tabs and line breaks, the blank, no-break, thin and ideographic spaces).
bool isWhiteSpace(char32_t codePoint);

// The text's extended grapheme clusters, in order; empty for an empty text.
QStringList graphemeClusters(QStringView text);

// The runs of the text between runs of white space.
QStringList whiteSpaceSeparatedWords(QStringView text);

// The text without white space at either end.
QString trimWhiteSpace(QStringView text);

} // namespace tolva
