#pragma once

// Links to outside lookup services for a card's word and for a search query, and the credit of
// a card's picture. Every address is put together with QUrl's own path and query setters, so a
// word holding "#", "%", "?" or a blank stays inside its path segment or query value and cannot
// change the address.

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace tolva {

class AppLocalizations;

struct CardExternalLink {
    QString label;
    QString description;
    QString url;
    QString icon;   // qrc address of the icon
    QString colour; // "#rrggbb"
    QString providerKey; // set for the search screen's links only

    bool operator==(const CardExternalLink &) const = default;
};

// The word to look up from a card's original: markup removed, cut before the first , / . ( ) [ ],
// without ! ? @; none when nothing is left or when it has more than two words.
std::optional<QString> cleanWordForLinks(const std::optional<QString> &text);

// The bilingual dictionary's address for the word, none when the pair has no dictionary. The
// word goes into the path as it is (QUrl encodes what a path segment cannot hold).
std::optional<QUrl> wordReferenceUrl(const QString &target, const QString &ui, const QString &word);

// The card page's links, in the order shown.
std::vector<CardExternalLink> buildExternalLinks(const AppLocalizations &texts, const QString &target, const QString &ui,
                                                 const QString &word);

// The search screen's links; none for a blank query.
std::vector<CardExternalLink> buildSearchProviderLinks(const QString &query, const QString &target, const QString &ui,
                                                       const AppLocalizations &texts);

struct ImageCredit {
    QString text;
    // Only an http or https address; any other link in a licence is dropped.
    std::optional<QString> link;
    bool operator==(const ImageCredit &) const = default;
};

// A JSON licence ("{...}") credits its "user" (with its "url") or, failing that, its "raw" text;
// a licence that starts with "{" but is not a JSON object is read as plain text.
std::optional<ImageCredit> parseImageCredit(const std::optional<QString> &licence);

// Whether a credit address may be opened: http or https with a host.
bool isWebCreditLink(const QString &link);

} // namespace tolva
