#include "l10n/app_localizations.h"

#include "core/log.h"
#include "l10n/plural_text.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <QHash>
#include <QLocale>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace tolva {

using namespace l10n_data;

namespace {

constexpr std::array<const char *, kLanguageCount> kCodes{"de", "en", "es", "fr", "it", "pl", "pt"};

const QHash<QString, int> &keyIndex()
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        h.reserve(kMessageCount);
        for (int i = 0; i < kMessageCount; ++i)
            h.insert(QString::fromLatin1(kMessages[i].key), i);
        return h;
    }();
    return index;
}

int indexOf(const QString &key)
{
    return keyIndex().value(key, -1);
}

// The rules of the seven languages for whole numbers, used only if ICU has no rules.
PluralForm builtinCategory(UiLanguage language, qint64 n)
{
    const quint64 a = n < 0 ? quint64(-(n + 1)) + 1 : quint64(n);
    switch (language) {
    case UiLanguage::Fr:
    case UiLanguage::Pt:
        return a <= 1 ? PluralForm::One : PluralForm::Other;
    case UiLanguage::Pl: {
        if (a == 1)
            return PluralForm::One;
        const quint64 m10 = a % 10, m100 = a % 100;
        if (m10 >= 2 && m10 <= 4 && (m100 < 12 || m100 > 14))
            return PluralForm::Few;
        return PluralForm::Many;
    }
    default:
        return a == 1 ? PluralForm::One : PluralForm::Other;
    }
}

// CLDR cardinal category of a whole number in the table's language, exact for every 64-bit
// count. ICU evaluates the rules on operands held as doubles (and keeps only the last 18 digits
// of the integer part), so a count past 2^53 would take the category of a rounded neighbour
// (1e17 + 2 is "few" in Polish, 1e17 "many"). The rules of the seven languages look at no more
// than the last six digits of a whole number (i % 10, i % 100, i % 1000000) and at whether it
// is 0 or 1, so a large count is replaced by the number of at least seven digits that has the
// same last six digits; ICU then selects on that integer exactly.
} // namespace

PluralForm pluralCategory(UiLanguage language, qint64 n)
{
    // Each language's rules are built on its first count: a start reads one language, and
    // building all seven held the home's first frame back.
    static std::array<std::unique_ptr<icu::PluralRules>, kLanguageCount> all;
    static std::array<std::once_flag, kLanguageCount> built;
    const size_t index = size_t(language);
    std::call_once(built[index], [index] {
        const icu::Locale locale(kCodes[index]);
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::PluralRules> p(icu::PluralRules::forLocale(locale, status));
        if (U_SUCCESS(status))
            all[index] = std::move(p);
    });
    const auto &rules = all[index];
    if (!rules)
        return builtinCategory(language, n);
    // The rules look at the absolute value.
    const quint64 magnitude = n < 0 ? quint64(-(n + 1)) + 1 : quint64(n);
    const qint64 exact = magnitude < 2000000 ? qint64(magnitude) : qint64(magnitude % 1000000 + 1000000);
    // A whole number under two million: selected on exactly (no formatter is needed for its
    // operands, and a new formatter's first uses each cost a fraction of a millisecond).
    const icu::UnicodeString category = rules->select(int32_t(exact));
    std::string keyword;
    category.toUTF8String(keyword);
    if (keyword == "zero")
        return PluralForm::Zero;
    if (keyword == "one")
        return PluralForm::One;
    if (keyword == "two")
        return PluralForm::Two;
    if (keyword == "few")
        return PluralForm::Few;
    if (keyword == "many")
        return PluralForm::Many;
    return PluralForm::Other;
}

namespace {

const Case *findCase(const Node &plural, PluralForm form)
{
    for (int i = 0; i < plural.count; ++i) {
        const Case &c = kCases[plural.first + i];
        if (c.form == form)
            return &c;
    }
    return nullptr;
}

const Case &chooseCase(const Node &plural, UiLanguage language, qint64 n)
{
    return *findCase(plural, choosePluralForm(language, n, [&](PluralForm form) { return findCase(plural, form) != nullptr; }));
}

qint64 intArg(const MessageArg &arg)
{
    if (const auto *i = std::get_if<qint64>(&arg))
        return *i;
    return std::get<QString>(arg).toLongLong();
}

// A count handed over as a QVariant. QML numbers are doubles: whole ones up to 2^53 are exact,
// larger ones are clamped to the 64-bit range instead of overflowing; NaN counts as 0.
qint64 countOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = std::trunc(v.toDouble());
        if (std::isnan(d))
            return 0;
        if (d >= 9223372036854775808.0)
            return std::numeric_limits<qint64>::max();
        if (d < -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        return u > qulonglong(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
    }
    default:
        return v.toLongLong();
    }
}

void appendArg(QString &out, const MessageArg &arg, bool html)
{
    if (const auto *i = std::get_if<qint64>(&arg)) {
        out += QString::number(*i);
        return;
    }
    // A text typed by the learner must show as text inside a message that holds markup.
    const QString &s = std::get<QString>(arg);
    out += html ? s.toHtmlEscaped() : s;
}

void render(QString &out, int first, int count, UiLanguage language, const MessageArg *args, bool html)
{
    for (int i = first; i < first + count; ++i) {
        const Node &node = kNodes[i];
        switch (node.kind) {
        case NodeKind::Text:
            out += QStringView(node.text, node.length);
            break;
        case NodeKind::Arg:
            appendArg(out, args[node.arg], html);
            break;
        case NodeKind::Plural: {
            const Case &c = chooseCase(node, language, intArg(args[node.arg]));
            render(out, c.first, c.count, language, args, html);
            break;
        }
        }
    }
}

