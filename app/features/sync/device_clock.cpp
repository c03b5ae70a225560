/*
 * Compares this device's clock with the server's syncDate from an answer and pulls this device's
 * own dates back to the exchange's date when they lie more than a day beyond it. boundCardStates
 * rewrites waiting card_stat rows through the executor, boundMergedDates edits the merge's
 * held-back values in memory, and logLine reports both counts. Both bounding functions work from
 * the ExchangeTime that exchangeTime builds.
 */
#include "features/sync/device_clock.h"

#include "core/database/database_connection.h"
#include "features/sync/card_state_order.h"
#include "features/sync/sync_numbers.h"
#include "features/sync/sync_wire.h"

#include <cmath>
#include <cstdlib>

namespace tolva::device_clock {

namespace {

using Json = nlohmann::ordered_json;

// Names of the only variable rows whose merged values are bounded.
const QString kFirstRun = QStringLiteral("FirstRunTime");
const QString kLastReview = QStringLiteral("lastReviewDate");

} // namespace

bool ExchangeTime::off() const
{
    // The absolute value makes a clock running behind count the same as one running ahead.
    // Example: 1 day and 6 minutes off is 87,960,000 ms, which is above 86,400,000 + 300,000 =
    // 86,700,000, so the clock is off; 1 day and 4 minutes off is not.
    return std::llabs(errorMs()) > kDayMs + kTransitMs;
}

std::optional<ExchangeTime> exchangeTime(const Json &head, qint64 deviceNowMs)
{
    const auto date = syncNumber(syncMember(head, "syncDate"));
    // 0, 1 and -1 are the sentinels of the last date, never a date an answer gives.
    if (!date || *date <= 1 || *date > 8.64e15)
        return std::nullopt;
    return ExchangeTime{qint64(*date), deviceNowMs};
}

int boundCardStates(StatementExecutor &ex, const ExchangeTime &time)
{
    // card_stat dates are in seconds, while ExchangeTime is in milliseconds.
    const double latest = double(time.latestMs()) / 1000.0;
    const double at = double(time.serverMs) / 1000.0;
    int bounded = 0;
    // Only states waiting in new_elem (the card id matched as text) are touched, so rows the
    // account already holds keep their dates.
    for (const SqlRow &row : ex.select(QStringLiteral("SELECT card_id, firstViewTime, due, interval, reponseNb FROM card_stat WHERE "
                                                      "CAST(card_id AS TEXT) IN (SELECT id FROM new_elem WHERE table_name = 'card_stat')"))) {
        const auto answered = card_state_order::answeredAt(row);
        const auto firstView = syncNumber(row.value(QStringLiteral("firstViewTime")));
        const bool late = answered && *answered > latest;
        const bool seenLate = firstView && *firstView > latest;
        if (!late && !seenLate)
            continue;
        // A row without a readable id uses 0.
        const qint64 card = row.at(0).toOptionalInt().value_or(0);
        if (late) {
            // Setting the due date to the exchange's date plus the kept interval makes answeredAt
            // equal the exchange's date. Example: exchange at 1,700,000,000 s with interval 3
            // gives a due date of 1,700,259,200.
            const double due = at + syncNumber(row.value(QStringLiteral("interval"))).value_or(0.0) * 86400.0;
            ex.execute(QStringLiteral("UPDATE card_stat SET due = ? WHERE card_id = ?"), {due, card});
        }
        if (seenLate)
            ex.execute(QStringLiteral("UPDATE card_stat SET firstViewTime = ? WHERE card_id = ?"), {at, card});
        // A row is counted once even when both its answer and its first view were late.
        ++bounded;
    }
    return bounded;
}

int boundMergedDates(const ExchangeTime &time, const SyncAnswer &answer, sync_merged_stats::LocalChanges &changes)
{
    const SyncAnswerRows *variables = answer.rows(QStringLiteral("variable"));
    int bounded = 0;
    for (sync_merged_stats::LocalChanges::Merged &c : changes.merged) {
        // Only variable-table first-run and last-review entries for which this device holds a
        // value are considered.
        if (c.table != QLatin1String("variable") || (c.name != kFirstRun && c.name != kLastReview) || !c.local)
            continue;
        const double before = *c.local;
        // These values are compared in milliseconds, unlike card_stat's seconds.
        if (*c.local > double(time.latestMs()))
            c.local = double(time.serverMs);
        if (c.name == kFirstRun && time.off()) {
            // The account's value, as the merge reads it: brought by the answer, else as last
            // exchanged.
            std::optional<double> theirs = c.known ? c.base : std::nullopt;
            // A matching row in the answer overrides the last exchanged base; if several match,
            // the last one wins.
            for (size_t i = 0; variables && i < variables->size(); ++i) {
                const Json row = variables->json(i);
                const Json *name = syncMember(row, "name");
                if (name && name->is_string() && QString::fromStdString(name->get_ref<const std::string &>()) == c.key)
                    theirs = syncNumber(syncMember(row, "value"));
            }
            if (theirs && *theirs < *c.local)
                continue; // the account's is the earlier: the merge keeps it
            // When the account's first run is not earlier, the device's first run takes it; with
            // no account value, the device's (already bounded) value stays.
            if (theirs)
                c.local = *theirs;
        }
        // Compared with the value before either step, so an entry that changed in both steps
        // counts once, and one brought back to its old value counts zero.
        if (*c.local != before)
            ++bounded;
    }
    return bounded;
}

QString logLine(const ExchangeTime &time, const Bounded &bounded)
{
    // The error is shown in days to one decimal, negative when the device runs behind; for
    // example, 129,600,000 ms reads 1.5.
    const double days = double(time.errorMs()) / double(kDayMs);
    return QStringLiteral("syncNow : horloge de l'appareil à %1 j de la date du serveur — %2 état(s) de carte et %3 date(s) ramené(s) "
                          "à la date de l'échange")
        .arg(QString::number(days, 'f', 1))
        .arg(bounded.cardStates)
        .arg(bounded.dates);
}

} // namespace tolva::device_clock
