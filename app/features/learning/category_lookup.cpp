/*
 * Looks up a course category by id in the unified category view, with a "pack_" alias fallback.
 * `resolveCategoryAlias` runs up to two existence probes, and `readCategoryById` then reads the
 * resolved id. The provider family caches one lookup per id, reading through the learning
 * repository's database.
 */
#include "features/learning/category_lookup.h"

#include "features/learning/learning_repository.h"

namespace tolva {

namespace {

QCoro::Task<bool> categoryExists(AppDatabasePtr db, QString id)
{
    // LIMIT 1 stops the probe at the first match; only whether a row exists matters.
    auto reading = db->customSelect(QStringLiteral("SELECT 1 FROM unified_category_view cat WHERE cat.id = ? LIMIT 1"), id);
    const SqlRows rows = co_await std::move(reading);
    co_return !rows.empty();
}

// A failure to make the repository (no database) becomes the provider's error.
QCoro::Task<std::optional<CategoryRow>> categoryOf(Ref ref, QString id)
{
    // Watching the repository provider makes each cached lookup re-run when the repository is
    // rebuilt.
    const LearningRepositoryPtr repo = ref.watch(learningRepositoryProvider);
    auto reading = readCategoryById(repo->database(), std::move(id));
    co_return co_await std::move(reading);
}

} // namespace

QCoro::Task<QString> resolveCategoryAlias(AppDatabasePtr db, QString id)
{
    if (!id.startsWith(QStringLiteral("pack_")))
        co_return id;
    auto checkingAlias = categoryExists(db, id);
    // An id that really exists with the prefix is kept as it is; the prefix is not stripped then.
    if (co_await std::move(checkingAlias))
        co_return id;
    // Drops the five characters of "pack_", for example "pack_12" becomes "12".
    const QString target = id.mid(5);
    auto checkingTarget = categoryExists(db, target);
    if (co_await std::move(checkingTarget))
        co_return target;
    // When neither id exists, the original id is returned and the read then finds nothing.
    co_return id;
}

QCoro::Task<std::optional<CategoryRow>> readCategoryById(AppDatabasePtr db, QString id)
{
    auto resolving = resolveCategoryAlias(db, std::move(id));
    const QString resolved = co_await std::move(resolving);
    auto reading = db->customSelect(QStringLiteral("SELECT * FROM unified_category_view cat WHERE cat.id = ?"), {resolved});
    const auto rows = CategoryRow::fromRows(co_await std::move(reading));
    if (rows.empty())
        co_return std::nullopt;
    // Only the first row is used if the view holds more than one.
    co_return rows.front();
}

const FutureFamily<std::optional<CategoryRow>, QString> &categoryByIdProvider
    = *makeFutureFamily<std::optional<CategoryRow>, QString>(QStringLiteral("categoryByIdProvider"), [](Ref ref, const QString &id) {
          return categoryOf(std::move(ref), id);
      });

} // namespace tolva
