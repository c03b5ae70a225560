/*
 * Checks the generated message tables from the outside: plural categories per language, choosing a
 * table from a locale, quoting, escaping of learner-typed text, key-based access, the QML-facing
 * Messages object, and the table generator's checks. Typed access through text<"key">(...) and
 * string access through message(key, args) are compared against literal expected strings and
 * against each other, so a change in either path shows up as a mismatch. Plural categories are
 * also checked against ICU's PluralRules, which serve as an independent reference. Messages reads
 * its locale from appLocaleProvider in a ProviderContainer, and its tests wait on the event loop
 * because a change in the provider reaches Messages after the call that made it.
 */
#include "features/localization/app_locale.h"
#include "l10n/app_localizations.h"
#include "l10n/messages.h"
#include "l10n/message_texts.h"
#include "support/qt_test_helpers.h"

#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include <unicode/locid.h>
#include <unicode/plurrule.h>

using namespace tolva;

TEST(Plurals, PolishCategories)
{
    const AppLocalizationsPl pl;
    struct Case {
        qint64 n;
        const char *streak;
        const char *review;
    };
    // Each count is checked against two messages, so two different plural texts must agree on its
    // category. For example, 22 ends in 2 but not in 12, so it is "few" (fiszki), while 112 ends
    // in 12 and so is "many" (fiszek).
    for (const Case &c : std::vector<Case>{
             {1, "1 dzień", "Powtórz 1 fiszkę"},
             {2, "2 dni", "Powtórz 2 fiszki"},
             {4, "4 dni", "Powtórz 4 fiszki"},
             {5, "5 dni", "Powtórz 5 fiszek"},
             {12, "12 dni", "Powtórz 12 fiszek"},
             {21, "21 dni", "Powtórz 21 fiszek"},
             {22, "22 dni", "Powtórz 22 fiszki"},
             {24, "24 dni", "Powtórz 24 fiszki"},
             {112, "112 dni", "Powtórz 112 fiszek"},
             {0, "0 dni", "Powtórz 0 fiszek"}}) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(pl.text<"homeStreakDays">(c.n), QString::fromUtf8(c.streak));
        EXPECT_EQ(pl.text<"homeCardReview">(c.n), QString::fromUtf8(c.review));
    }
    // The same plural part also works in the middle of a sentence, with constant text on both
    // sides.
    EXPECT_EQ(pl.text<"homeGreetBacklogSub">(3), QStringLiteral("Wracamy spokojnie, po 3 fiszki naraz."));
    EXPECT_EQ(pl.text<"homeGreetBacklogSub">(25), QStringLiteral("Wracamy spokojnie, po 25 fiszek naraz."));
}

