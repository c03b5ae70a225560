#pragma once

// Encodings of card texts shared by the search and the learner's own cards.

#include <QString>

namespace tolva {

// Every line break ("\r\n", "\r" or "\n") becomes "<br />", the break the stored card texts use.
QString withLegacyBreakTags(const QString &text);

// Percent-encodes a text the way a complete URI is encoded: letters, digits and
// @ ! # $ & ' ( ) * + , - . / : ; = ? _ ~ stay; every other character becomes the %XX escapes of
// its UTF-8 bytes (upper-case hexadecimal).
QString encodeUri(const QString &text);

} // namespace tolva
