#pragma once

// JSON from outside (servers, web pages) decoded with a bound on its nesting. The decoder
// itself does not recurse, but copies, dumps and comparisons of a decoded value do: a text of
// a million "[" would end the process in any of them. Real documents are a handful of levels
// deep.

#include <QByteArray>

#include <nlohmann/json.hpp>

namespace tolva {

inline constexpr int kMaxOutsideJsonDepth = 64;

// True when the arrays and objects of `text` nest deeper than `maxDepth`. Malformed text is
// left to the decoder (false unless it nests too deep before it breaks).
bool jsonNestsDeeperThan(const char *begin, const char *end, int maxDepth);

// The decoded text, or a discarded value (`is_discarded()`) when it is not JSON or nests
// deeper than kMaxOutsideJsonDepth.
nlohmann::ordered_json parseBoundedJson(const QByteArray &text);

} // namespace tolva
