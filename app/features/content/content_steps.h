#pragma once

// The data steps that the boot, the course switcher and the content update run against a
// course database: the shipped content, content replacement, the previous application's
// progress and the learner's own cards.

#include "features/content/content_importer.h"
#include "features/legacy_import/legacy_databases.h"
#include "features/product/course.h"
#include "core/database/app_database.h"
#include "features/device_settings/global_param_store.h"
#include "core/storage/settings_repository.h"

#include <QByteArray>

#include <functional>

namespace tolva {

QCoro::Task<void> seedShippedContentIfNeeded(AppDatabasePtr db, Course course);
// `how`: see ContentImporter::replaceContentText.
QCoro::Task<void> switchLanguageContent(AppDatabasePtr db, QByteArray contentJson, QString learningLanguage,
                                        QString translationLanguage, ContentReplacement how = ContentReplacement::whole);

enum class LegacyImportOutcome { imported, skipped, failed, ambiguous };
QString toString(LegacyImportOutcome outcome);

struct LegacyImportAttempt {
    std::optional<LegacyImportOutcome> outcome;
    int count = 0;
    bool operator==(const LegacyImportAttempt &) const = default;
};

using LegacyFinder = std::function<QStringList(const Course &)>;

QCoro::Task<LegacyImportAttempt> importLegacyProgressionIfAny(AppDatabasePtr db, Course course,
                                                              std::shared_ptr<GlobalParamStore> store,
                                                              QString translationLanguage,
                                                              LegacyFinder findLegacy = {});

QCoro::Task<void> reflectUserCardsIntoCards(AppDatabasePtr db, QString learningLanguage, QString translationLanguage);
QCoro::Task<void> migrateGlobalParamsIfNeeded(std::shared_ptr<GlobalParamStore> store, SettingsRepositoryPtr settings);

// The first line of an error's text, cut to 160 characters followed by "…".
QString firstLineOf(const QString &text);

} // namespace tolva
