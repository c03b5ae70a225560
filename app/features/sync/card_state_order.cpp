/*
 * Reads a card state's due date, interval and answer count from either a local SQL row or an
 * account JSON row into one Answers value, then orders two states by when each was last answered.
 * Both readers give none for a missing or non-numeric column, so a local row and a wire row
 * compare alike.
 */
#include "features/sync/card_state_order.h"

#include "features/sync/sync_numbers.h"
#include "features/sync/sync_wire.h"

namespace tolva::card_state_order {

namespace {

using Json = nlohmann::ordered_json;

constexpr double kSecondsPerDay = 86400.0;

// The figures that tell a state's answers: due date, interval, count (a column left out of a
// row is none, as the wire leaves out null values).
struct Answers {
    std::optional<double> due;
    std::optional<double> interval;
    std::optional<double> count;
    bool operator==(const Answers &) const = default;
};

Answers answersOf(const SqlRow &row)
{
    const auto column = [&row](const char *name) -> std::optional<double> {
        // Columns are looked up by name, so their order in the select does not matter; an absent
        // column reads as none.
        const int i = int(row.columns().indexOf(QString::fromLatin1(name)));
        return i < 0 ? std::nullopt : syncNumber(row.at(i));
    };
    return {column("due"), column("interval"), column("reponseNb")};
}

Answers answersOf(const Json &row)
{
    return {syncNumber(syncMember(row, "due")), syncNumber(syncMember(row, "interval")), syncNumber(syncMember(row, "reponseNb"))};
}

std::optional<double> answeredAt(const Answers &a)
{
    if (!a.count || *a.count <= 0 || !a.due)
        return std::nullopt;
    // Example: a due date of 1,000,000 with a 2-day interval gives 1,000,000 − 172,800 = 827,200.
    // A missing interval counts as 0; a missing due date or a count of 0 or less gives none.
    return *a.due - a.interval.value_or(0.0) * kSecondsPerDay;
}

// No answer reads as a count of 0 and no date.
Answers normalised(Answers a)
{
    // Unanswered states compare equal whatever leftover due date or interval they carry.
    if (!a.count || *a.count <= 0)
        return {};
    return a;
}

} // namespace

std::optional<double> answeredAt(const SqlRow &state)
{
    return answeredAt(answersOf(state));
}

std::optional<double> answeredAt(const Json &state)
{
    return answeredAt(answersOf(state));
}

bool deviceStateStays(const SqlRow &local, const Json &account)
{
    const Answers mine = answersOf(local);
    const Answers theirs = answersOf(account);
    // Same answers on both sides: another column changed here, so the local row stays.
    if (normalised(mine) == normalised(theirs))
        return true;
    const std::optional<double> here = answeredAt(mine);
    const std::optional<double> there = answeredAt(theirs);
    // Both unanswered would already have matched above, so here only the account has answers and
    // wins. Since the comparison below is strict, a tie goes to the account.
    if (!here)
        return false;
    return !there || *here > *there;
}

bool answeredLaterHere(const SqlRow &local, const Json &account)
{
    const Answers mine = answersOf(local);
    const Answers theirs = answersOf(account);
    const std::optional<double> here = answeredAt(mine);
    const std::optional<double> there = answeredAt(theirs);
    // Example: here 900, there 800, local count 5, account count 4 gives true; an account count of
    // 6 gives false.
    return here && (!there || (*here > *there && theirs.count.value_or(0) <= mine.count.value_or(0)));
}

} // namespace tolva::card_state_order