TEST(Plurals, LargeCountsTakeTheCategoryOfTheExactInteger)
{
    // Polish: few when the last digit is 2 to 4 (but not 12 to 14), many otherwise. Counts past
    // 2^31 and past 2^53 (where a double rounds to a neighbour of another category).
    const AppLocalizationsPl pl;
    const qint64 max = std::numeric_limits<qint64>::max();
    std::vector<qint64> counts{2147483648LL, 2147483649LL, 2147483652LL, 4294967298LL, 9007199254740993LL,
                               9007199254740994LL, 100000000000000002LL, 100000000000000012LL, 100000000000000023LL,
                               max, max - 3, max - 5};
    // This adds 25 consecutive counts just above 7·10^k for each power of ten: 70..94, 700..724,
    // and so on up to 7·10^17. The loop stops before base*7 could overflow, and the base > 0 test
    // guards the multiplication.
    for (qint64 base = 10; base > 0 && base < max / 10; base *= 10) {
        for (qint64 r = 0; r < 25; ++r)
            counts.push_back(base * 7 + r);
    }
    for (const qint64 n : counts) {
        SCOPED_TRACE(n);
        // The expected category is computed here from the Polish rule alone, without going through
        // the code under test. For example, n = 100000000000000012 gives m10 = 2 and m100 = 12, so
        // it is not "few".
        const qint64 m10 = n % 10, m100 = n % 100;
        const bool few = m10 >= 2 && m10 <= 4 && (m100 < 12 || m100 > 14);
        EXPECT_EQ(pl.text<"homeCardReview">(n).toStdString(),
                  QStringLiteral("Powtórz %1 %2").arg(n).arg(few ? QStringLiteral("fiszki") : QStringLiteral("fiszek")).toStdString());
    }
    // Counts from QML arrive as doubles; other integer types as they are.
    EXPECT_EQ(pl.message("homeCardReview", {QVariant(2147483652.0)}), QStringLiteral("Powtórz 2147483652 fiszki"));
    EXPECT_EQ(pl.message("homeCardReview", {QVariant(qint64(100000000000000002LL))}), QStringLiteral("Powtórz 100000000000000002 fiszki"));
    EXPECT_EQ(pl.message("homeCardReview", {QVariant(qulonglong(2147483653ULL))}), QStringLiteral("Powtórz 2147483653 fiszki"));
    // A NaN count is shown as 0 and takes 0's category. A double too large for qint64, such as
    // 1e300, is shown as qint64's max, which ends in 7 and so is "many".
    EXPECT_EQ(pl.message("homeCardReview", {QVariant(std::numeric_limits<double>::quiet_NaN())}), QStringLiteral("Powtórz 0 fiszek"));
    EXPECT_EQ(pl.message("homeCardReview", {QVariant(1e300)}), QStringLiteral("Powtórz %1 fiszek").arg(max));
    // Categories of large counts: against ICU's own answer where a double is still exact, and
    // by the rule past 2^53 (a million and its multiples are "many" in French).
    const std::pair<UiLanguage, const char *> languages[] = {{UiLanguage::De, "de"}, {UiLanguage::En, "en"}, {UiLanguage::Es, "es"},
                                                             {UiLanguage::Fr, "fr"}, {UiLanguage::It, "it"}, {UiLanguage::Pl, "pl"},
                                                             {UiLanguage::Pt, "pt"}};
    static const char *const names[] = {"zero", "one", "two", "few", "many", "other"};
    for (const auto &[language, code] : languages) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icu::Locale(code), status));
        ASSERT_TRUE(U_SUCCESS(status));
        std::vector<qint64> sample;
        // This range runs across 2,000,000, which is where the "many" category of French, Spanish,
        // Italian and Portuguese begins.
        for (qint64 n = 1999990; n < 2001100; ++n)
            sample.push_back(n);
        // Each m is rounded down to a multiple of a million and then offset by d. Starting from m
        // = 1000000, the next m is 3000007, which gives 3000000 + d. Every sample stays below
        // 2^50, so double(n) is exact for ICU.
        for (qint64 m = 1000000; m < (qint64(1) << 50); m = m * 3 + 7) {
            for (const qint64 d : {0, 1, 2, 3, 12, 22, 100, 999999})
                sample.push_back(m - m % 1000000 + d);
        }
        for (const qint64 n : sample) {
            std::string icu;
            rules->select(double(n)).toUTF8String(icu);
            // names is indexed by the PluralForm value, so the assertion relies on the enum
            // listing the categories in this same order.
            ASSERT_EQ(names[int(pluralCategory(language, n))], icu) << code << " " << n;
            // A negative count takes the category of its absolute value in every language listed.
            ASSERT_EQ(pluralCategory(language, -n), pluralCategory(language, n)) << code << " " << n;
        }
    }
    // 10^18 is a multiple of a million, so it is "many"; adding 1 makes it "other". Both values
    // are past 2^53, where ICU's double input could no longer tell them apart.
    EXPECT_EQ(pluralCategory(UiLanguage::Fr, 1000000000000000000LL), l10n_data::PluralForm::Many);
    EXPECT_EQ(pluralCategory(UiLanguage::Fr, 1000000000000000001LL), l10n_data::PluralForm::Other);
    EXPECT_EQ(pluralCategory(UiLanguage::Pl, std::numeric_limits<qint64>::min()), l10n_data::PluralForm::Many); // ...808
    EXPECT_EQ(pluralCategory(UiLanguage::Pl, max - 5), l10n_data::PluralForm::Few); // ...802
    // A count of a million is "many" in French, Spanish, Italian and Portuguese; without a
    // form of its own it takes "other".
    EXPECT_EQ(AppLocalizationsFr().text<"homeCardReview">(1000000), QStringLiteral("Réviser 1000000 cartes"));
    // Past 2^53, a count that is not a multiple of a million falls back to the "other" form.
    EXPECT_EQ(AppLocalizationsFr().text<"homeCardReview">(100000000000000001LL), QStringLiteral("Réviser 100000000000000001 cartes"));
}

