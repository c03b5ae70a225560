/*
 * Checks the rules that choose the interface language and the labels that name languages.
 * Canonical codes replace deprecated ones, a device locale maps to one of seven supported
 * languages or to English, and the language being learnt is never offered as the interface. A
 * course's specialization can narrow the choice further. The last test checks that the app locale
 * provider starts at the device language and that the localization table provider follows it. Most
 * tests are table driven, and each case runs under SCOPED_TRACE so a failure names its input.
 */
#include "features/localization/app_locale.h"
#include "l10n/language_labels.h"
#include "features/localization/locale_providers.h"
#include "l10n/app_localizations_provider.h"

#include <gtest/gtest.h>

using namespace tolva;

namespace {

// Maps each locale to its interface code, keeping the input order, so lists of locales compare as
// plain string lists.
QStringList codes(const QList<QLocale> &locales)
{
    QStringList out;
    for (const QLocale &l : locales)
        out << uiLanguageCode(l);
    return out;
}

// Single-locale form of the same mapping, so each expectation compares two strings.
QString code(const QLocale &locale)
{
    return uiLanguageCode(locale);
}

} // namespace

TEST(InterfaceLanguages, CanonicalCodesReplaceDeprecatedOnes)
{
    struct Case {
        const char *in;
        const char *out;
    };
    // A region is dropped and the deprecated "iw" and "in" become "he" and "id". "iw_IL" needs
    // both steps at once. Codes already canonical come back unchanged.
    for (const Case &c : std::vector<Case>{{"iw", "he"}, {"in", "id"}, {"iw_IL", "he"}, {"pt_PT", "pt"},
                                           {"de-AT", "de"}, {"fr", "fr"}, {"zh", "zh"}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(canonicalLanguageCode(QString::fromLatin1(c.in)), QString::fromLatin1(c.out));
    }
}

TEST(InterfaceLanguages, DeviceLocale)
{
    struct Case {
        const char *device;
        const char *ui;
    };
    // A device language outside the supported seven falls back to "en". That covers "iw" after it
    // becomes "he", and the empty string. A regional variant of a supported language gives its
    // bare code.
    for (const Case &c : std::vector<Case>{{"ja_JP", "en"}, {"iw_IL", "en"}, {"iw", "en"}, {"fr_CA", "fr"},
                                           {"pt_PT", "pt"}, {"de_AT", "de"}, {"pl_PL", "pl"}, {"", "en"}}) {
        SCOPED_TRACE(c.device);
        EXPECT_EQ(code(deviceUiLocaleFor(QString::fromLatin1(c.device))), QString::fromLatin1(c.ui));
    }
}

TEST(InterfaceLanguages, DefaultForALearningLanguage)
{
    struct Case {
        const char *preferred;
        const char *target;
        const char *ui;
    };
    // Traces: "fr"/"es" keeps the supported device language. "ja"/"en" treats "ja" as English,
    // which equals the target, so the first selectable code after English, "fr", is chosen.
    // "de"/"de" equals the target, so English is used. "iw"/"fr" is unsupported once it becomes
    // "he", so it gives English.
    for (const Case &c : std::vector<Case>{
             {"en", "en", "fr"}, // the device's language is the one being learnt: first selectable
             {"fr", "es", "fr"},
             {"ja", "en", "fr"}, // unsupported device language counts as English
             {"ja", "es", "en"},
             {"de", "de", "en"},
             {"pl", "en", "pl"},
             {"iw", "fr", "en"}}) {
        SCOPED_TRACE(std::string(c.preferred) + "/" + c.target);
        EXPECT_EQ(code(defaultUiLocaleFor(QString::fromLatin1(c.preferred), QString::fromLatin1(c.target))),
                  QString::fromLatin1(c.ui));
    }
}

TEST(InterfaceLanguages, SelectableLocales)
{
    // The order of the supported codes is kept by every selectable list below.
    EXPECT_EQ(supportedUiLanguageCodes(), QStringList({"en", "fr", "es", "it", "de", "pt", "pl"}));
    // The argument lists codes to exclude. A code that is not supported, such as "zh", removes
    // nothing.
    EXPECT_EQ(codes(selectableUiLocales({"pt"})), QStringList({"en", "fr", "es", "it", "de", "pl"}));
    EXPECT_EQ(codes(selectableUiLocales({"zh", "en"})), QStringList({"fr", "es", "it", "de", "pt", "pl"}));

    // The medical specialization on an English course removes the target "en" and also "pl",
    // leaving five. isValidUiForCourse agrees with that list case by case.
    const Course medical(QStringLiteral("en"), kMedicalSpecialization);
    EXPECT_EQ(codes(selectableUiLocalesFor(medical)), QStringList({"fr", "es", "it", "de", "pt"}));
    EXPECT_FALSE(isValidUiForCourse(QStringLiteral("pl"), medical));
    EXPECT_TRUE(isValidUiForCourse(QStringLiteral("de"), medical));
    EXPECT_FALSE(isValidUiForCourse(QStringLiteral("en"), medical));

    // The business specialization on a Spanish course removes only "es", so the removal of "pl"
    // belongs to the medical case. A course in unsupported "ja" leaves all seven.
    const Course spanishBusiness(QStringLiteral("es"), kBusinessSpecialization);
    EXPECT_EQ(codes(selectableUiLocalesFor(spanishBusiness)), QStringList({"en", "fr", "it", "de", "pt", "pl"}));
    EXPECT_EQ(codes(selectableUiLocalesFor(Course(QStringLiteral("ja")))),
              QStringList({"en", "fr", "es", "it", "de", "pt", "pl"}));
}

TEST(InterfaceLanguages, ValidPairs)
{
    struct Case {
        const char *ui;
        const char *target;
        bool valid;
    };
    // A pair is valid only when the interface code is supported and differs from the target. The
    // target itself need not be supported, as "pl"/"zh" shows.
    for (const Case &c : std::vector<Case>{
             {"fr", "en", true}, {"en", "en", false}, {"ru", "en", false}, {"pl", "zh", true}, {"ja", "en", false}}) {
        SCOPED_TRACE(std::string(c.ui) + "/" + c.target);
        EXPECT_EQ(isValidUiFor(QString::fromLatin1(c.ui), QString::fromLatin1(c.target)), c.valid);
    }
}

TEST(LanguageLabels, RunningTextNamesAndTitles)
{
    // languageLabel gives the running-text form, which is lower case in French. languageTitle
    // gives the capitalised form. "pt" is labelled as the Brazilian variant, "ru" uses the table's
    // language_ru entry, and an unknown code such as "sv" comes back as it is from both.
    const AppLocalizationsFr fr;
    const AppLocalizationsEn en;
    EXPECT_EQ(languageLabel(fr, QStringLiteral("en")), QStringLiteral("anglais"));
    EXPECT_EQ(languageTitle(fr, QStringLiteral("en")), QStringLiteral("Anglais"));
    EXPECT_EQ(languageLabel(en, QStringLiteral("pt")), QStringLiteral("Brazilian Portuguese"));
    EXPECT_EQ(languageLabel(en, QStringLiteral("ru")), en.text<"language_ru">());
    EXPECT_EQ(languageLabel(en, QStringLiteral("ko")), QStringLiteral("Korean"));
    EXPECT_EQ(languageTitle(en, QStringLiteral("sv")), QStringLiteral("sv"));
    EXPECT_EQ(languageLabel(en, QStringLiteral("sv")), QStringLiteral("sv"));
}

TEST(AppLocale, StartsAtTheDeviceLanguageAndSwitchesTheTables)
{
    // A fresh container starts from the device locale, so this expectation follows the machine
    // running the test.
    ProviderContainer container;
    EXPECT_EQ(code(container.read(appLocaleProvider)), code(deviceUiLocale()));

    // Setting the locale also swaps the table behind appLocalizationsProvider. The "cancel" entry
    // proves the German strings are loaded, not only the locale name.
    container.readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("de")));
    EXPECT_EQ(code(container.read(appLocaleProvider)), QStringLiteral("de"));
    EXPECT_EQ(container.read(appLocalizationsProvider)->localeName(), QStringLiteral("de"));
    EXPECT_EQ(container.read(appLocalizationsProvider)->text<"cancel">(), QStringLiteral("Abbrechen"));

    // An interface locale outside the seven shows the English table.
    container.readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("zh")));
    EXPECT_EQ(container.read(appLocalizationsProvider)->localeName(), QStringLiteral("en"));
}
