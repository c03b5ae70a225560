#pragma once

// What the boot needs of the previous application's databases, behind one interface so that
// the boot's bookkeeping can be tested against a fake: finding them, telling whether one was
// synchronised, importing one. The application's implementation is the old-database importer.

#include "features/product/course.h"
#include "features/legacy_import/legacy_card_text.h"
#include "features/legacy_import/legacy_tolvadb_importer.h"

#include <QStringList>

#include <memory>

namespace tolva {

class LegacyDatabases {
public:
    virtual ~LegacyDatabases() = default;
    // Paths of the course's old files that exist, newest first.
    virtual QStringList findLegacyTolvaDbs(const Course &course) = 0;
    virtual QCoro::Task<LegacySyncProbe> probeLegacySync(AppDatabasePtr db, QString file) = 0;
    virtual QCoro::Task<bool> canImportInto(AppDatabasePtr db) = 0;
    virtual QCoro::Task<LegacyImportReport> importLegacyTolvaDb(AppDatabasePtr db, QString learning, QString file,
                                                                QString translation, LegacyImportMode mode) = 0;

    static LegacyDatabases &application();
    // Null puts the application's implementation back.
    static void setApplication(std::shared_ptr<LegacyDatabases> impl);
};

} // namespace tolva