void collect(int first, int count, int message, QStringList &argsUsed, QStringList &forms)
{
    static const char *const formNames[] = {"zero", "one", "two", "few", "many", "other"};
    for (int i = first; i < first + count; ++i) {
        const Node &node = kNodes[i];
        if (node.kind == NodeKind::Text)
            continue;
        const QString name = QString::fromLatin1(kMessages[message].argNames[node.arg]);
        if (!argsUsed.contains(name))
            argsUsed << name;
        if (node.kind == NodeKind::Plural) {
            for (int c = node.first; c < node.first + node.count; ++c) {
                forms << QString::fromLatin1(formNames[int(kCases[c].form)]);
                collect(kCases[c].first, kCases[c].count, message, argsUsed, forms);
            }
        }
    }
}

QString languageCodeOf(const QLocale &locale)
{
    return QLocale::languageToCode(locale.language());
}

std::unique_ptr<AppLocalizations> tableFor(const QString &code)
{
    // The seven tables, in the order of their languages' codes.
    if (code == u"de")
        return std::make_unique<AppLocalizationsDe>();
    if (code == u"en")
        return std::make_unique<AppLocalizationsEn>();
    if (code == u"es")
        return std::make_unique<AppLocalizationsEs>();
    if (code == u"fr")
        return std::make_unique<AppLocalizationsFr>();
    if (code == u"it")
        return std::make_unique<AppLocalizationsIt>();
    if (code == u"pl")
        return std::make_unique<AppLocalizationsPl>();
    if (code == u"pt")
        return std::make_unique<AppLocalizationsPt>();
    return nullptr;
}

[[noreturn]] void unsupported(const QString &name)
{
    throw UnsupportedLocaleError(
        QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\". "
                       "The interface exists in de, en, es, fr, it, pl and pt only.")
            .arg(name)
            .toStdString());
}

} // namespace

QString AppLocalizations::build(int message, std::initializer_list<MessageArg> args) const
{
    const MessageDef &def = kMessages[message];
    const Span &span = kTemplates[message][int(_language)];
    QString out;
    render(out, span.first, span.count, _language, args.begin(), def.html);
    return out;
}

QString AppLocalizations::message(const QString &key, const QVariantList &args) const
{
    const int index = indexOf(key);
    if (index < 0) {
        logWarn(QStringLiteral("l10n"), QStringLiteral("Clé de message inconnue : ") + key);
        return key;
    }
    const MessageDef &def = kMessages[index];
    MessageArg values[2] = {qint64(0), qint64(0)};
    for (int i = 0; i < def.argCount; ++i) {
        const QVariant v = i < args.size() ? args.at(i) : QVariant();
        if (def.argKinds[i] == ArgKind::Int)
            values[i] = countOf(v);
        else
            values[i] = v.toString();
    }
    const Span &span = kTemplates[index][int(_language)];
    QString out;
    render(out, span.first, span.count, _language, values, def.html);
    return out;
}

bool AppLocalizations::hasMessage(const QString &key)
{
    return indexOf(key) >= 0;
}

QStringList AppLocalizations::messageKeys()
{
    QStringList keys;
    keys.reserve(kMessageCount);
    for (int i = 0; i < kMessageCount; ++i)
        keys << QString::fromLatin1(kMessages[i].key);
    return keys;
}

QStringList AppLocalizations::argumentNames(const QString &key)
{
    QStringList names;
    const int index = indexOf(key);
    if (index >= 0) {
        for (int i = 0; i < kMessages[index].argCount; ++i)
            names << QString::fromLatin1(kMessages[index].argNames[i]);
    }
    return names;
}

bool AppLocalizations::isMarkup(const QString &key)
{
    const int index = indexOf(key);
    return index >= 0 && kMessages[index].html;
}

QStringList AppLocalizations::argumentsUsed(const QString &key) const
{
    QStringList used, forms;
    const int index = indexOf(key);
    if (index >= 0) {
        const Span &span = kTemplates[index][int(_language)];
        collect(span.first, span.count, index, used, forms);
    }
    return used;
}

QStringList AppLocalizations::pluralForms(const QString &key) const
{
    QStringList used, forms;
    const int index = indexOf(key);
    if (index >= 0) {
        const Span &span = kTemplates[index][int(_language)];
        collect(span.first, span.count, index, used, forms);
    }
    return forms;
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale &locale)
{
    if (auto table = tableFor(languageCodeOf(locale)))
        return table;
    unsupported(locale.name());
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &localeName)
{
    const QString code = localeName.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0).toLower();
    if (auto table = tableFor(code))
        return table;
    unsupported(localeName);
}

bool AppLocalizationsDelegate::isSupported(const QLocale &locale)
{
    return tableFor(languageCodeOf(locale)) != nullptr;
}

QLocale resolveInterfaceLocale(const QList<QLocale> &candidates)
{
    static const QStringList supported{"en", "fr", "es", "it", "de", "pt", "pl"};
    for (const QLocale &candidate : candidates) {
        const QString code = languageCodeOf(candidate);
        if (supported.contains(code))
            return QLocale(code);
    }
    return QLocale(QStringLiteral("en"));
}

QString AppLocalizations::quoted(const QString &text) const
{
    // French sets its guillemets apart from the words, which the locale's marks leave out.
    if (_language == UiLanguage::Fr)
        return QStringLiteral("« ") + text + QStringLiteral(" »");
    return QLocale(_localeName).quoteString(text);
}

} // namespace tolva
