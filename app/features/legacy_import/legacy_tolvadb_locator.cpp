/*
 * Finds database files left by the oldest application in the LocalDatabase folder under the
 * library directory. Both finders build a list of candidate file names and pass it to
 * existingLegacyFilesByAge, which keeps only the names that are regular files and sorts them
 * newest first. findLegacyTolvaDbs returns absolute paths for one course, while
 * findSpecializedLegacyDbs returns bare file names for the fixed list of specialised courses.
 */
#include "features/legacy_import/legacy_tolvadb_locator.h"

#include "core/storage/app_directories.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace tolva {

namespace {

QString legacyDatabaseFolder()
{
    return dirs::library() + QStringLiteral("/LocalDatabase");
}

// The candidates that exist, newest first (stable: equal times keep the given order).
std::vector<QFileInfo> existingLegacyFilesByAge(const QStringList &names)
{
    const QString folder = legacyDatabaseFolder();
    std::vector<QFileInfo> found;
    for (const QString &name : names) {
        QFileInfo info(folder + QLatin1Char('/') + name);
        if (info.isFile())
            found.push_back(info);
    }
    // The comparison is strictly greater and the sort is stable, so files with equal modification
    // times keep candidate order; for "en" the bare "tolvaDB" then wins a tie.
    std::stable_sort(found.begin(), found.end(),
                     [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() > b.lastModified(); });
    return found;
}

} // namespace

const QStringList &specializedLegacyDbNames()
{
    // Product configuration: the five specialised courses that the oldest editions shipped.
    static const QStringList names = [] {
        QStringList list;
        for (const char *code : {"en-varco", "en-sanvo", "es-varco", "fr-varco", "de-varco"}) {
            const QString stem = QStringLiteral("tolvaDB_") + QString::fromLatin1(code);
            // Each code yields two entries, suffixed then plain, so the list holds ten names.
            list << stem + AppConfig::editionSuffix << stem;
        }
        return list;
    }();
    return names;
}

QStringList findLegacyTolvaDbs(const Course &course, const AppConfig &config)
{
    const QString code = course.code();
    // The code becomes part of a file name: a plain course code only.
    static const QRegularExpression plainCode(QStringLiteral("^[a-z]{2}(-[a-z]+)?$"));
    // Only two lowercase letters with an optional lowercase "-suffix" pass: "en" and "en-varco"
    // match, but "EN", "en_US" or "../x" give an empty list, so no separator reaches the path.
    if (!plainCode.match(code).hasMatch())
        return {};
    QStringList candidates;
    if (code == QLatin1String("en"))
        candidates << QStringLiteral("tolvaDB");
    // For code "fr" the candidates are "tolvaDB_" plus the app version for "fr", then
    // "tolvaDB_fr"; "en" also puts the bare "tolvaDB" first.
    candidates << QStringLiteral("tolvaDB_") + config.appVersion(code) << QStringLiteral("tolvaDB_") + code;
    QStringList paths;
    for (const QFileInfo &info : existingLegacyFilesByAge(candidates))
        paths << info.absoluteFilePath();
    return paths;
}

QStringList findSpecializedLegacyDbs()
{
    QStringList names;
    for (const QFileInfo &info : existingLegacyFilesByAge(specializedLegacyDbNames()))
        names << info.fileName();
    return names;
}

} // namespace tolva
