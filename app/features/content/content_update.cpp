#include "features/content/content_update.h"

#include "features/content/content_steps.h"
#include "core/clock.h"
#include "features/content/content_download.h"
#include "features/content/content_importer.h"
#include "core/log.h"
#include "features/content/content_store.h"
#include "core/database/db_holder.h"
#include "core/storage/settings_repository.h"

#include <algorithm>
#include <limits>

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
                                       ContentFetch fetch, std::optional<qint64> limitMs)
{
    if (!fetch)
        fetch = [](QUrl url, qint64 totalLimitMs) { return downloadContentFile(std::move(url), {}, kContentDownloadTimeoutMs, totalLimitMs); };
    const SettingsRepository settings(db);
    const qint64 now = Clock::instance().nowMs();
    // What is left of the check's time for the next download; past it, nothing more is done.
    const auto left = [limitMs, deadline = now + limitMs.value_or(0)] {
        if (!limitMs)
            return kContentDownloadTotalLimitMs;
        const qint64 rest = deadline - Clock::instance().nowMs();
        if (rest <= 0)
            throw TimeoutError(*limitMs);
        return std::min(rest, kContentDownloadTotalLimitMs);
    };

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
    const ContentFile stampFile = co_await fetch(stampUrl, left());
    const std::optional<qint64> remote = parseContentTimestamp(stampFile.text);
    std::optional<qint64> serverDate = stampFile.serverDateMs;
    // A stamp the server cannot have made yet would hold every later update back.
    const auto refuseLate = [&](std::optional<qint64> stamp, const QString &what) {
        const qint64 date = serverDate.value_or(Clock::instance().nowMs());
        if (!stamp || *stamp <= date + kContentStampLeewayMs)
            return;
        const QString reason = QStringLiteral("%1 %2 postérieure à la date du serveur %3 : contenu installé conservé")
                                   .arg(what, QString::number(*stamp), QString::number(date));
        logWarn(QStringLiteral("content"), QStringLiteral("MAJ contenu refusée : ") + reason);
        throw ContentRefusedError(reason);
    };
    refuseLate(remote, QStringLiteral("date d'export"));
    if (!force) {
        auto installed = storedInteger(co_await settings.localParam(k::contentExportDate));
        // An installed stamp from the future (written before such stamps were refused) would
        // keep the content as it is for ever: it counts as older than any.
        if (installed && *installed > serverDate.value_or(now) + kContentStampLeewayMs)
            installed = std::numeric_limits<qint64>::min();
        if (!remote || !installed || *remote <= *installed)
            co_return false;
    }

    const QUrl contentUrl = containerContentUrl(storeBase, course, translation);
    const ContentFile contentFile = co_await fetch(contentUrl, left());
    QByteArray bytes = contentFile.text.toUtf8();
    if (!serverDate)
        serverDate = contentFile.serverDateMs;
    refuseLate(extractContentExportDate(bytes), QStringLiteral("date d'export du document"));
    left();
    const QString learning = contentLanguageCode(course.language);
    const QString mappedTranslation = contentLanguageCode(translation);
    co_await switchLanguageContent(db, std::move(bytes), learning, mappedTranslation, ContentReplacement::update);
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
