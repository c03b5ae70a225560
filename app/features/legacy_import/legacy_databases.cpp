/*
 * Holds the process-wide LegacyDatabases. By default it is an implementation that forwards each
 * call to the importer's free functions of the same name. setApplication replaces it, and null
 * restores the default.
 */
#include "features/legacy_import/legacy_databases.h"

#include "features/legacy_import/legacy_tolvadb_locator.h"

namespace tolva {

namespace {
class ImporterLegacyDatabases final : public LegacyDatabases {
public:
    QStringList findLegacyTolvaDbs(const Course &course) override { return tolva::findLegacyTolvaDbs(course); }
    QCoro::Task<LegacySyncProbe> probeLegacySync(AppDatabasePtr db, QString file) override
    {
        return tolva::probeLegacySync(std::move(db), std::move(file));
    }
    QCoro::Task<bool> canImportInto(AppDatabasePtr db) override { return tolva::canImportInto(std::move(db)); }
    QCoro::Task<LegacyImportReport> importLegacyTolvaDb(AppDatabasePtr db, QString learning, QString file,
                                                        QString translation, LegacyImportMode mode) override
    {
        return tolva::importLegacyTolvaDb(std::move(db), std::move(learning), std::move(file), std::move(translation), mode);
    }
};

// A function-local static, created on first use and shared by application and setApplication.
std::shared_ptr<LegacyDatabases> &legacyDatabasesSlot()
{
    static std::shared_ptr<LegacyDatabases> impl = std::make_shared<ImporterLegacyDatabases>();
    return impl;
}
} // namespace

LegacyDatabases &LegacyDatabases::application()
{
    // The reference is to the object held at the time of the call; a later setApplication replaces
    // it.
    return *legacyDatabasesSlot();
}

void LegacyDatabases::setApplication(std::shared_ptr<LegacyDatabases> impl)
{
    legacyDatabasesSlot() = impl ? std::move(impl) : std::make_shared<ImporterLegacyDatabases>();
}

} // namespace tolva
