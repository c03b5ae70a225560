/*
 * Sends one text to the translation endpoint as a form and gets back the plain text of the first
 * translation, or none. translate trims the text, signs it with computeVerification and posts it
 * with a 15-second limit. Any thrown send, non-2xx status or answer of the wrong shape gives none.
 * The provider builds the service from the app config's utility server URL and the build's
 * verification constant.
 */
#include "features/user_cards/translation_service.h"

#include "features/product/app_config_providers.h"
#include "core/network/http_send.h"
#include "core/utils/bounded_json.h"
#include "core/utils/html_tree.h"

#include <QCryptographicHash>

#include <nlohmann/json.hpp>

#ifndef TOLVA_TRANSLATION_VERIFICATION
#error "TOLVA_TRANSLATION_VERIFICATION is a setting of the build (CMake cache variable)."
#endif

namespace tolva {

namespace {
// Fifteen seconds, passed to the send as its time limit.
constexpr qint64 kTranslationTimeLimitMs = 15000;
} // namespace

TranslationService::TranslationService(QUrl endpoint, QString verificationConstant)
    : _endpoint(std::move(endpoint))
    , _verification(std::move(verificationConstant))
{
}

QString TranslationService::computeVerification(const QString &text) const
{
    // Hashes the UTF-8 trimmed text, a '|' and the constant, so "  hola " hashes as "hola|"
    // followed by the constant. toHex gives 64 lower-case hex characters.
    const QByteArray digest =
        QCryptographicHash::hash(text.trimmed().toUtf8() + '|' + _verification.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex());
}

QString TranslationService::sourceLanguageCode(const QString &learnedLanguage)
{
    // Only these two codes are renamed; any other code, such as "fr", passes through unchanged.
    if (learnedLanguage == QLatin1String("zh"))
        return QStringLiteral("cn");
    if (learnedLanguage == QLatin1String("ja"))
        return QStringLiteral("jp");
    return learnedLanguage;
}

std::optional<QString> TranslationService::extractTranslation(const QString &body)
{
    // A cheap test on the raw text: a body without "data" anywhere is refused before any parse.
    if (!body.contains(QLatin1String("data")))
        return std::nullopt;
    // The accepted shape is {"data":{"translations":[{"translatedText":"..."}, ...]}}; every step
    // below returns none when its level is missing or of the wrong type.
    const auto json = parseBoundedJson(body.toUtf8());
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    const auto data = json.find("data");
    if (data == json.end() || !data->is_object())
        return std::nullopt;
    const auto translations = data->find("translations");
    if (translations == data->end() || !translations->is_array() || translations->empty())
        return std::nullopt;
    // Only the first translation is read; any later ones are ignored.
    const auto &first = translations->front();
    if (!first.is_object())
        return std::nullopt;
    const auto translated = first.find("translatedText");
    if (translated == first.end() || !translated->is_string())
        return std::nullopt;
    const QString html = QString::fromStdString(translated->get<std::string>());
    if (html.trimmed().isEmpty())
        return std::nullopt;
    // The translated text is treated as HTML, and textContent keeps only the text, so
    // "<b>chat</b>" gives "chat".
    const auto document = HtmlDocument::parse(html);
    if (!document.body)
        return std::nullopt;
    const QString text = document.body->textContent().trimmed();
    // Markup that holds no text, such as "<br>", also gives none.
    if (text.isEmpty())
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
        // A network failure or an exceeded time limit throws, and the handler turns it into none.
        response = co_await tolvaHttpSend(_endpoint, kTranslationTimeLimitMs, form);
    } catch (...) {
        co_return std::nullopt;
    }
    // Any status outside 200 to 299 gives none without reading the body.
    if (response->status < 200 || response->status > 299)
        co_return std::nullopt;
    co_return extractTranslation(response->body);
}

// Rebuilt when the app config changes, since the URL is the config's utility server URL followed
// by kTranslationPath.
const Provider<TranslationServicePtr> translationServiceProvider("translationServiceProvider", [](Ref &ref) {
    const auto &config = ref.watch(appConfigProvider);
    return std::make_shared<TranslationService>(QUrl(config.utilityServerUrl + kTranslationPath),
                                                QStringLiteral(TOLVA_TRANSLATION_VERIFICATION));
});

} // namespace tolva
