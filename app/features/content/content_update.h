#pragma once

// Whether a course database holds content, whether it holds it in the wanted translation,
// and the check that re-installs a course's content when the content store has a newer export.

#include "features/product/course.h"
#include "core/database/app_database.h"
#include "core/state/provider_container.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tolva {

struct ContentFile;

// Downloads one file of the content store, the whole download within `totalLimitMs`.
using ContentFetch = std::function<QCoro::Task<ContentFile>(QUrl url, qint64 totalLimitMs)>;

// An export stamp may be this far past the server's date (clocks differ a little).
inline constexpr qint64 kContentStampLeewayMs = 24 * 3600000;

// A check waits this long after the previous one (48 hours), failed or not.
inline constexpr qint64 kContentCheckIntervalMs = 172800000;

// True when new content was installed. Unless `force`: at most one check per 48 hours (a check
// time stored in the future does not count), and an
// install only when the timestamp file holds a stamp greater than the installed one. The time
// of the check is stored before any request. `fetch` defaults to downloadContentFile with its
// defaults. The files are read from the store at `storeBase` (content_store.h). Failures
// (network, time limit, parse, import) reach the caller; steps already done stay done.
// The server's date is the Date of the timestamp file's answer (else of the content file's, else
// this device's clock): a stamp, of the timestamp file or of the document, later than it by
// more than kContentStampLeewayMs is refused (ContentRefusedError, logged) and the installed
// content stays; an installed stamp that late holds no update back. A document lacking most of
// the installed course's cards is refused too (ContentReplacement::update). With `limitMs`, the whole
// check ends by then: each download is cut at what is left of it, and nothing is installed past
// it (TimeoutError).
QCoro::Task<bool> updateContentIfStale(AppDatabasePtr db, Course course, bool force, QString translation,
                                       QString storeBase, ContentFetch fetch = {}, std::optional<qint64> limitMs = std::nullopt);

// True when the installed content has another translation than `wanted` (zh and ja compared
// as cn and jp), or no recorded translation at all.
QCoro::Task<bool> contentTranslationMismatch(AppDatabasePtr db, QString wanted);

// True when the card table holds at least one row.
QCoro::Task<bool> courseHasContent(AppDatabasePtr db);

// courseHasContent of the open database; recomputed when the card table is written.
extern const FutureProvider<bool> courseHasContentProvider;

} // namespace tolva
