#pragma once

// Card texts are stored as short fragments of HTML. These helpers turn them into plain text
// (speech, writing exercise, titles) or into styled runs for the card-text widget, without a
// general HTML renderer.

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace tolva {

// Replaces the few entities that card texts use; every other entity stays as written.
QString decodeHtmlEntities(QString text);

// Plain text of a card-text fragment: breaks become line feeds, tags go, blanks collapse.
QString stripHtml(const QString &html);

// One run of a card text: its text and, when `styled`, the formatting of its counters.
struct CardTextRun {
    QString text;
    bool styled = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    std::optional<QColor> color;
    std::optional<QColor> decorationColor;
    // Inside an indication span, when the caller handles indication taps.
    bool tappable = false;

    static CardTextRun plain(QString text)
    {
        CardTextRun run;
        run.text = std::move(text);
        return run;
    }
    bool operator==(const CardTextRun &) const = default;
};

// The runs of a card-text fragment. `indicationTappable` says whether the caller handles taps
// on indications (the runs inside them are then marked tappable).
std::vector<CardTextRun> cardHtmlSpans(const QString &html, bool indicationTappable);

// The runs as Qt "styled text" (the subset that QML Text.StyledText understands): run text is
// escaped, tappable runs become links to "indication:".
QString cardRunsToStyledText(const std::vector<CardTextRun> &runs);

// What a card shows at most: laying out an unbroken word of 100,000 characters took seconds.
inline constexpr qsizetype kCardTextMaxChars = 2000;
// Past this many characters without a blank, a word is broken anywhere to fit the line.
inline constexpr qsizetype kCardWordWrapLength = 40;

// The runs cut after `maxChars` characters, the cut marked with an ellipsis.
std::vector<CardTextRun> capCardRuns(std::vector<CardTextRun> runs, qsizetype maxChars = kCardTextMaxChars);

// Every text from content that a screen shows is bounded where it enters the models (card and
// category rows, the statistics' and bonus packs' names, the blocks of a lesson page): laying
// out a text takes time that grows with its length, and with the square of the length of an
// unbroken word under Qt's usual wrapping (10 MiB without a blank blocked the window).
// A plain text cut after `maxChars` characters, the cut marked with an ellipsis; never half of
// a surrogate pair.
QString capShownText(QString text, qsizetype maxChars = kCardTextMaxChars);
// A card-text fragment cut the same way, never inside a tag.
QString capCardHtml(QString html, qsizetype maxChars = kCardTextMaxChars);

// Bounds a text given in pieces (the runs of one lesson paragraph): at most `maxChars`
// characters in all, then an ellipsis and nothing more, and a line may break after every
// kCardWordWrapLength characters without a blank (a zero-width space is put there, between two
// grapheme clusters), so that a long word costs no more than short ones.
class ShownTextLimit {
public:
    explicit ShownTextLimit(qsizetype maxChars)
        : _left(maxChars)
    {
    }
    // The piece as it may be shown; empty once the limit was reached.
    QString take(QStringView piece);
    // Something that is not text (a picture) takes one character.
    bool takeOne();
    bool reached() const { return _left < 0; }

private:
    qsizetype _left;
    qsizetype _stretch = 0;
    bool _breakDue = false;
};
// True when the runs hold a stretch of more than `length` characters without a blank.
bool hasWordLongerThan(const std::vector<CardTextRun> &runs, qsizetype length = kCardWordWrapLength);

} // namespace tolva