TEST(Plurals, ZeroAndOne)
{
    const AppLocalizationsEn en;
    // With a count of 0, the English table gives a different sentence, not just the plural of the
    // usual one. Counts of 1 and 7 take the usual forms.
    EXPECT_EQ(en.text<"homeCardNextReviewTomorrow">(0), QStringLiteral("Nothing to review tomorrow"));
    EXPECT_EQ(en.text<"homeCardNextReviewTomorrow">(1), QStringLiteral("Next review: tomorrow, 1 card"));
    EXPECT_EQ(en.text<"homeCardNextReviewTomorrow">(7), QStringLiteral("Next review: tomorrow, 7 cards"));
    EXPECT_EQ(en.text<"homeCardReview">(0), QStringLiteral("Review 0 cards"));
    // A negative count is never "one" in English, so -3 takes the plural.
    EXPECT_EQ(en.text<"homeCardReview">(-3), QStringLiteral("Review -3 cards"));

    // French and Portuguese put 0 in the one category.
    const AppLocalizationsFr fr;
    EXPECT_EQ(fr.text<"homeCardReview">(0), QStringLiteral("Réviser 0 carte"));
    EXPECT_EQ(fr.text<"homeCardReview">(1), QStringLiteral("Réviser 1 carte"));
    EXPECT_EQ(fr.text<"homeCardReview">(2), QStringLiteral("Réviser 2 cartes"));
    EXPECT_EQ(fr.text<"homeCardNextReviewTomorrow">(0), QStringLiteral("Rien à réviser demain"));
    EXPECT_EQ(AppLocalizationsPt().text<"homeStreakDays">(0), QStringLiteral("0 dia"));
    EXPECT_EQ(AppLocalizationsDe().text<"homeStreakDays">(0), QStringLiteral("0 Tage"));

    // A constant prefix before the plural part.
    const AppLocalizationsEs es;
    // The plural part covers both the noun and its adjective (tarjeta lista / tarjetas listas),
    // after the constant "Hay".
    EXPECT_EQ(es.text<"homeGreetReviewsDueSub">(1), QStringLiteral("Hay 1 tarjeta lista para repasar."));
    EXPECT_EQ(es.text<"homeGreetReviewsDueSub">(8), QStringLiteral("Hay 8 tarjetas listas para repasar."));

    // Integers are plain digits: no grouping, no local digits.
    EXPECT_EQ(AppLocalizationsDe().text<"homeLearnedThisWeek">(12345), QStringLiteral("+12345 diese Woche"));
    EXPECT_EQ(AppLocalizationsEn().text<"dialogStepProgress">(3), QStringLiteral("Step 3 of 4"));
}

