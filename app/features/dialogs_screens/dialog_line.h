#pragma once

// A dialogue's line, the five steps of working through a dialogue, and the speakers' avatars.
//
// A line is a card of the dialogue's category. Its `genre` holds presentation words: "right"
// anywhere puts it on the right-hand side, the single word "comment" makes it a narrator's
// comment, the other words name the speaker.

#include "features/exploration/explore_card.h"

#include <QString>

#include <optional>

namespace tolva {

struct DialogLine {
    ExploreCard card;

    // A case-sensitive substring test on the genre, not a word test.
    bool isRight() const;
    bool isComment() const;
    // The genre's words without "left" and "right", joined by one blank; none for a comment or
    // when nothing is left.
    std::optional<QString> persona() const;

    bool operator==(const DialogLine &) const = default;
};

enum class DialogMode { audio, audioOst, audioTrad, chooseCard, finished };

// The text that names the step in route paths.
QString routeSegment(DialogMode mode);
// The step named by `segment` (exact, case-sensitive); `audio` for anything else.
DialogMode dialogModeFromSegment(const std::optional<QString> &segment);
// The route table passes the step to the screens by its name ("audioOst"); `audio` for anything else.
QString dialogModeName(DialogMode mode);
DialogMode dialogModeFromName(const QString &name);

// The avatar image of a speaker, "assets/dialog/<key>_<left|right>.png", facing the middle of
// the conversation; none for a speaker the application has no picture of.
std::optional<QString> personaAvatarAsset(const std::optional<QString> &persona, bool isRight);

class AppLocalizations;
// The name shown for a speaker: the two passers-by ("man", "woman", any case) are named in the
// interface language; the course's characters keep their own names.
QString dialogPersonaName(const AppLocalizations &texts, const QString &persona);

} // namespace tolva
