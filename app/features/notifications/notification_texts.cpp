/*
 * Loads each reminder text table from a JSON resource and keeps every parsed table in a
 * process-wide cache keyed by the table language, so a later load of the same language, or of one
 * that falls back to it, returns the same shared table. Resolving a key looks it up, picks plural
 * forms from the numeric arguments, fills the brace placeholders and returns plain text. The
 * provider takes the language from the part of the locale name before the first underscore. The
 * language-name helper maps content codes to localized names.
 */
#include "features/notifications/notification_texts.h"

#include "core/errors.h"
#include "core/utils/html_text.h"
#include "features/localization/app_locale.h"
#include "l10n/language_labels.h"
#include "l10n/app_localizations.h"
#include "l10n/plural_text.h"

#include <QFile>
#include <QRegularExpression>

#include <map>
#include <nlohmann/json.hpp>

namespace tolva {

namespace {
// Process-wide and never emptied: a table is read at most once.
std::map<QString, NotificationStringsPtr> &notificationTableCache()
{
    static std::map<QString, NotificationStringsPtr> cache;
    return cache;
}

// A JSON string becomes its text; any other value is stored as its compact JSON dump, so a numeric
// entry 3 becomes the text "3".
QString notificationJsonText(const nlohmann::ordered_json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}
} // namespace

QString NotificationStrings::tableLanguage(const QString &lang)
{
    static const QStringList withTable = {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("es"), QStringLiteral("it"),
                                          QStringLiteral("de"), QStringLiteral("pt"), QStringLiteral("pl")};
    // Only an exact match counts, so an empty code or a region-qualified one such as "en_GB" falls
    // back to English.
    return withTable.contains(lang) ? lang : QStringLiteral("en");
}

QCoro::Task<NotificationStringsPtr> NotificationStrings::load(QString lang)
{
    const QString code = tableLanguage(lang);
    auto &cache = notificationTableCache();
    // A cached table is returned without opening the file again.
    if (auto found = cache.find(code); found != cache.end())
        co_return std::as_const(found->second);
    const QString path = QStringLiteral(":/assets/notifications/notif_") + code + QStringLiteral(".json");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("notification texts missing: " + path.toStdString());
    // Parsing with exceptions turned off turns malformed text into a discarded value, which fails
    // the object check below and throws with the path.
    const auto json = nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
    if (!json.is_object())
        throw std::runtime_error("notification texts are not a JSON object: " + path.toStdString());
    QHash<QString, QString> strings;
    for (const auto &[key, value] : json.items())
        strings.insert(QString::fromStdString(key), notificationJsonText(value));
    auto table = std::make_shared<const NotificationStrings>(std::move(strings), code);
    // The table is stored only after a successful parse, so a failed load is tried again on the
    // next call.
    cache.emplace(code, table);
    co_return table;
}

std::optional<QString> NotificationStrings::resolve(const QString &key, const NotifArgs &replacements) const
{
    const auto found = _strings.constFind(key);
    if (found == _strings.constEnd())
        return std::nullopt;
    // A count chooses its plural form first ("50+" counts as 50); the forms keep the
    // placeholders, filled below.
    QString text = *found;
    // When uiLanguageOf gives no language for the table code, plural selection is skipped and the
    // text goes straight to substitution.
    if (const std::optional<UiLanguage> language = uiLanguageOf(_lang)) {
        text = choosePluralForms(text, *language, [&](const QString &name) -> std::optional<qint64> {
            for (const auto &[argName, value] : replacements) {
                if (argName != name)
                    continue;
                // Taking at most 18 digits keeps the value within qint64. A value with no leading
                // digit gives no count for that name unless a later replacement with the same name
                // matches.
                static const QRegularExpression leading(QStringLiteral("^\\s*([0-9]{1,18})"));
                const QRegularExpressionMatch m = leading.match(value);
                if (m.hasMatch())
                    return m.captured(1).toLongLong();
            }
            return std::nullopt;
        });
    }
    // Replacements apply in order, and each one replaces every occurrence of its placeholder.
    for (const auto &[name, value] : replacements) {
        const QString placeholder = QLatin1Char('{') + name + QLatin1Char('}');
        // The language's name follows the sentence case of the table's language.
        if (name == QLatin1String("lngName"))
            text = withLanguageName(_lang, text, placeholder, value);
        else
            text.replace(placeholder, value);
    }
    // HTML is removed after substitution, so markup inside the filled values is removed too.
    return stripHtml(text);
}

const FutureProvider<NotificationStringsPtr> notificationStringsProvider(
    QStringLiteral("notificationStringsProvider"), [](Ref ref) -> QCoro::Task<NotificationStringsPtr> {
        // A locale such as fr_CA gives "fr". Watching the locale ties this table to it.
        const QString lang = ref.watch(appLocaleProvider).name().section(QLatin1Char('_'), 0, 0);
        co_return co_await NotificationStrings::load(lang);
    });

QString notificationLanguageName(const AppLocalizations &l10n, const QString &targetLanguage)
{
    // Content codes ("cn", "jp") are read as the languages' own codes, which name them.
    QString code = targetLanguage;
    if (code == QLatin1String("cn"))
        code = QStringLiteral("zh");
    else if (code == QLatin1String("jp"))
        code = QStringLiteral("ja");
    // French is the only code that uses the long-name key.
    if (code == QLatin1String("fr"))
        return l10n.text<"lngNameLong_fr">();
    static const std::map<QString, QString> keys = {
        {QStringLiteral("en"), QStringLiteral("language_en")}, {QStringLiteral("es"), QStringLiteral("language_es")},
        {QStringLiteral("it"), QStringLiteral("language_it")}, {QStringLiteral("de"), QStringLiteral("language_de")},
        {QStringLiteral("pt"), QStringLiteral("language_pt")}, {QStringLiteral("ru"), QStringLiteral("language_ru")},
        {QStringLiteral("zh"), QStringLiteral("language_zh")},
    };
    if (auto found = keys.find(code); found != keys.end())
        return l10n.message(found->second);
    // Codes outside the map, such as "ja" after the mapping above, fall through to languageLabel.
    return languageLabel(l10n, code);
}

} // namespace tolva
