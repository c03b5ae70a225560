/*
 * Answers catalogue questions from fixed static tables (learnable languages, specialised offers,
 * exam names, flag files) and derives from them the courses a learner may pick and the specialised
 * course to suggest for an objective. Label functions map keys to localized texts, each with a
 * fallback for unknown keys. Onboarding state comes from SettingsRepository and OnboardingKeys:
 * resolveOnboardingDone turns older signs of a finished setup into the onboarding flag, and
 * completeOnboarding writes the wizard's answers before its flag. courseUnavailableText picks a
 * message from the type of a caught exception.
 */
#include "features/onboarding/course_catalog.h"

#include "core/errors.h"
#include "core/network/http_errors.h"
#include "features/onboarding/onboarding_keys.h"
#include "l10n/language_labels.h"

namespace tolva {

const std::vector<LearnableTarget> &learnableTargets()
{
    // Function-local static: built on the first call, and every later call returns the same
    // vector, whose order is the order the lists show.
    static const std::vector<LearnableTarget> targets{
        {QStringLiteral("en"), QStringLiteral("🇬🇧")}, {QStringLiteral("fr"), QStringLiteral("🇫🇷")},
        {QStringLiteral("es"), QStringLiteral("🇪🇸")}, {QStringLiteral("pt"), QStringLiteral("🇧🇷")},
        {QStringLiteral("de"), QStringLiteral("🇩🇪")}, {QStringLiteral("it"), QStringLiteral("🇮🇹")},
        {QStringLiteral("ru"), QStringLiteral("🇷🇺")}, {QStringLiteral("zh"), QStringLiteral("🇨🇳")},
        {QStringLiteral("ja"), QStringLiteral("🇯🇵")}, {QStringLiteral("ko"), QStringLiteral("🇰🇷")},
        {QStringLiteral("ar"), QStringLiteral("🇸🇦")}, {QStringLiteral("pl"), QStringLiteral("🇵🇱")},
    };
    return targets;
}

const std::vector<SpecialisedOffer> &specialisedOffers()
{
    // learnableCoursesFrom and coachAvatarAsset both read this table, so an offer added here
    // appears under each interface language in its list.
    static const std::vector<SpecialisedOffer> offers{
        {Course(QStringLiteral("en"), kBusinessSpecialization), {"fr", "es", "it", "de", "pt", "pl"}},
        {Course(QStringLiteral("en"), kMedicalSpecialization), {"fr", "es", "it", "de", "pt"}},
        {Course(QStringLiteral("es"), kBusinessSpecialization), {"fr", "en", "it", "de", "pt", "pl"}},
    };
    return offers;
}

QCoro::Task<bool> isOnboardingDone(const SettingsRepository &settings)
{
    // getVariable yields an optional, so a missing value compares unequal and counts as not done,
    // as does any text other than exactly "true".
    co_return (co_await settings.getVariable(settings_keys::wizardShown)) == QStringLiteral("true");
}

QCoro::Task<bool> resolveOnboardingDone(const SettingsRepository &settings, const GlobalParamStore &store, bool hasSavedPassword)
{
    const OnboardingKeys onboarding(store);
    // Once the flag is stored, the settings are no longer read.
    if (co_await onboarding.onboardingDone())
        co_return true;
    // Any e-mail, even empty, means an account was set up with this course database.
    const bool hasEmail = (co_await settings.getVariable(settings_keys::userEmail)).has_value();
    const bool wizardDone = co_await isOnboardingDone(settings);
    // Any one older sign is enough: with no flag, no wizard mark and no e-mail, a saved password
    // alone still marks onboarding done and returns true.
    if (!(wizardDone || hasEmail || hasSavedPassword))
        co_return false;
    // Storing the flag makes the next call return at the first check.
    co_await onboarding.markOnboardingDone();
    co_return true;
}

QCoro::Task<void> persistOnboardingChoices(const SettingsRepository &settings, std::optional<int> minutes,
                                           std::optional<int> level, std::optional<QString> objective)
{
    // Each write happens only for a given value; nullopt leaves the stored setting as it was.
    if (level) {
        co_await settings.setLevel(*level);
    }
    if (minutes) {
        // Stored as decimal text, e.g. 15 becomes "15".
        co_await settings.setVariable(settings_keys::timeToSpendForDay, QString::number(*minutes));
    }
    if (objective) {
        co_await settings.setVariable(settings_keys::learningObjective, *objective);
    }
}

QCoro::Task<void> completeOnboarding(const SettingsRepository &settings, std::optional<int> minutes,
                                     std::optional<int> level, std::optional<QString> objective)
{
    co_await persistOnboardingChoices(settings, minutes, level, std::move(objective));
    // Written after the choices: if a write there throws, the exception leaves the coroutine
    // before this line, and isOnboardingDone stays false.
    co_await settings.setVariable(settings_keys::wizardShown, QStringLiteral("true"));
}

QString objectiveLabel(const AppLocalizations &texts, const QString &key)
{
    // Keys are compared in order; any other key, empty included, gets the "varied" text.
    if (key == u"travel")
        return texts.text<"objectiveTravel">();
    if (key == u"speak")
        return texts.text<"objectiveSpeak">();
    if (key == u"business")
        return texts.text<"objectiveBusiness">();
    if (key == u"study")
        return texts.text<"objectiveStudy">();
    if (key == u"exam")
        return texts.text<"objectiveExam">();
    if (key == kMedicalSpecialization)
        return texts.text<"objectiveMedic">();
    return texts.text<"objectiveVaried">();
}

QString objectiveOnboardingLabel(const AppLocalizations &texts, const QString &key, const QString &language)
{
    const QString label = objectiveLabel(texts, key);
    // Only "exam" gets a suffix: "exam" with "fr" gives the label plus " (DELF, DALF)", while a
    // language with no table entry, such as "pl", keeps the plain label.
    if (key != u"exam")
        return label;
    const QString examples = examExamples(language);
    return examples.isEmpty() ? label : label + QStringLiteral(" (") + examples + QLatin1Char(')');
}

QString examExamples(const QString &language)
{
    static const std::vector<std::pair<QString, QString>> table{
        {QStringLiteral("fr"), QStringLiteral("DELF, DALF")},
        {QStringLiteral("es"), QStringLiteral("DELE, SIELE")},
        {QStringLiteral("de"), QStringLiteral("Goethe, TestDaF")},
        {QStringLiteral("it"), QStringLiteral("CILS, CELI")},
        {QStringLiteral("pt"), QStringLiteral("CELPE-Bras")},
        {QStringLiteral("ru"), QStringLiteral("ТРКИ")},
        {QStringLiteral("zh"), QStringLiteral("HSK")},
        {QStringLiteral("ja"), QStringLiteral("JLPT")},
        {QStringLiteral("ko"), QStringLiteral("TOPIK")},
        {QStringLiteral("ar"), QStringLiteral("ALPT")},
        {QStringLiteral("en"), QStringLiteral("TOEIC, TOEFL, IELTS")},
    };
    // Linear scan; a language not in the table yields an empty string, which
    // objectiveOnboardingLabel takes as no suffix.
    for (const auto &[code, examples] : table)
        if (code == language)
            return examples;
    return {};
}

QString levelSelfDescLabel(const AppLocalizations &texts, const QString &key)
{
    if (key == u"a0")
        return texts.text<"levelSelfDesc_a0">();
    if (key == u"a1")
        return texts.text<"levelSelfDesc_a1">();
    if (key == u"a2")
        return texts.text<"levelSelfDesc_a2">();
    if (key == u"b1")
        return texts.text<"levelSelfDesc_b1">();
    // "b2" and every unknown key share this text.
    return texts.text<"levelSelfDesc_b2">();
}

QString courseLabel(const AppLocalizations &texts, const Course &course)
{
    const QString code = course.code();
    // Only the three listed codes have long names of their own; every other course, specialised or
    // not, is labelled by its language alone.
    if (code == u"en-varco")
        return texts.text<"lngNameLong_en_varco">().trimmed();
    if (code == u"en-sanvo")
        return texts.text<"lngNameLong_en_sanvo">().trimmed();
    if (code == u"es-varco")
        return texts.text<"lngNameLong_es_varco">().trimmed();
    return languageTitle(texts, course.language);
}

QString targetLanguageFlagAsset(const QString &language)
{
    static const std::vector<std::pair<QString, QString>> flags{
        {QStringLiteral("en"), QStringLiteral("english_combo_flag.png")},
        {QStringLiteral("fr"), QStringLiteral("fr_flag.svg")},
        {QStringLiteral("es"), QStringLiteral("spanish_flag.png")},
        {QStringLiteral("pt"), QStringLiteral("portuguese_combo_flag.png")},
        {QStringLiteral("de"), QStringLiteral("german_flag.svg")},
        {QStringLiteral("it"), QStringLiteral("italian_flag.svg")},
        {QStringLiteral("ru"), QStringLiteral("russian_flag.svg")},
        {QStringLiteral("zh"), QStringLiteral("china_flag.svg")},
        {QStringLiteral("ja"), QStringLiteral("japanese_flag.svg")},
        {QStringLiteral("ko"), QStringLiteral("korean_flag.svg")},
        {QStringLiteral("ar"), QStringLiteral("arabic_flag.svg")},
        {QStringLiteral("pl"), QStringLiteral("polish_flag.svg")},
    };
    for (const auto &[code, file] : flags)
        if (code == language)
            return QStringLiteral("assets/flags/") + file;
    // An unknown language gets this file, which differs from the file listed for "en".
    return QStringLiteral("assets/flags/english_flag.svg");
}

QString coachAvatarAsset(const QString &language, const QString &specialization)
{
    static const QStringList withIllustration{"en", "fr", "es", "pt", "de", "it", "ru", "zh", "ja", "ko", "ar"};
    const QString base = QStringLiteral("assets/illustrations/coach_");
    // A specialised picture is used only when the language and specialisation form an offer in
    // specialisedOffers; otherwise the general picture or the default is used, so "pl", absent
    // from withIllustration, always gets the default.
    if (!specialization.isEmpty()) {
        for (const auto &offer : specialisedOffers())
            if (offer.course == Course(language, specialization))
                return base + language + QLatin1Char('_') + specialization + QStringLiteral(".png");
    }
    if (withIllustration.contains(language))
        return base + language + QStringLiteral(".png");
    return QStringLiteral("assets/illustrations/coach_avatar_default.png");
}

QString courseCoachAvatarAsset(const Course &course)
{
    return coachAvatarAsset(course.language, course.specialization);
}

QStringList learnableTargetsFrom(const QString &ui, const QSet<QString> &hidden)
{
    QStringList codes;
    // Keeps table order and drops hidden codes and the interface language itself.
    for (const auto &target : learnableTargets())
        if (!hidden.contains(target.code) && target.code != ui)
            codes << target.code;
    return codes;
}

QList<Course> learnableCoursesFrom(const QString &ui, const QSet<QString> &hidden)
{
    QList<Course> courses;
    // Each language's general course comes first, followed by its specialised offers listing ui;
    // with ui "pl" and the default hidden set {"pl"}, "en" yields Course("en") and the English
    // business course but not the medical one.
    for (const QString &code : learnableTargetsFrom(ui, hidden)) {
        courses << Course(code);
        for (const auto &offer : specialisedOffers())
            if (offer.course.language == code && offer.interfaces.contains(ui))
                courses << offer.course;
    }
    return courses;
}

std::optional<Course> objectiveCourseOffer(const QString &objective, const Course &course, const QString &ui)
{
    // A course that already has a specialisation gets no suggestion.
    if (!course.specialization.isEmpty())
        return std::nullopt;
    QList<Course> offers;
    // Any other objective leaves offers empty, so the result is nullopt.
    if (objective == u"business")
        offers = {Course(QStringLiteral("en"), kBusinessSpecialization), Course(QStringLiteral("es"), kBusinessSpecialization)};
    else if (objective == kMedicalSpecialization)
        offers = {Course(QStringLiteral("en"), kMedicalSpecialization)};
    // Uses the default hidden set; e.g. objective "business", course Course("es"), ui "fr" returns
    // the Spanish business offer, but ui "es" returns nullopt because the interface language is
    // dropped from the learnable list.
    const QList<Course> learnable = learnableCoursesFrom(ui);
    for (const Course &offer : offers)
        if (offer.language == course.language && learnable.contains(offer))
            return offer;
    return std::nullopt;
}

QString courseUnavailableText(std::exception_ptr error, const AppLocalizations &texts, const QString &courseLabel)
{
    // A null exception_ptr is treated like a connection failure.
    bool connection = !error;
    if (error) {
        try {
            // Rethrowing lets the catch handlers classify the error; they are tried in order, so
            // the first matching type decides.
            std::rethrow_exception(error);
        } catch (const HttpConnectionError &) {
            connection = true;
        } catch (const TimeoutError &) {
            connection = true;
        } catch (const HttpError &e) {
            // The server has no content for this course: another try would meet the same answer.
            if (e.status() == 404)
                return texts.text<"courseNotOnServer">(courseLabel);
        } catch (...) {
        }
    }
    // An HttpError other than 404 and any unlisted exception leave connection false and fall to
    // the general message.
    return connection ? texts.text<"needConnectionForCourse">(courseLabel) : texts.text<"unavailableErrorMsg">();
}

} // namespace tolva
