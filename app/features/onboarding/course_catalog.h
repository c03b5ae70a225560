#pragma once

// The course catalogue that the onboarding wizard and many features read: which courses a
// learner may choose and which specialised course to offer for an objective, the labels and
// pictures of languages, courses, objectives and levels, the text of a course that could not be
// obtained, and whether onboarding is done and where the wizard's answers are stored.

#include "features/product/course.h"
#include "features/device_settings/global_param_store.h"
#include "features/course_database/settings_repository.h"
#include "l10n/app_localizations.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace tolva {

// The learnable languages in the order of every list of learning languages.
struct LearnableTarget {
    QString code;
    QString flagEmoji;
};
const std::vector<LearnableTarget> &learnableTargets();

// The specialised courses offered beside their general course, in table order, each with the
// interface languages under which it is offered.
struct SpecialisedOffer {
    Course course;
    QStringList interfaces;
};
const std::vector<SpecialisedOffer> &specialisedOffers();

QCoro::Task<bool> resolveOnboardingDone(const SettingsRepository &settings, const GlobalParamStore &store, bool hasSavedPassword);
QCoro::Task<bool> isOnboardingDone(const SettingsRepository &settings);
// Writes each given value, in the order level, minutes per day, objective.
QCoro::Task<void> persistOnboardingChoices(const SettingsRepository &settings, std::optional<int> minutes,
                                           std::optional<int> level, std::optional<QString> objective);
QCoro::Task<void> completeOnboarding(const SettingsRepository &settings, std::optional<int> minutes,
                                     std::optional<int> level, std::optional<QString> objective);

QString objectiveLabel(const AppLocalizations &texts, const QString &key);
QString objectiveOnboardingLabel(const AppLocalizations &texts, const QString &key, const QString &language);
QString examExamples(const QString &language);
QString levelSelfDescLabel(const AppLocalizations &texts, const QString &key);
QString courseLabel(const AppLocalizations &texts, const Course &course);

// Paths under the shipped assets ("assets/flags/..."); QML prefixes them with "qrc:/".
QString targetLanguageFlagAsset(const QString &language);
QString coachAvatarAsset(const QString &language, const QString &specialization = {});
QString courseCoachAvatarAsset(const Course &course);

QStringList learnableTargetsFrom(const QString &ui, const QSet<QString> &hidden);
QList<Course> learnableCoursesFrom(const QString &ui, const QSet<QString> &hidden = {QStringLiteral("pl")});
std::optional<Course> objectiveCourseOffer(const QString &objective, const Course &course, const QString &ui);

// The text shown when a course's content could not be obtained: no error or a connection
// failure or time-out asks for a connection; a server without the course (HTTP 404) names the
// course as missing there; anything else is a general failure.
QString courseUnavailableText(std::exception_ptr error, const AppLocalizations &texts, const QString &courseLabel);

} // namespace tolva