// Texts that show a count agree with it in each language: the streak of the achievements and the
// participles of the synchronisation's counts.
TEST(Plurals, CountedTextsAgreeWithTheirCount)
{
    struct Case {
        const char *lang, *key;
        QVariantList args;
        const char *text;
    };
    // A message may carry two counts, and each one picks its own form. In Portuguese 0 falls in
    // "one", so it reads "0 salvo", while Italian's 2 and 1 give "salvati" and "aggiornato".
    const Case cases[] = {
        {"en", "gameCenterAchievementStreak", {1}, "Learning streak: 1 day"},
        {"en", "gameCenterAchievementStreak", {4}, "Learning streak: 4 days"},
        {"de", "gameCenterAchievementStreak", {1}, "Lernserie: 1 Tag"},
        {"pl", "gameCenterAchievementStreak", {1}, "Seria nauki: 1 dzień"},
        {"pl", "gameCenterAchievementStreak", {3}, "Seria nauki: 3 dni"},
        {"fr", "syncSuccessfullMsgWithCounts", {1, 2}, "Tes progrès ont été synchronisés (1 enregistré, 2 mis à jour)"},
        {"fr", "syncSuccessfullMsgWithCounts", {2, 0}, "Tes progrès ont été synchronisés (2 enregistrés, 0 mis à jour)"},
        {"es", "syncSuccessfullMsgWithCounts", {1, 3}, "Tu progreso se ha sincronizado (1 guardado, 3 actualizados)"},
        {"it", "syncSuccessfullMsgWithCounts", {2, 1}, "I tuoi progressi sono stati sincronizzati (2 salvati, 1 aggiornato)"},
        {"pt", "syncSuccessfullMsgWithCounts", {0, 1}, "Seu progresso foi sincronizado (0 salvo, 1 atualizado)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lookupAppLocalizations(QString::fromLatin1(c.lang))->message(QString::fromLatin1(c.key), c.args), QString::fromUtf8(c.text))
            << c.lang << " " << c.key;
}

TEST(Lookup, LanguageOfTheLocaleChoosesTheTable)
{
    struct Case {
        const char *locale;
        const char *table;
    };
    // Only the language part of a locale decides the table: pt_PT and pt_BR both map to "pt". Each
    // name is checked as a QLocale and as a string with a hyphen in place of the underscore.
    for (const Case &c : std::vector<Case>{{"pt_PT", "pt"}, {"pt_BR", "pt"}, {"de_AT", "de"}, {"fr", "fr"},
                                           {"en_GB", "en"}, {"pl", "pl"}, {"it_CH", "it"}, {"es_MX", "es"}}) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(lookupAppLocalizations(QLocale(QString::fromLatin1(c.locale)))->localeName(), QString::fromLatin1(c.table));
        EXPECT_EQ(lookupAppLocalizations(QString::fromLatin1(c.locale).replace(u'_', u'-'))->localeName(),
                  QString::fromLatin1(c.table));
    }
    EXPECT_EQ(lookupAppLocalizations(QStringLiteral("pt-PT"))->text<"cancel">(), AppLocalizationsPt().text<"cancel">());
    // The delegate accepts de_AT and rejects zh, using the same language-only match.
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(QLocale(QStringLiteral("de_AT"))));
    EXPECT_FALSE(AppLocalizationsDelegate::isSupported(QLocale(QStringLiteral("zh"))));
    EXPECT_FALSE(AppLocalizationsDelegate::shouldReload());
}

