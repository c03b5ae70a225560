#pragma once

// Which of two states of one course card stays when two databases answered it since they last
// agreed: the one answered last. A state row holds when it was answered: the scheduler sets its
// due date the interval after the answer (at the answer for a failed one), so the due date less
// the interval is that moment. Both devices' answers still count in the day's statistics (sums
// of each device's share); only the card's state is one row.

#include "core/database/sql_value.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace tolva::card_state_order {

// When a state was last answered, in seconds since the epoch; none for a state never answered
// (or one whose figures do not read as numbers).
std::optional<double> answeredAt(const SqlRow &state);
std::optional<double> answeredAt(const nlohmann::ordered_json &state);

// Whether this database's changed state of a card stays over the account's, which changed too
// since they last agreed: it was answered later. On a tie, the account's; but when both hold the
// same answers (the same due date, interval and count, or none on either side) this database
// changed another column (a favourite, an exclusion): its row stays, as it did before answers
// were ordered.
bool deviceStateStays(const SqlRow &local, const nlohmann::ordered_json &account);

// Whether this database's state of a card, not changed here since it last exchanged, was answered
// later than the account's copy that an answer brings, which holds no more answers: another
// database wrote an earlier state over a later one (its follow-up exchange had not seen it, and
// the server keeps the last row written). The later one stays and goes again. A copy with more
// answers may be a later state of this one's own, answered on a clock running behind: it is taken.
bool answeredLaterHere(const SqlRow &local, const nlohmann::ordered_json &account);

} // namespace tolva::card_state_order
