#pragma once

// JSON from outside (servers, web pages, content files) decoded with a bound on its nesting and
// on the members of each object. The decoder itself does not recurse, but copies, dumps and
// comparisons of a decoded value do: a text of a million "[" would end the process in any of
// them. Real documents are a handful of levels deep.
// An ordered object finds a member by walking its list, so decoding (and every lookup after
// it) costs the square of an object's size: one object of 200,000 members kept a
// synchronisation busy for minutes. Every format read from outside has objects of a few dozen
// members at most (a row, a card, an answer), so a larger object is refused while it is being
// decoded, and the decoding stays linear in the text's length.

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace tolva {

inline constexpr int kMaxOutsideJsonDepth = 64;
inline constexpr std::size_t kMaxOutsideJsonMembers = 256;

// True when the arrays and objects of `text` nest deeper than `maxDepth`. Malformed text is
// left to the decoder (false unless it nests too deep before it breaks).
bool jsonNestsDeeperThan(const char *begin, const char *end, int maxDepth);

struct BoundedJson {
    enum class Failure { none, notJson, tooDeep, tooManyMembers };
    nlohmann::ordered_json value; // discarded unless failure is none
    Failure failure = Failure::none;
    // Why it was refused, in English (the decoder's own message for text that is not JSON).
    std::string reason;
};

// Decodes [begin, end) as one JSON text, refusing arrays and objects nested deeper than
// `maxDepth` and objects of more than `maxMembers` members (a key given twice counts twice;
// its last value stays at its first place, as the ordinary decoder does).
BoundedJson decodeBoundedJson(const char *begin, const char *end, int maxDepth = kMaxOutsideJsonDepth,
                              std::size_t maxMembers = kMaxOutsideJsonMembers);

// The decoded text, or a discarded value (`is_discarded()`) when it is not JSON, nests deeper
// than kMaxOutsideJsonDepth or holds an object of more than kMaxOutsideJsonMembers members.
nlohmann::ordered_json parseBoundedJson(const QByteArray &text);

} // namespace tolva