// A quoted text (a search that found nothing) takes the interface language's marks.
TEST(Quotes, EachLanguageQuotesItsOwnWay)
{
    const struct {
        const char *language;
        const char *quoted;
    } cases[] = {
        {"en", "\u201Cmerci\u201D"}, {"fr", "\u00AB merci \u00BB"}, {"de", "\u201Emerci\u201C"},
        {"pl", "\u201Emerci\u201D"}, {"it", "\u00ABmerci\u00BB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lookupAppLocalizations(QString::fromLatin1(c.language))->quoted(QStringLiteral("merci")), QString::fromUtf8(c.quoted))
            << c.language;
}

TEST(Lookup, UnsupportedLanguageFails)
{
    for (const QString &name : {QStringLiteral("zh"), QStringLiteral("ja_JP"), QStringLiteral("xx")}) {
        SCOPED_TRACE(name.toStdString());
        // Passing a string with an unsupported language to lookup throws an exception rather than
        // falling back. The exception's message names the rejected string in double quotes.
        try {
            lookupAppLocalizations(name);
            FAIL() << "no error";
        } catch (const UnsupportedLocaleError &e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.startsWith(QStringLiteral("AppLocalizations.delegate failed to load unsupported locale")));
            EXPECT_TRUE(message.contains(QLatin1Char('"') + name + QLatin1Char('"')));
        }
    }
    // Passing a QLocale with an unsupported language throws the same exception type.
    EXPECT_THROW(lookupAppLocalizations(QLocale(QStringLiteral("zh"))), UnsupportedLocaleError);

    // The localization layer never gets there: an unsupported interface language shows English.
    EXPECT_EQ(resolveInterfaceLocale({QLocale(QStringLiteral("zh"))}), QLocale(QStringLiteral("en")));
    EXPECT_EQ(resolveInterfaceLocale({QLocale(QStringLiteral("ja")), QLocale(QStringLiteral("pt_PT"))}).language(),
              QLocale::Portuguese);
    EXPECT_EQ(resolveInterfaceLocale({}), QLocale(QStringLiteral("en")));
}

TEST(Markup, LearnerTypedTextShowsAsText)
{
    const AppLocalizationsEn en;
    // In an HTML message, the argument's <, >, & and " are escaped, while the table's own <b> tags
    // stay as markup.
    EXPECT_EQ(en.text<"confirmFullNameMsg">(QStringLiteral("<b>Ann</b> & \"Co\"")),
              QStringLiteral("Is <b>&lt;b&gt;Ann&lt;/b&gt; &amp; &quot;Co&quot;</b> correct? You will not be able to "
                             "change this later!"));
    EXPECT_EQ(AppLocalizationsFr().text<"certificateDeliveredMsg">(QStringLiteral("a<b>@x.fr")),
              QStringLiteral("Le certificat a été envoyé à <b>a&lt;b&gt;@x.fr</b>\u00a0!"));
    // The same through the key-based access that QML uses.
    EXPECT_EQ(en.message(QStringLiteral("confirmFullNameMsg"), {QStringLiteral("<i>x</i>")}),
              en.text<"confirmFullNameMsg">(QStringLiteral("<i>x</i>")));
    // Plain-text messages take the text as it is.
    EXPECT_EQ(en.text<"homeGreetBacklogNamed">(QStringLiteral("<b>Ann</b>")), QStringLiteral("Welcome back, <b>Ann</b>"));
}

TEST(KeyAccess, SameTextsAsTheMembers)
{
    const AppLocalizationsIt it;
    EXPECT_EQ(it.message(QStringLiteral("cancel")), it.text<"cancel">());
    EXPECT_EQ(it.message(QStringLiteral("homeCardResumeStep"), {2, 5}), it.text<"homeCardResumeStep">(2, 5));
    // A double 3.0 passed through the key-based path gives the same text as the integer 3.
    EXPECT_EQ(it.message(QStringLiteral("homeCardReview"), {QVariant(3.0)}), it.text<"homeCardReview">(3));
    EXPECT_EQ(it.message(QStringLiteral("syncProgressBytes"), {QStringLiteral("1 MB"), QStringLiteral("2 MB")}),
              it.text<"syncProgressBytes">(QStringLiteral("1 MB"), QStringLiteral("2 MB")));
    // An unknown key gives back the key itself instead of throwing; hasMessage is the way to tell
    // the two cases apart.
    EXPECT_EQ(it.message(QStringLiteral("noSuchKey")), QStringLiteral("noSuchKey"));
    EXPECT_TRUE(AppLocalizations::hasMessage(QStringLiteral("homeStreakDays")));
    EXPECT_FALSE(AppLocalizations::hasMessage(QStringLiteral("noSuchKey")));
}

TEST(QmlMessages, FollowsTheInterfaceLanguage)
{
    ProviderContainer container;
    container.readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("it")));
    // Messages takes its language from the container at construction, so the check below does not
    // wait.
    Messages messages(nullptr, &container);
    EXPECT_EQ(messages.language(), QStringLiteral("it"));
    container.readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("en")));
    // A change in the provider reaches Messages later, hence the wait on the event loop.
    ASSERT_TRUE(test::processUntil([&] { return messages.language() == u"en"; }));
    EXPECT_EQ(messages.texts()->cancel(), QStringLiteral("Cancel"));
    // texts() exposes only messages without arguments as properties; counted messages must go
    // through text(key, args).
    EXPECT_FALSE(messages.texts()->property("homeCardReview").isValid()); // a message with arguments is no text

    QSignalSpy changed(&messages, &Messages::languageChanged);
    container.readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("fr")));
    ASSERT_TRUE(test::processUntil([&] { return changed.count() == 1; }));
    EXPECT_EQ(messages.language(), QStringLiteral("fr"));
    EXPECT_EQ(messages.texts()->cancel(), QStringLiteral("Annuler"));
    EXPECT_EQ(messages.text(QStringLiteral("homeCardReview"), {2}), QStringLiteral("Réviser 2 cartes"));

    // Another locale of the same language changes nothing; an unsupported one shows English.
    container.readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("fr_CA")));
    test::processEvents();
    EXPECT_EQ(changed.count(), 1);
    container.readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("ko")));
    ASSERT_TRUE(test::processUntil([&] { return changed.count() == 2; }));
    EXPECT_EQ(messages.language(), QStringLiteral("en"));

    // The start-up hands over a new container when it builds one (a retried boot).
    ProviderContainer next;
    next.readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("pl")));
    // setContainer reads the new container's locale at once and stops following the old one: the
    // later change to de in the old container leaves pl in place.
    messages.setContainer(&next);
    EXPECT_EQ(messages.language(), QStringLiteral("pl"));
    container.readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("de")));
    test::processEvents();
    EXPECT_EQ(messages.language(), QStringLiteral("pl"));
}

