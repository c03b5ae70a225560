#pragma once

// The message tables of the seven interface languages. Every table answers every message;
// the texts are generated at build time from messages.csv (see README.md there).

#include "l10n/message_data.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace tolva {

// The languages of the generated tables, in their order.
enum class UiLanguage { De, En, Es, Fr, It, Pl, Pt };

// A message's key as a template argument: `texts.text<"homeCardLearnNew">(count)`.
template <std::size_t N>
struct MessageKey {
    char name[N]{};
    consteval MessageKey(const char (&key)[N]) { std::copy_n(key, N, name); }
};

namespace l10n_data {

// Whole numbers (and enumerations) are counts; every other argument is text.
template <typename T>
constexpr ArgKind argKindOf()
{
    static_assert(!std::is_floating_point_v<T>, "a message's count is a whole number");
    return std::is_integral_v<T> || std::is_enum_v<T> ? ArgKind::Int : ArgKind::Text;
}

template <typename T>
MessageArg messageArg(const T &value)
{
    if constexpr (std::is_enum_v<T>)
        return qint64(value);
    else if constexpr (std::is_integral_v<T>)
        return qint64(value);
    else
        return QString(value);
}

} // namespace l10n_data

class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;

    // "de", "en", "es", "fr", "it", "pl" or "pt"; plural rules are chosen from it.
    const QString &localeName() const { return _localeName; }
    UiLanguage language() const { return _language; }

    // One message with its arguments, in the order of the table's `args`. The table defines
    // one text per message and kinds of arguments (numbers or texts), so a key it lacks or
    // arguments of another number or kind leave an undefined `textOf<MessageKey{...}>` when the
    // program links (`ctest -R message_uses` names the key). Only the table's source and what
    // calls a message see its key: a new message rebuilds nothing else.
    template <MessageKey Key, typename... Args>
    QString text(const Args &...args) const
    {
        return textOf<Key, l10n_data::argKindOf<Args>()...>({l10n_data::messageArg(args)...});
    }

    // Messages addressed by key, for QML and for keys chosen from data. An unknown key gives
    // the key itself (and a warning in the log). Integer arguments are read as whole numbers,
    // text arguments as strings; missing arguments count as 0 or empty.
    QString message(const QString &key, const QVariantList &args = {}) const;
    static bool hasMessage(const QString &key);
    // Every key, in the order of the table.
    static QStringList messageKeys();
    static QStringList argumentNames(const QString &key);
    // Whether the message is an HTML fragment (its text arguments are escaped).
    static bool isMarkup(const QString &key);

    // What this language's template of a message uses: the argument names, and the forms of
    // its plural choice ("zero" for the exact-zero form), in the order of the table.
    QStringList argumentsUsed(const QString &key) const;
    QStringList pluralForms(const QString &key) const;

    // A text quoted as this language quotes ("merci" in English, « merci » in French).
    QString quoted(const QString &text) const;

protected:
    AppLocalizations(UiLanguage language, QString localeName)
        : _language(language)
        , _localeName(std::move(localeName))
    {
    }

private:
    // Instantiated by the generated table for each message with its arguments' kinds.
    template <MessageKey Key, l10n_data::ArgKind... Kinds>
    QString textOf(std::initializer_list<l10n_data::MessageArg> args) const;
    QString build(int message, std::initializer_list<l10n_data::MessageArg> args) const;

    UiLanguage _language;
    QString _localeName;
};

#define TOLVA_L10N_TABLE(Name, Language, Code)                                                  \
    class Name final : public AppLocalizations {                                                \
    public:                                                                                     \
        explicit Name(QString localeName = QStringLiteral(Code))                               \
            : AppLocalizations(UiLanguage::Language, std::move(localeName))                    \
        {                                                                                       \
        }                                                                                       \
    };
TOLVA_L10N_TABLE(AppLocalizationsDe, De, "de")
TOLVA_L10N_TABLE(AppLocalizationsEn, En, "en")
TOLVA_L10N_TABLE(AppLocalizationsEs, Es, "es")
TOLVA_L10N_TABLE(AppLocalizationsFr, Fr, "fr")
TOLVA_L10N_TABLE(AppLocalizationsIt, It, "it")
TOLVA_L10N_TABLE(AppLocalizationsPl, Pl, "pl")
TOLVA_L10N_TABLE(AppLocalizationsPt, Pt, "pt")
#undef TOLVA_L10N_TABLE

class UnsupportedLocaleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The CLDR cardinal category of a whole number in the language (exact for every 64-bit count).
l10n_data::PluralForm pluralCategory(UiLanguage language, qint64 n);

// A new table for the language of the locale (region and script are ignored: pt_PT and pt_BR
// both get the Portuguese table). A language outside the seven raises UnsupportedLocaleError.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale &locale);
// The same from a locale name ("pt_PT", "de-AT", "fr").
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &localeName);

// The loader of the localization layer.
struct AppLocalizationsDelegate {
    // True when the language code of the locale is one of the seven.
    static bool isSupported(const QLocale &locale);
    static std::unique_ptr<AppLocalizations> load(const QLocale &locale) { return lookupAppLocalizations(locale); }
    // Tables are constants: never reloaded.
    static bool shouldReload() { return false; }
};

// The locale whose table the interface shows: the first of the candidates (the interface
// locale when there is one, otherwise the device's preferred languages in their order) whose
// language is one of the seven, as a language-only locale; English when none is.
QLocale resolveInterfaceLocale(const QList<QLocale> &candidates);

} // namespace tolva
