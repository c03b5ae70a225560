#pragma once

// Credentials never reach a log line, a crash report or a message. A server may answer with
// anything, an error page that echoes the request's headers included: every text that a
// server gave goes through withoutSecrets before it is recorded, and the log facade and the
// crash recorder pass everything through it once more.

#include <QString>
#include <QStringList>

namespace tolva {

// What takes a credential's place.
inline constexpr QLatin1String kHiddenSecret{"<hidden>"};

// Remembers a secret this process sends (a password, a token) for the rest of the run: from
// then on withoutSecrets removes it wherever it stands. Values shorter than 4 characters are
// only removed where a pattern finds them (removing every "ab" would garble every line).
void rememberSecret(const QString &secret);
// The credential of an Authorization value ("Basic <base64>", "Bearer <token>"): the token, and
// for Basic the password it carries.
void rememberAuthorization(const QString &headerValue);
// For tests: the remembered secrets are forgotten.
void forgetSecrets();

// `text` with every credential replaced by kHiddenSecret: the values of authorization schemes
// (Basic, Bearer, Digest, Negotiate), of headers that carry credentials (Authorization, Cookie,
// Set-Cookie, X-…-Token/Key), of JSON members and form fields named as passwords or tokens
// ("pw", "password", "token", …), and every remembered secret and `extra` value as it is, URL-
// or form-encoded, JSON-escaped, HTML-escaped or in Base64.
QString withoutSecrets(const QString &text, const QStringList &extra = {});

// How much of a server's text a log line or crash report keeps, and how much of a message that
// a server meant for the learner.
inline constexpr qsizetype kServerExcerptChars = 300;
inline constexpr qsizetype kServerMessageChars = 1000;

// A server's text as a record keeps it: withoutSecrets, then at most `limit` characters (a cut
// ends with "…").
QString serverTextExcerpt(const QString &text, qsizetype limit, const QStringList &extra = {});

} // namespace tolva
