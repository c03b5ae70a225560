#pragma once

// The rules of the first-run wizard that need no screen: its pages and account steps, the
// progress it shows, the e-mail check, the rows it offers and the texts it builds.

#include <QString>
#include <QStringList>

namespace tolva {

class AppLocalizations;

namespace onboarding_pages {
inline constexpr int welcome = 0;
inline constexpr int targetLanguage = 1;
inline constexpr int motivation = 2;
inline constexpr int reassurance = 3;
inline constexpr int dailyTime = 4;
inline constexpr int level = 5;
inline constexpr int recap = 6;
inline constexpr int whyDifferent = 7;
inline constexpr int account = 8;
inline constexpr int count = 9;
} // namespace onboarding_pages

// The views of the account page, in the order the learner meets them.
enum class OnboardingAccountStep { form, login, notifications, success };

// The top bar's progress: full on success, between the last question page and full anywhere
// else on the account page, otherwise the share of pages reached; it never moves back as the
// learner goes forward.
double onboardingProgress(int page, OnboardingAccountStep step);

// The objective keys offered for a learning language ("sanvo" only for English), in order.
QStringList onboardingObjectives(const QString &language);
QString objectiveIconAsset(const QString &key);

// The minutes per day the daily-time page offers, and the level codes with their stored values.
inline constexpr int kOnboardingDailyMinutes[] = {5, 10, 15, 20};
struct OnboardingLevel {
    const char *key; // "a0"
    const char *code; // "A0"
    int value;
};
inline constexpr OnboardingLevel kOnboardingLevels[] = {{"a0", "A0", 0}, {"a1", "A1", 2}, {"a2", "A2", 4}, {"b1", "B1", 6}, {"b2", "B2", 8}};
// "A1" for the stored 2; empty for a value no row stores.
QString onboardingLevelCode(int value);

// A localised text whose language marks are replaced by `languageTitle` (in lower case inside a
// sentence where `texts`' language writes it so), without markup.
QString withLearningLanguage(const AppLocalizations &texts, const QString &html, const QString &languageTitle);

// A reassurance card's title and body: a "(" after the first character splits them (the body
// keeps the bracket); otherwise the whole text is the body.
struct BenefitCardText {
    QString title;
    QString body;
    bool operator==(const BenefitCardText &) const = default;
};
BenefitCardText benefitCardText(const QString &text);

} // namespace tolva
