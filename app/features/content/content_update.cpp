#include "features/content/content_update.h"

#include "features/content/content_steps.h"
#include "core/clock.h"
#include "features/content/content_download.h"
#include "features/content/content_store.h"
#include "core/database/db_holder.h"
#include "core/storage/settings_repository.h"

namespace tolva {

namespace k = settings_keys;

namespace {
std::optional<qint64> storedInteger(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 v = text->toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}
} // namespace

QCoro::Task<bool> updateContentIfStale(AppDatabasePtr db, Course course, bool force, QString translation, QString storeBase,
                                       ContentFetch fetch)
{
    if (!fetch)
        fetch = [](QUrl url) { return downloadContent(std::move(url)); };
    const SettingsRepository settings(db);
    const qint64 now = Clock::instance().nowMs();

    if (!force) {
        const auto last = storedInteger(co_await settings.localParam(k::contentUpdateLastCheck));
        // A check stored in the future (the clock was set back) would hold every update off
        // until that date: it counts as stale.
        if (last && *last <= now && now - *last < kContentCheckIntervalMs)
            co_return false;
    }
    // Before any request: a failed check waits its 48 hours too.
    const QString nowText = QString::number(now);
    co_await settings.setLocalParam(k::contentUpdateLastCheck, nowText);

    const QUrl stampUrl = contentTimestampUrl(storeBase, course);
    const QString stampText = co_await fetch(stampUrl);
    const std::optional<qint64> remote = parseContentTimestamp(stampText);
    if (!force) {
        const auto installed = storedInteger(co_await settings.localParam(k::contentExportDate));
        if (!remote || !installed || *remote <= *installed)
            co_return false;
    }

    const QUrl contentUrl = containerContentUrl(storeBase, course, translation);
    const QString json = co_await fetch(contentUrl);
    QByteArray bytes = json.toUtf8();
    const QString learning = contentLanguageCode(course.language);
    const QString mappedTranslation = contentLanguageCode(translation);
    co_await switchLanguageContent(db, std::move(bytes), learning, mappedTranslation);
    // The timestamp file's stamp replaces the one the installation read from the document.
    if (remote) {
        const QString stamp = QString::number(*remote);
        co_await settings.setLocalParam(k::contentExportDate, stamp);
    }
    co_return true;
}

QCoro::Task<bool> contentTranslationMismatch(AppDatabasePtr db, QString wanted)
{
    const SettingsRepository settings(db);
    const auto installed = co_await settings.localParam(k::contentTranslation);
    co_return !installed || *installed != contentLanguageCode(wanted);
}

QCoro::Task<bool> courseHasContent(AppDatabasePtr db)
{
    const auto rows = co_await db->customSelect(QStringLiteral("SELECT 1 FROM card LIMIT 1"));
    co_return !rows.empty();
}

const FutureProvider<bool> courseHasContentProvider(QStringLiteral("courseHasContentProvider"), [](Ref ref) -> QCoro::Task<bool> {
    watchTable(ref, QStringLiteral("card"));
    AppDatabasePtr db = ref.watch(appDatabaseProvider);
    co_return co_await courseHasContent(std::move(db));
});

} // namespace tolva