TEST(QmlMessages, BindingsFollowTheLanguage)
{
    // With no container, Messages starts in English, as the first checks show.
    Messages messages(nullptr, nullptr);
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("Messages"), &messages);
    QQmlComponent component(&engine);
    component.setData("import QtQml\n"
                      "QtObject {\n"
                      "    property int count: 2\n"
                      "    property string plain: Messages.texts.cancel\n"
                      "    property string counted: (Messages.language, Messages.text(\"homeCardReview\", [count]))\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("plain").toString(), QStringLiteral("Cancel"));
    EXPECT_EQ(object->property("counted").toString(), QStringLiteral("Review 2 cards"));

    // setLocale updates the bindings at once, with no event processing needed, and the count
    // change below re-evaluates the binding too.
    messages.setLocale(QLocale(QStringLiteral("de")));
    EXPECT_EQ(object->property("plain").toString(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(object->property("counted").toString(), QStringLiteral("2 Karten wiederholen"));
    object->setProperty("count", 1);
    EXPECT_EQ(object->property("counted").toString(), QStringLiteral("1 Karte wiederholen"));
}

TEST(Generator, RejectsBrokenTables)
{
    const QString generator = QStringLiteral(TOLVA_SOURCE_DIR "/app/l10n/gen_messages.py");
    // The columns are the key, the declared arguments, the format, one text per language and a
    // note. Each case writes one broken row (two for the duplicate-key case) after this header,
    // with CRLF line ends.
    const QString header = QStringLiteral("key,args,format,en,fr,es,it,de,pt,pl,note\r\n");
    struct Case {
        const char *row;
        const char *error;
    };
    for (const Case &c : std::vector<Case>{
             {"a,,text,A,A,A,A,A,A,,", "no pl text"},
             {"a,n:int,text,{n} x,x,{n} x,{n} x,{n} x,{n} x,{n} x,", "fr: arguments differ"},
             {"a,n:int,text,{n} x,{n} x,{n} x,{n} x,{n} x,{n} x,\"{n, plural, one{a} other{b}}\",",
              "pl: missing plural forms"},
             {"a,n:int,text,\"{n, plural, one{a} few{c} other{b}}\",{n},{n},{n},{n},{n},{n},", "en: forms ['few']"},
             {"a,n:text,text,\"{n, plural, one{a} other{b}}\",{n},{n},{n},{n},{n},{n},", "plural on a text"},
             {"a,,text,{x},A,A,A,A,A,A,", "undeclared"},
             {"a,,text,\"{x, plural, one{a}\",A,A,A,A,A,A,", "en:"},
             {"a,,text,A,A,A,A,A,A,A,\r\na,,text,A,A,A,A,A,A,A,", "given twice"}}) {
        SCOPED_TRACE(c.row);
        QTemporaryDir dir;
        QFile csv(dir.filePath(QStringLiteral("messages.csv")));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write((header + QString::fromUtf8(c.row) + QStringLiteral("\r\n")).toUtf8());
        csv.close();
        QProcess p;
        // The test needs python3 on the PATH. --check only validates the table, and a rejection
        // must give a nonzero exit code and an error on stderr that contains the case's fragment.
        p.start(QStringLiteral("python3"), {generator, QStringLiteral("--check"), csv.fileName()});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_NE(p.exitCode(), 0);
        const QString errors = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(errors.contains(QString::fromUtf8(c.error))) << errors.toStdString();
    }
}
