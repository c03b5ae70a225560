#pragma once

// The coach message of the classic home: its text chosen from the learner's counts, the
// counters filled in, the HTML split into plain text, counters, links and breaks, and where a
// tapped link leads.

#include <QString>

#include <optional>
#include <vector>

namespace tolva {

class AppLocalizations;

struct CoachSpan {
    enum Kind { Text, Link, Counter, Break };
    Kind kind = Text;
    QString text;
    QString href;           // links
    bool paragraph = false; // breaks: a paragraph break rather than a line break

    bool isBlank() const;
    bool operator==(const CoachSpan &) const = default;

    static CoachSpan plain(QString text) { return {Text, std::move(text), {}, false}; }
    static CoachSpan link(QString text, QString href) { return {Link, std::move(text), std::move(href), false}; }
    static CoachSpan counter(QString text) { return {Counter, std::move(text), {}, false}; }
    static CoachSpan lineBreak(bool paragraph) { return {Break, {}, {}, paragraph}; }
};

// The message: the first-launch text while nothing is known, the catch-up text from `cap` due
// cards on, else the known count followed by the cards to review (or the nothing-to-review text).
QString homeCoachMessageHtml(const AppLocalizations &texts, int cap, int known, const QString &targetLanguage, int due);

// Replaces the content of every span whose id is `id` (an id of ours) with `value`.
QString fillCounterSpan(const QString &html, const QString &id, const QString &value);

// The spans of the body in document order, without blank spans at the end.
std::vector<CoachSpan> parseCoachMessage(const QString &html);

// The spans as styled text for a QML Text: counters in bold, links as "coach:<index of the
// span>" so that the view hands back an index, never outside text.
QString coachSpansToStyledText(const std::vector<CoachSpan> &spans, const QString &counterColor, const QString &linkColor);

// Where a link leads: a location to push, or none for the support chat.
std::optional<QString> coachLinkLocation(const QString &href);

} // namespace tolva
