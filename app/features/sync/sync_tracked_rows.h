#pragma once

// The words the merge's parts share: which tables and keys the engine keeps track of (rows each
// device numbers itself, and the merged variables), which of their keys the account has seen
// (`sync_known_key`), the engine's own state (`sync_state`), how this device's row and the
// account's copy of it compare, and the answer's rows of a table. Apart so that each part
// (known keys, versions, claims, moves, receipts, merged statistics) reads alone; nothing here
// decides anything.
//
// Everything here runs on the course database's worker, inside the exchange's own jobs.

#include "core/database/sql_value.h"
#include "features/sync/sync_answer_rows.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tolva {

class StatementExecutor;

namespace sync_tracked_rows {

using Json = nlohmann::ordered_json;

inline const QString kTag = QStringLiteral("sync");
inline const QString kUserCard = QStringLiteral("user_card");
inline const QString kUserCategory = QStringLiteral("user_category");
inline const QString kStat = QStringLiteral("stat");
inline const QString kCardStat = QStringLiteral("card_stat");
inline const QString kVariable = QStringLiteral("variable");
// Own cards are numbered above this marker row; a category is listed under this plus its id.
inline constexpr qint64 kOwnCardMarker = 90000000;
// The receipt variable: this prefix and a name the device draws once.
inline const QString kReceiptPrefix = QStringLiteral("syncReceipt.");
// A claim of an id: this prefix, the table and the key; its value is the device's receipt name.
inline const QString kClaimPrefix = QStringLiteral("syncReceipt.claim.");

// The statistics a day keeps one row of: counters add up, gauges keep a value at a moment.
inline const QStringList kCounterStats = {QStringLiteral("nbCardReviewed"), QStringLiteral("reviewThinkingTime"),
                                          QStringLiteral("dailyAppTime")};
inline const QStringList kGaugeStats = {QStringLiteral("nbCardKnown"), QStringLiteral("nbCardMature")};
// Totals of the application: each device adds to them.
inline const QStringList kSummedVariables = {QStringLiteral("TotalAppTime"), QStringLiteral("TotalAppUsages")};
inline const QString kFirstRun = QStringLiteral("FirstRunTime");
inline const QString kLastReview = QStringLiteral("lastReviewDate");

// How a row of this device and the account's row of the same key become one.
enum class Merge {
    none,
    sum,     // the account's value plus what this device added since its base
    larger,  // gauges
    earlier, // the first run
    review,  // the last review: moves only with a review made here
};
Merge mergeOf(const QString &table, const QString &name);

// Whether the rows of this table are numbered by each device (own cards, categories, statistics).
bool isDeviceNumbered(const QString &table);
// The variable that carries upload receipts: this prefix and the device's own name.
bool isReceiptRow(const QString &table, const SyncAnswerRow &row);
// The key column of a tracked table.
QString keyColumn(const QString &table);
bool isOwnKey(const QString &table, const QString &key);
// Keys whose rows the engine keeps track of: own rows of the device-numbered tables and the
// merged variables.
bool isTrackedKey(const QString &table, const QString &key);

QSet<QString> knownKeys(StatementExecutor &ex, const QString &table);
// Keys of the table that wait in the change log (up to `logLimit`).
QSet<QString> pendingKeys(StatementExecutor &ex, const QString &table, qint64 logLimit);
QSet<QString> unsureKeys(StatementExecutor &ex, const QString &table);
// The key is the account's; for a merged row, `value` is the account's value (its base).
void rememberKey(StatementExecutor &ex, const QString &table, const QString &key, const std::optional<QString> &value, bool merged);
void rememberRow(StatementExecutor &ex, const QString &table, const QString &key, const Json &row);

std::optional<QString> stateValue(StatementExecutor &ex, const QString &name);
void setState(StatementExecutor &ex, const QString &name, const QString &value);
bool hasTable(StatementExecutor &ex, const QString &name);
qint64 largest(StatementExecutor &ex, const QString &sql, const SqlArgs &args = {});

bool emptyValue(const SqlValue &v);
bool emptyValue(const Json &v);
QString wholeText(double v);
std::optional<QString> jsonText(const Json &v);
bool sameValue(const SqlValue &local, const Json &remote);
bool sameValue(const Json &a, const Json &b);
bool ignoredColumn(const QString &column, const QString &key);
// Whether the device's row and the account's row of one key hold the same thing. Columns that
// the request leaves out (null, empty) count as absent on both sides; the link to the state
// row is the device's own.
bool sameContent(const SqlRow &local, const Json &remote, const QString &key);
// The same for two rows as the wire carries them.
bool sameContent(const Json &a, const Json &b, const QString &key);
Json wireObject(const SqlRow &row);

// The answer's rows of a table that have a key, in answer order, with their keys; the receipts of
// devices are not rows.
using AnswerRows = SyncKeyedRows;
AnswerRows answerRows(const SyncAnswer &answer, const QString &table);
// The value a merged row holds on the wire ("value" of a statistic or a variable).
std::optional<double> wireValue(const Json &row);

// What becomes of the rows read for sending a table.
struct Selection {
    std::vector<QString> heldBack; // sent after the answer
    std::vector<QString> leftOut;  // zero statistics not seen by the account: never sent
    std::vector<QString> claimed;  // sent while the account has not seen them: their ids are claimed
    std::vector<QString> unconfirmed; // held back too: changed under an id claimed here, maybe taken since
    std::vector<QString> recheck;     // held back too: waiting, but no edit made here (see select)
};
// What each table's request held back, by table, for the steps that apply the answer.
using Withheld = std::vector<std::pair<QString, Selection>>;

// Rows of the answer that are not written over the local ones: those of an upload that reached
// the account, as they were sent (the answer's copy of one of them, unchanged, is this device's
// own and never overwrites a newer local row), and the account's older copies of rows this
// device holds later (the local row stays and is sent). Each part of the merge adds to it.
struct Echoes {
    std::map<std::pair<QString, QString>, Json> rows;
    // The account's older copy of a row this device changed before the update (see unsure rows):
    // the local row stays and is sent.
    std::set<std::pair<QString, QString>> older;
    // The account of the exchange: its copy of a row this device left unchanged is the newer.
    QString account;
    bool isEcho(const QString &table, const QString &key, const SyncAnswerRow &row) const;
};

} // namespace sync_tracked_rows
} // namespace tolva
