/*
 * Checks the onboarding course catalogue: which courses and target languages each interface
 * language can learn, which specialised course an objective offers, and the labels and error texts
 * shown for choices. It also checks that the bundled pictures exist for every learnable language,
 * and how onboarding choices and completion are stored. Pure lookups are called directly. The
 * persistence tests run over a fresh course database and an in-memory keychain, awaiting each
 * coroutine in turn.
 */
#include "core/network/http_errors.h"
#include "features/onboarding/onboarding_keys.h"
#include "features/device_settings/global_param_store.h"
#include "features/onboarding/course_catalog.h"
#include "support/course_db.h"

#include <gtest/gtest.h>

using namespace tolva;

namespace {
// Keeps the list order, so each comparison checks ordering as well as membership.
QStringList courseCodesOf(const QList<Course> &courses)
{
    QStringList codes;
    for (const Course &c : courses)
        codes << c.code();
    return codes;
}
} // namespace

TEST(OnboardingChoices, LearnableCoursesFollowTheInterface)
{
    // These calls pin both order and exclusions. The interface's own language never appears, and
    // en-sanvo is offered from French but not from Polish. Target codes use zh and ja where course
    // codes use cn and jp, and the German call also leaves out the pl and ru it is given.
    EXPECT_EQ(courseCodesOf(learnableCoursesFrom(QStringLiteral("fr"))),
              QStringList({"en", "en-varco", "en-sanvo", "es", "es-varco", "pt", "de", "it", "ru", "cn", "jp", "ko", "ar"}));
    EXPECT_EQ(courseCodesOf(learnableCoursesFrom(QStringLiteral("pl"))),
              QStringList({"en", "en-varco", "fr", "es", "es-varco", "pt", "de", "it", "ru", "cn", "jp", "ko", "ar"}));
    EXPECT_EQ(courseCodesOf(learnableCoursesFrom(QStringLiteral("en"), {})),
              QStringList({"fr", "es", "es-varco", "pt", "de", "it", "ru", "cn", "jp", "ko", "ar", "pl"}));
    EXPECT_EQ(learnableTargetsFrom(QStringLiteral("de"), {"pl", "ru"}),
              QStringList({"en", "fr", "es", "pt", "it", "zh", "ja", "ko", "ar"}));
}

TEST(OnboardingChoices, ObjectiveOffers)
{
    // offer is the specialised course proposed for the objective, or empty when nothing is
    // offered.
    struct Case {
        const char *objective;
        Course course;
        const char *ui;
        std::optional<Course> offer;
    };
    // business offers the varco course for English or Spanish from French, but nothing when the
    // interface is English. sanvo offers en-sanvo from German but not from Polish. A course that
    // is already specialised gets no offer, and travel never gets one.
    const Case cases[] = {
        {"business", Course("en"), "fr", Course("en", "varco")},
        {"business", Course("es"), "fr", Course("es", "varco")},
        {"business", Course("en"), "en", std::nullopt},
        {"sanvo", Course("en"), "de", Course("en", "sanvo")},
        {"sanvo", Course("en"), "pl", std::nullopt},
        {"business", Course("en", "sanvo"), "fr", std::nullopt},
        {"travel", Course("en"), "fr", std::nullopt},
    };
    for (const auto &k : cases)
        EXPECT_EQ(objectiveCourseOffer(QString::fromLatin1(k.objective), k.course, QString::fromLatin1(k.ui)), k.offer)
            << k.objective << " " << k.course.code().toStdString() << " " << k.ui;
}

TEST(OnboardingChoices, Labels)
{
    const AppLocalizationsFr fr;
    // The empty objective and "all" both read as the varied objective.
    EXPECT_EQ(objectiveLabel(fr, QStringLiteral("all")), fr.text<"objectiveVaried">());
    EXPECT_EQ(objectiveLabel(fr, QString()), fr.text<"objectiveVaried">());
    EXPECT_EQ(objectiveLabel(fr, QStringLiteral("sanvo")), fr.text<"objectiveMedic">());
    // The JLPT suffix is added only for the exam objective with Japanese; other languages get the
    // plain label.
    EXPECT_EQ(objectiveOnboardingLabel(fr, QStringLiteral("exam"), QStringLiteral("ja")), fr.text<"objectiveExam">() + " (JLPT)");
    EXPECT_EQ(objectiveOnboardingLabel(fr, QStringLiteral("exam"), QStringLiteral("pl")), fr.text<"objectiveExam">());
    // An unknown level code falls back to the b2 description.
    EXPECT_EQ(levelSelfDescLabel(fr, QStringLiteral("zz")), fr.text<"levelSelfDesc_b2">());
    // Specialised course labels are trimmed of surrounding spaces.
    EXPECT_EQ(courseLabel(fr, Course("en", "varco")), fr.text<"lngNameLong_en_varco">().trimmed());
    EXPECT_EQ(courseLabel(fr, Course("ko")), fr.text<"language_ko">());

    // A missing error, a connection error and a timeout all ask for a connection and name the
    // course. A format error and an HTTP 503 give the generic message, while a 404 says that the
    // named course is not on the server.
    EXPECT_EQ(courseUnavailableText(nullptr, fr, "Coréen"), fr.text<"needConnectionForCourse">("Coréen"));
    EXPECT_EQ(courseUnavailableText(std::make_exception_ptr(HttpConnectionError("down")), fr, "Coréen"),
              fr.text<"needConnectionForCourse">("Coréen"));
    EXPECT_EQ(courseUnavailableText(std::make_exception_ptr(TimeoutError(60000)), fr, "Coréen"), fr.text<"needConnectionForCourse">("Coréen"));
    EXPECT_EQ(courseUnavailableText(std::make_exception_ptr(FormatError("bad")), fr, "Coréen"), fr.text<"unavailableErrorMsg">());
    EXPECT_EQ(courseUnavailableText(std::make_exception_ptr(HttpError("absent", QUrl(), 404)), fr, "Coréen"), fr.text<"courseNotOnServer">("Coréen"));
    EXPECT_EQ(courseUnavailableText(std::make_exception_ptr(HttpError("down", QUrl(), 503)), fr, "Coréen"), fr.text<"unavailableErrorMsg">());
}

