/*
 * Decides which interface languages a learner may choose. Every code is normalised by
 * canonicalLanguageCode before any comparison, and the seven supported codes are filtered by the
 * learning language, by hasPairContent and, when a course lists its interfaces, by
 * courseInterfaces. Choice lists keep the order of supportedUiLanguageCodes, and the default falls
 * back to English.
 */
#include "features/localization/locale_providers.h"

#include <unicode/locid.h>

#include <algorithm>

namespace tolva {

const QStringList &supportedUiLanguageCodes()
{
    static const QStringList codes{"en", "fr", "es", "it", "de", "pt", "pl"};
    return codes;
}

QString canonicalLanguageCode(const QString &code)
{
    const QByteArray raw = code.trimmed().toUtf8();
    if (raw.isEmpty())
        return {};
    const icu::Locale canonical = icu::Locale::createCanonical(raw.constData());
    // When ICU finds no language, the code is cut by hand: the part before the first underscore,
    // then before the first hyphen, lowercased, so "Pt-BR" gives "pt".
    if (canonical.isBogus() || !*canonical.getLanguage())
        return QString::fromUtf8(raw).section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0).toLower();
    return QString::fromLatin1(canonical.getLanguage());
}

QString uiLanguageCode(const QLocale &locale)
{
    return canonicalLanguageCode(QLocale::languageToCode(locale.language()));
}

bool isValidUiFor(const QString &ui, const QString &target)
{
    const QString code = canonicalLanguageCode(ui);
    return hasPairContent(code, canonicalLanguageCode(target)) && supportedUiLanguageCodes().contains(code);
}

bool isValidUiForCourse(const QString &ui, const Course &course)
{
    if (!isValidUiFor(ui, course.language))
        return false;
    const auto allowed = courseInterfaces(course);
    // A course with no interface list adds no restriction.
    return !allowed || allowed->contains(canonicalLanguageCode(ui));
}

QList<QLocale> selectableUiLocales(const QStringList &targets)
{
    QStringList canonicalTargets;
    for (const QString &t : targets)
        canonicalTargets << canonicalLanguageCode(t);
    QList<QLocale> result;
    for (const QString &code : supportedUiLanguageCodes()) {
        // Canonical codes are compared, so targets {"fr"} drop "fr" and leave six locales.
        if (!canonicalTargets.contains(canonicalLanguageCode(code)))
            result << QLocale(code);
    }
    return result;
}

QList<QLocale> selectableUiLocalesFor(const Course &course)
{
    const auto allowed = courseInterfaces(course);
    QList<QLocale> result;
    for (const QLocale &locale : selectableUiLocales({course.language})) {
        const QString code = uiLanguageCode(locale);
        if (isValidUiFor(code, course.language) && (!allowed || allowed->contains(code)))
            result << locale;
    }
    return result;
}

QList<QLocale> uiLocaleChoicesFor(const Course &course, const QLocale &current)
{
    QList<QLocale> locales = selectableUiLocalesFor(course);
    const QString code = uiLanguageCode(current);
    // The current language stays visible even when it is not valid for the course, placed first so
    // the sheet still shows what is active.
    if (std::none_of(locales.begin(), locales.end(), [&](const QLocale &l) { return uiLanguageCode(l) == code; }))
        locales.prepend(QLocale(code));
    return locales;
}

QLocale defaultUiLocaleFor(const QString &preferred, const QString &target)
{
    const QString code = canonicalLanguageCode(preferred);
    // For example, preferred "ru" is unsupported, so the candidate is "en"; if the target is also
    // "en", the first selectable locale, "fr", is returned instead.
    const QString candidate = supportedUiLanguageCodes().contains(code) ? code : QStringLiteral("en");
    if (candidate != canonicalLanguageCode(target))
        return QLocale(candidate);
    const QList<QLocale> selectable = selectableUiLocales({target});
    return selectable.isEmpty() ? QLocale(QStringLiteral("en")) : selectable.first();
}

QLocale deviceUiLocaleFor(const QString &deviceLocaleName)
{
    const QString code = canonicalLanguageCode(deviceLocaleName);
    return QLocale(supportedUiLanguageCodes().contains(code) ? code : QStringLiteral("en"));
}

QLocale deviceUiLocale()
{
    return deviceUiLocaleFor(QLocale::system().name());
}

} // namespace tolva
