/*
 * Builds outside lookup links for a word or a search query, and reads picture credits from a
 * licence text. Each builder picks services by the learned language (`target`) and the interface
 * language (`ui`). It encodes the word or query once, then hands the path and query to
 * `linkAddress`, which lets QUrl assemble and fully encode the address. `makeLink` turns an icon
 * name into its resource path. Credits come from a licence that is either a JSON object or plain
 * text, with markup stripped either way.
 */
#include "features/exploration/card_external_links.h"

#include "core/utils/html_text.h"
#include "core/utils/query_value.h"
#include "l10n/app_localizations.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <QUrlQuery>

namespace tolva {

namespace {

const QString kImageSearch = QStringLiteral("https://www.google.com/search");
const QString kWordReference = QStringLiteral("https://www.wordreference.com");
const QString kTatoeba = QStringLiteral("https://tatoeba.org");
const QString kTwitterSearch = QStringLiteral("https://twitter.com/search");
const QString kYouglishDomain = QStringLiteral("youglish.com");
const QString kBilingualDictionary = QStringLiteral("https://www.dict.com");
const QString kWiktionaryDomain = QStringLiteral("wiktionary.org");
const QString kTranslate = QStringLiteral("https://translate.google.com/");

// Both "zh" and "cn" count as Chinese, and every language branch below uses this one test.
bool isChinese(const QString &code)
{
    return code == QLatin1String("zh") || code == QLatin1String("cn");
}

// `base` with `path` (already percent-encoded) and `query` (already percent-encoded), through
// the address's own setters.
QString linkAddress(const QString &base, const QString &encodedPath, const QString &encodedQuery = {})
{
    // Tolerant mode keeps the already encoded text as given, and FullyEncoded then writes out any
    // character that still needs escaping.
    QUrl url(base);
    url.setPath(encodedPath, QUrl::TolerantMode);
    // The test is `isNull` rather than `isEmpty`, so only the default argument leaves the address
    // without a query. An empty string that is not null would still set one.
    if (!encodedQuery.isNull())
        url.setQuery(encodedQuery, QUrl::TolerantMode);
    return url.toString(QUrl::FullyEncoded);
}

// Codes not in the table fall back to "eng". For example, "ru" and "zh" both give "eng".
QString threeLetterCode(const QString &code)
{
    static const std::pair<const char *, const char *> codes[] = {{"en", "eng"}, {"de", "deu"}, {"fr", "fra"},
                                                                  {"es", "spa"}, {"it", "ita"}, {"pt", "por"}};
    for (const auto &[two, three] : codes) {
        if (code == QLatin1String(two))
            return QString::fromLatin1(three);
    }
    return QStringLiteral("eng");
}

// Unknown codes fall back to "english". Dict.com's pair name uses this, so a Japanese interface
// gives "chinese-english".
QString englishLanguageName(const QString &code)
{
    static const std::pair<const char *, const char *> names[] = {{"fr", "french"},     {"en", "english"}, {"es", "spanish"},
                                                                  {"pt", "portuguese"}, {"de", "german"},  {"it", "italian"},
                                                                  {"pl", "polish"}};
    for (const auto &[two, name] : names) {
        if (code == QLatin1String(two))
            return QString::fromLatin1(name);
    }
    return QStringLiteral("english");
}

// `providerKey` stays empty unless the search screen passes one.
CardExternalLink makeLink(QString label, QString description, QString url, const char *icon, const char *colour,
                          QString providerKey = {})
{
    return CardExternalLink{std::move(label), std::move(description), std::move(url),
                            QStringLiteral("qrc:/assets/icons/") + QString::fromLatin1(icon) + QStringLiteral(".svg"),
                            QString::fromLatin1(colour), std::move(providerKey)};
}

} // namespace

// Example: "<b>la maison</b> (f.)" loses its markup, is cut at "(" and trimmed to "la maison",
// which has two words and is kept. "Where are you?" loses "?" and has three words, so it gives
// none.
std::optional<QString> cleanWordForLinks(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString s = stripHtml(*text).trimmed();
    static const QRegularExpression cut(QStringLiteral("[,/.()\\[\\]]"));
    if (const qsizetype at = s.indexOf(cut); at >= 0)
        s.truncate(at);
    static const QRegularExpression marks(QStringLiteral("[!?@]"));
    s = s.remove(marks).trimmed();
    if (s.isEmpty())
        return std::nullopt;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Words are counted after splitting on runs of whitespace, so repeated blanks do not add
    // words.
    if (s.split(blanks).size() > 2)
        return std::nullopt;
    return s;
}

namespace {

// The dictionary code ("enfr": the learned language, "jp" written "ja", then the interface's),
// or none when the site has no dictionary for the pair.
std::optional<QString> wordReferenceDictionary(const QString &target, const QString &ui)
{
    if (isChinese(target))
        return std::nullopt;
    QStringList allowed;
    // Allowed interface languages depend on the learned language, and any other learned language
    // gets only English. Example: "en" with "fr" gives "enfr", while "de" with "fr" gives none.
    if (target == QLatin1String("en"))
        allowed = {QStringLiteral("fr"), QStringLiteral("es"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("de")};
    else if (target == QLatin1String("fr"))
        allowed = {QStringLiteral("en"), QStringLiteral("es")};
    else if (target == QLatin1String("es"))
        allowed = {QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("pt")};
    else if (target == QLatin1String("pt"))
        allowed = {QStringLiteral("en"), QStringLiteral("es")};
    else
        allowed = {QStringLiteral("en")};
    if (!allowed.contains(ui))
        return std::nullopt;
    // Only the learned-language half is rewritten, so "jp" with "en" gives "jaen".
    return (target == QLatin1String("jp") ? QStringLiteral("ja") : target) + ui;
}

} // namespace

std::optional<QUrl> wordReferenceUrl(const QString &target, const QString &ui, const QString &word)
{
    const auto dictionary = wordReferenceDictionary(target, ui);
    if (!dictionary)
        return std::nullopt;
    QUrl url(kWordReference);
    // The word as it is: the setter encodes what a path cannot hold ("#", "?", "%", blanks).
    url.setPath(QLatin1Char('/') + *dictionary + QLatin1Char('/') + word, QUrl::DecodedMode);
    return url;
}

std::vector<CardExternalLink> buildExternalLinks(const AppLocalizations &texts, const QString &target, const QString &ui,
                                                 const QString &word)
{
    // Encoded once here and used in every query-style link below. WordReference takes the raw
    // lowercased word instead, because its setter does its own encoding.
    const QString encoded = encodeQueryValue(word);
    std::vector<CardExternalLink> links;
    links.push_back(makeLink(texts.message(QStringLiteral("googleImages")), texts.message(QStringLiteral("googleImagesDesc")),
                             linkAddress(kImageSearch, QStringLiteral("/search"),
                                         QStringLiteral("tbm=isch&q=") + encoded + QStringLiteral("&safe=active")),
                             "eye", "#4285F4"));
    if (const auto wr = wordReferenceUrl(target, ui, word.toLower()))
        links.push_back(makeLink(QStringLiteral("WordReference"), texts.message(QStringLiteral("wordReferenceDesc")),
                                 wr->toString(QUrl::FullyEncoded), "lecon", "#1E5AA8"));
    if (!isChinese(target)) {
        // The path segment uses "fre" for a French interface, while the from and to values use
        // `threeLetterCode`, which gives "fra". Any other interface uses the same three-letter
        // code in both places.
        const QString segment = ui == QLatin1String("fr") ? QStringLiteral("fre") : threeLetterCode(ui);
        links.push_back(makeLink(QStringLiteral("Tatoeba"), texts.message(QStringLiteral("taetobaDesc")),
                                 linkAddress(kTatoeba, QLatin1Char('/') + segment + QStringLiteral("/sentences/search"),
                                             QStringLiteral("query=") + encoded + QStringLiteral("&from=") + threeLetterCode(target)
                                                 + QStringLiteral("&to=") + threeLetterCode(ui)),
                                 "dialogue", "#3E8E41"));
    }
    links.push_back(makeLink(texts.message(QStringLiteral("twitter")), texts.message(QStringLiteral("twitterDesc")),
                             linkAddress(kTwitterSearch, QStringLiteral("/search"),
                                         QStringLiteral("q='") + encoded + QStringLiteral("'&src=typd")),
                             "chat_assistant", "#1DA1F2"));
    if (target == QLatin1String("en")) {
        // English, Russian and Chinese interfaces get the "www" host, and any other interface code
        // becomes the subdomain. Only an English learned language gets this link at all.
        const bool www = ui == QLatin1String("en") || ui == QLatin1String("ru") || isChinese(ui);
        const QString host = (www ? QStringLiteral("www") : ui) + QLatin1Char('.') + kYouglishDomain;
        links.push_back(makeLink(QStringLiteral("youglish"), texts.message(QStringLiteral("youglishDesc")),
                                 linkAddress(QStringLiteral("https://") + host, QStringLiteral("/search/") + encoded), "play",
                                 "#D32F2F"));
    }
    return links;
}

std::vector<CardExternalLink> buildSearchProviderLinks(const QString &query, const QString &target, const QString &ui,
                                                       const AppLocalizations &texts)
{
    const QString trimmed = query.trimmed();
    // A blank or whitespace-only query gives no links, so the search screen can show nothing.
    if (trimmed.isEmpty())
        return {};
    const QString description = texts.message(QStringLiteral("search")) + QLatin1Char(' ') + trimmed;
    const QString q = encodeQueryValue(trimmed);
    // The dictionary paths use the lowercased query, while Wiktionary and Google Translate keep
    // its original case.
    const QString ql = encodeQueryValue(trimmed.toLower());
    std::vector<CardExternalLink> links;
    // The search passes the encoded query ("a&b" as "a%26b"), as for the other sites.
    if (const auto dictionary = wordReferenceDictionary(target, ui))
        links.push_back(makeLink(QStringLiteral("WordReference"), description,
                                 linkAddress(kWordReference, QLatin1Char('/') + *dictionary + QLatin1Char('/') + ql), "lecon",
                                 "#1E5AA8", QStringLiteral("wordreference")));
    // Dict.com is offered only for Chinese or Russian learned languages. The pair is named from
    // the interface language, for example "russian-french".
    if (isChinese(target) || target == QLatin1String("ru")) {
        const QString pair = (isChinese(target) ? QStringLiteral("chinese") : QStringLiteral("russian")) + QLatin1Char('-')
            + englishLanguageName(ui);
        links.push_back(makeLink(QStringLiteral("Dict.com"), description,
                                 linkAddress(kBilingualDictionary, QLatin1Char('/') + pair + QLatin1Char('/') + ql), "search",
                                 "#F39C12", QStringLiteral("dictcom")));
    }
    // The interface language names the edition; it is one of ours, but keep it a host label.
    static const QRegularExpression label(QStringLiteral("^[a-z]{2,3}$"));
    const QString edition = label.match(ui).hasMatch() ? ui : QStringLiteral("en");
    links.push_back(makeLink(QStringLiteral("Wiktionary"), description,
                             linkAddress(QStringLiteral("https://") + edition + QLatin1Char('.') + kWiktionaryDomain,
                                         QStringLiteral("/wiki/") + q),
                             "lecon", "#5F6368", QStringLiteral("wiktionary")));
    // Google Translate expects "ja" and "zh-CN", so the learned-language code is rewritten for it.
    // Other codes pass through as they are.
    QString source = target;
    if (target == QLatin1String("jp"))
        source = QStringLiteral("ja");
    else if (isChinese(target))
        source = QStringLiteral("zh-CN");
    links.push_back(makeLink(QStringLiteral("Google Translate"), description,
                             linkAddress(kTranslate, QStringLiteral("/"),
                                         QStringLiteral("sl=") + encodeQueryValue(source) + QStringLiteral("&tl=")
                                             + encodeQueryValue(ui) + QStringLiteral("&text=") + q + QStringLiteral("&op=translate")),
                             "chat_assistant", "#4285F4", QStringLiteral("google_translate")));
    return links;
}

bool isWebCreditLink(const QString &link)
{
    // Strict parsing plus the host check rejects addresses such as "mailto:x" or "https:foo". The
    // scheme is lowercased first, so "HTTPS" also passes.
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

std::optional<ImageCredit> parseImageCredit(const std::optional<QString> &licence)
{
    if (!licence || licence->isEmpty())
        return std::nullopt;
    if (licence->startsWith(QLatin1Char('{'))) {
        // Parsing without exceptions returns a discarded value on bad JSON. That value is not an
        // object, so the licence falls through to the plain-text path.
        const auto json = nlohmann::ordered_json::parse(licence->toStdString(), nullptr, false);
        if (json.is_object()) {
            // A key that is missing or not a string reads as empty, so a numeric "user" counts as
            // absent.
            auto text = [&json](const char *key) {
                const auto it = json.find(key);
                return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()).trimmed() : QString();
            };
            // "user" wins over "raw". Its "url" is kept only when it passes `isWebCreditLink`;
            // otherwise the credit has text and no link.
            if (const QString user = text("user"); !user.isEmpty()) {
                const QString url = text("url");
                ImageCredit credit{user, std::nullopt};
                if (!url.isEmpty() && isWebCreditLink(url))
                    credit.link = url;
                return credit;
            }
            // "raw" is shown without markup. When markup was all it held, the licence gives no
            // credit.
            if (const QString raw = text("raw"); !raw.isEmpty()) {
                const QString plain = stripHtml(raw);
                return plain.isEmpty() ? std::nullopt : std::optional<ImageCredit>(ImageCredit{plain, std::nullopt});
            }
            // A valid JSON object with neither a usable "user" nor a "raw" gives no credit, and is
            // not read as plain text.
            return std::nullopt;
        }
        // Not JSON after all: the licence is plain text like any other.
    }
    // A plain licence keeps its stripped text and never gets a link, even when the text contains
    // an address.
    const QString plain = stripHtml(*licence);
    if (plain.isEmpty())
        return std::nullopt;
    return ImageCredit{plain, std::nullopt};
}

} // namespace tolva