TEST(OnboardingChoices, PicturesExistForEveryLearnableLanguage)
{
    // Every learnable target must ship a flag and a coach avatar in the Qt resources, under the
    // ":/" prefix.
    for (const auto &target : learnableTargets()) {
        EXPECT_TRUE(QFile::exists(":/" + targetLanguageFlagAsset(target.code))) << target.code.toStdString();
        EXPECT_TRUE(QFile::exists(":/" + coachAvatarAsset(target.code))) << target.code.toStdString();
    }
    for (const auto &offer : specialisedOffers())
        EXPECT_TRUE(QFile::exists(":/" + courseCoachAvatarAsset(offer.course))) << offer.course.code().toStdString();
    // Unknown codes fall back to the English flag, and that fallback file exists too.
    EXPECT_EQ(targetLanguageFlagAsset(QStringLiteral("xx")), QStringLiteral("assets/flags/english_flag.svg"));
    EXPECT_TRUE(QFile::exists(":/assets/flags/english_flag.svg"));
    EXPECT_EQ(coachAvatarAsset(QStringLiteral("pl")), QStringLiteral("assets/illustrations/coach_avatar_default.png"));
    // The sanvo specialisation still uses the Spanish coach; only the language decides the avatar
    // here.
    EXPECT_EQ(coachAvatarAsset(QStringLiteral("es"), QStringLiteral("sanvo")), QStringLiteral("assets/illustrations/coach_es.png"));
    EXPECT_TRUE(QFile::exists(":/assets/illustrations/coach_avatar_default.png"));
}

TEST(OnboardingChoices, PersistenceAndCompletion)
{
    test::CourseDb course;
    const SettingsRepository settings(course.db);
    const GlobalParamStore store(std::make_shared<MemoryKeychain>());

    // With the third argument false and nothing stored, onboarding is not done; with it true (a
    // saved password) it is done and also recorded in the device store.
    EXPECT_FALSE(test::await(resolveOnboardingDone(settings, store, false)));
    EXPECT_TRUE(test::await(resolveOnboardingDone(settings, store, true))) << "a saved password";
    EXPECT_TRUE(test::await(OnboardingKeys(store).onboardingDone()));

    // Only the given values are written: the level is stored, no daily time is stored, and
    // onboarding is not yet done.
    test::await(persistOnboardingChoices(settings, std::nullopt, 4, std::nullopt));
    EXPECT_EQ(test::await(settings.getVariable("Level")), QStringLiteral("4"));
    EXPECT_FALSE(test::await(settings.getVariable("timeToSpendForDay")));
    EXPECT_FALSE(test::await(isOnboardingDone(settings)));
    // Completion adds the daily time and the objective, keeps the earlier level, and marks
    // onboarding done.
    test::await(completeOnboarding(settings, 15, std::nullopt, QStringLiteral("exam")));
    EXPECT_EQ(test::await(settings.getVariable("Level")), QStringLiteral("4"));
    EXPECT_EQ(test::await(settings.getVariable("timeToSpendForDay")), QStringLiteral("15"));
    EXPECT_EQ(test::await(settings.getVariable("learningObjective")), QStringLiteral("exam"));
    EXPECT_TRUE(test::await(isOnboardingDone(settings)));
}

TEST(OnboardingChoices, AnAccountEmailInTheCourseCountsAsDone)
{
    test::CourseDb course;
    const SettingsRepository settings(course.db);
    const GlobalParamStore store(std::make_shared<MemoryKeychain>());
    // The variable is set with an empty value, yet onboarding reads as done and is also recorded
    // in the device store.
    test::await(settings.setVariable("userEmail", QString()));
    EXPECT_TRUE(test::await(resolveOnboardingDone(settings, store, false)));
    EXPECT_TRUE(test::await(OnboardingKeys(store).onboardingDone()));
}
