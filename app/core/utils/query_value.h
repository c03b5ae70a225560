#pragma once

// Values inside the query of a location or of an outside address. Locations read their query
// the form way ("+" is a blank), so every caller that puts a text into a query goes through
// encodeQueryValue: a "+" the learner typed then survives as "+".

#include <QString>

namespace tolva {

// The text as one query value: UTF-8, every byte other than the unreserved characters
// (letters, digits, "-", ".", "_", "~") percent-encoded; "+" becomes %2B and a blank %20.
QString encodeQueryValue(const QString &value);

// One key or value of a query read the form way: "+" is a blank, then %XX sequences are the
// bytes of UTF-8 text.
QString decodeFormValue(QString encoded);

} // namespace tolva
