/*
 * Calls the translation endpoint and keeps only answers a learner could take for a translation.
 * translate posts the trimmed text with its verification hash, with the answer capped at
 * kTranslationAnswerMaxBytes. It then runs extractTranslation on a pool thread. That function
 * checks the JSON shape and the size and tag count of the translated text, strips the tags, and
 * refuses text with NUL, a direction control, or nothing visible. Any failure along the way gives
 * none.
 */
#include "features/user_cards_screens/translation_service.h"

#include "features/product/app_config_providers.h"
#include "core/async.h"
#include "core/network/http_send.h"
#include "core/utils/bounded_json.h"
#include "core/utils/html_tree.h"

#include <QCryptographicHash>

#include <algorithm>

#include <nlohmann/json.hpp>

#ifndef TOLVA_TRANSLATION_VERIFICATION
#error "TOLVA_TRANSLATION_VERIFICATION is a setting of the build (CMake cache variable)."
#endif

namespace tolva {

namespace {
constexpr qint64 kTranslationTimeLimitMs = 15000;

// Direction embeddings, overrides and isolates: they turn the text around on screen (a word
// shown backwards, or what follows it in a line).
bool isDirectionControl(char32_t c)
{
    // Two ranges: the embeddings and overrides U+202A to U+202E, and the isolates U+2066 to
    // U+2069.
    return (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// A letter, digit, punctuation mark or symbol: something a reader sees on its own.
bool isVisible(char32_t c)
{
    // Spaces, separators, format characters such as U+200B, and control characters fall to the
    // default branch and count as invisible.
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

// A translation the learner could take for a text: something visible, nothing turned around.
bool isShowableTranslation(const QString &text)
{
    bool visible = false;
    // toUcs4 yields whole code points, so a character outside the BMP is tested once, not as two
    // surrogates.
    for (const char32_t c : text.toUcs4()) {
        // A single NUL or direction control refuses the whole text, wherever it appears.
        if (c == 0 || isDirectionControl(c))
            return false;
        visible = visible || isVisible(c);
    }
    return visible;
}
} // namespace

TranslationService::TranslationService(QUrl endpoint, QString verificationConstant)
    : _endpoint(std::move(endpoint))
    , _verification(std::move(verificationConstant))
{
}

QString TranslationService::computeVerification(const QString &text) const
{
    const QByteArray digest =
        QCryptographicHash::hash(text.trimmed().toUtf8() + '|' + _verification.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex());
}

QString TranslationService::sourceLanguageCode(const QString &learnedLanguage)
{
    if (learnedLanguage == QLatin1String("zh"))
        return QStringLiteral("cn");
    if (learnedLanguage == QLatin1String("ja"))
        return QStringLiteral("jp");
    return learnedLanguage;
}

std::optional<QString> TranslationService::extractTranslation(const QString &body)
{
    // An answer longer than kTranslationAnswerMaxBytes, or one without "data" anywhere, is refused
    // before it is parsed.
    if (body.size() > kTranslationAnswerMaxBytes || !body.contains(QLatin1String("data")))
        return std::nullopt;
    const auto json = parseBoundedJson(body.toUtf8());
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    const auto data = json.find("data");
    if (data == json.end() || !data->is_object())
        return std::nullopt;
    const auto translations = data->find("translations");
    if (translations == data->end() || !translations->is_array() || translations->empty())
        return std::nullopt;
    const auto &first = translations->front();
    if (!first.is_object())
        return std::nullopt;
    const auto translated = first.find("translatedText");
    if (translated == first.end() || !translated->is_string())
        return std::nullopt;
    // The text of a card, with a few tags at most: a longer or more nested one is no
    // translation of it, and its parse would cost far more than its length.
    const std::string &raw = translated->get_ref<const std::string &>();
    // At most 16 KiB and 64 '<' characters, so a text with 65 tags is refused. An embedded NUL is
    // refused here, before the conversion to QString.
    if (raw.size() > size_t(kTranslatedTextMaxBytes) || std::count(raw.begin(), raw.end(), '<') > kTranslatedTextMaxTags ||
        raw.find('\0') != std::string::npos)
        return std::nullopt;
    const QString html = QString::fromStdString(raw);
    if (html.trimmed().isEmpty())
        return std::nullopt;
    // Tags are dropped by taking the body's text content, so "<i>chat</i>" gives "chat".
    const auto document = HtmlDocument::parse(html);
    if (!document.body)
        return std::nullopt;
    const QString text = document.body->textContent().trimmed();
    // Besides empty text, this refuses text with no visible character and text that holds a
    // direction control or a NUL.
    if (!isShowableTranslation(text))
        return std::nullopt;
    return text;
}

QCoro::Task<std::optional<QString>> TranslationService::translate(QString sourceLang, QString targetLang, QString text)
{
    const QString trimmed = text.trimmed();
    // A blank text gives none without any request.
    if (trimmed.isEmpty())
        co_return std::nullopt;
    const HttpForm form{{QStringLiteral("q"), trimmed},
                        {QStringLiteral("sourceLang"), sourceLang},
                        {QStringLiteral("targetLang"), targetLang},
                        {QStringLiteral("verification"), computeVerification(trimmed)}};
    std::optional<HttpResponse> response;
    try {
        // The answer limit is also passed to the send, so a larger answer is not read in full.
        response = co_await tolvaHttpSend(_endpoint, kTranslationTimeLimitMs, form, {}, true, kTranslationAnswerMaxBytes);
    } catch (...) {
        // A network failure or an exceeded time limit throws, and the handler turns it into none.
        co_return std::nullopt;
    }
    // Any status outside 200 to 299 gives none without reading the body.
    if (response->status < 200 || response->status > 299)
        co_return std::nullopt;
    // Off the window's thread: even a bounded answer is decoded and parsed as HTML.
    co_return co_await runOffThread([body = std::move(response->body)] { return extractTranslation(body); });
}

// Rebuilt when the app config changes, since the URL is the config's utility server URL followed
// by kTranslationPath.
const Provider<TranslationServicePtr> translationServiceProvider("translationServiceProvider", [](Ref &ref) {
    const auto &config = ref.watch(appConfigProvider);
    return std::make_shared<TranslationService>(QUrl(config.utilityServerUrl + kTranslationPath),
                                                QStringLiteral(TOLVA_TRANSLATION_VERIFICATION));
});

} // namespace tolva
