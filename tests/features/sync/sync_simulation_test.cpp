// Devices that synchronise one learner's courses through the trial server, under faults, end
// with the same rows everywhere and every figure counted once (see support/sync_simulation.h).
//
// A longer run, started by hand: TOLVA_SIM_SEEDS=500 (and TOLVA_SIM_FIRST_SEED, TOLVA_SIM_STEPS)
// with --gtest_filter=SyncSimulation.DISABLED_ManySeeds --gtest_also_run_disabled_tests; one
// seed with its log: TOLVA_SIM_SEED (and TOLVA_SIM_STEPS, TOLVA_SIM_TRACE_CARD=<card id> for that
// card's state rows after each step) with SyncSimulation.DISABLED_OneSeed.

#include "support/sync_simulation.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

using namespace tolva::test;
using namespace tolva::test::sim;

namespace {

// Joins every failure of the run, then the schedule as describe renders it, then the run's log, so
// one message shows what broke, what was asked and what happened.
QString failureText(const std::vector<Step> &schedule, const Outcome &outcome)
{
    return outcome.failures.join(QLatin1Char('\n')) + QStringLiteral("\n--- schedule:\n") + describe(schedule) +
           QStringLiteral("\n--- what ran:\n") + outcome.log;
}

// A schedule with a readable name; the name becomes the test's parameter name as well as its
// failure label.
struct NamedCase {
    const char *name;
    std::vector<Step> schedule;
};

// The merge engine's mends (sync_engine.*, sync_known_keys.* and the merge parts it calls) are in: the named cases run.
constexpr bool kMergeMendsLanded = true;

// Returns true only when kMergeMendsLanded is false and TOLVA_SIM_UNMENDED is unset, empty or
// starts with '0'; with the constant true it is always false, so every named case runs.
bool waitsForMends()
{
    const char *v = std::getenv("TOLVA_SIM_UNMENDED");
    return !kMergeMendsLanded && !(v && *v && *v != '0');
}

// One schedule per fault that the merge had; each fails without its mend.
const std::vector<NamedCase> &namedCases()
{
    // Built once, on the first call, and shared by the test body and the name generator. Each Step
    // begins with a device index (0 to 2 here) and an Op; the leading number of a name matches the
    // item numbers in the skip message. Every name must stay distinct after non-alphanumerics
    // become underscores, since gtest rejects duplicate parameter names.
    static const std::vector<NamedCase> cases = {
        {"1 a retried exchange whose answer was lost counts the time once",
         {{0, Op::appTime, 100}, {0, Op::sync}, {1, Op::sync}, {1, Op::appTime, 50}, {1, Op::sync, 0, Fault::lostAnswer, 1},
          {1, Op::sync}, {0, Op::sync}}},
        {"1 a kill once the server stored counts the time once",
         {{0, Op::appTime, 100}, {0, Op::sync}, {1, Op::sync}, {1, Op::appTime, 50}, {1, Op::sync, 0, Fault::killStored, 1},
          {1, Op::sync}, {0, Op::sync}}},
        {"1 a new device's time folded into the account's row is remembered",
         {{0, Op::appTime, 100}, {0, Op::sync}, {1, Op::appTime, 40}, {1, Op::sync, 0, Fault::lostAnswer, 1}, {1, Op::sync},
          {0, Op::sync}}},
        {"1 a kill while the answer is applied changes nothing",
         {{0, Op::appTime, 100}, {0, Op::makeCard, 1}, {0, Op::sync}, {1, Op::appTime, 50}, {1, Op::makeCard, 1},
          {1, Op::sync, 0, Fault::killApplying, 0}, {1, Op::sync, 0, Fault::killApplying, 1}, {1, Op::sync}, {0, Op::sync}}},
        {"2 sign-out, an edit, then the same account: one card, counters once",
         {{0, Op::makeCard, 1}, {0, Op::appTime, 100}, {0, Op::sync}, {1, Op::sync}, {0, Op::signOut}, {0, Op::editCard},
          {0, Op::appTime, 30}, {0, Op::signIn, 0, Fault::none, 0, 0}, {1, Op::sync}, {0, Op::sync}}},
        {"3 a moved card whose upload lost its answer, edited, is not moved again",
         {{0, Op::makeCard, 1}, {1, Op::makeCard, 1}, {0, Op::sync}, {1, Op::sync, 0, Fault::lostAnswer, 1}, {1, Op::editCard},
          {1, Op::sync}, {0, Op::sync}}},
        {"3 a moved card whose upload lost its answer keeps both answers",
         {{0, Op::makeCard, 1}, {1, Op::makeCard, 1}, {1, Op::answerOwn}, {0, Op::sync}, {1, Op::sync, 0, Fault::lostAnswer, 1},
          {1, Op::answerOwn}, {1, Op::sync}, {0, Op::sync}}},
        {"4 the card form open while an exchange moves its card saves to the moved card",
         {{0, Op::makeCard, 1}, {1, Op::makeCard, 1}, {0, Op::sync}, {1, Op::openForm}, {1, Op::sync}, {1, Op::editCard},
          {1, Op::sync}, {0, Op::sync}}},
        {"5 two devices moving ids at once both keep their cards",
         {{0, Op::makeCard, 1}, {1, Op::makeCard, 1}, {2, Op::makeCard, 1}, {0, Op::sync},
          {1, Op::sync, 0, Fault::overlap, 0, 2}, {2, Op::sync}, {0, Op::sync}}},
        {"6 a counter written during an exchange counts both devices once",
         {{0, Op::appTime, 100}, {0, Op::sync}, {1, Op::sync}, {0, Op::appTime, 10}, {0, Op::sync},
          {1, Op::sync, 25, Fault::writeDuring, 0}, {1, Op::sync}, {0, Op::sync}}},
        {"7 own categories of two devices both stay, with their cards",
         {{0, Op::makeCategory}, {1, Op::makeCategory}, {0, Op::makeCard, 1}, {1, Op::makeCard, 1}, {0, Op::sync}, {1, Op::sync},
          {0, Op::sync}}},
        {"8 a device a day behind keeps its day's figures on its day",
         {{0, Op::appTime, 100}, {0, Op::sync}, {1, Op::clockBehind, 1}, {1, Op::sync}, {1, Op::appTime, 30}, {1, Op::answer, 2},
          {1, Op::sync}, {0, Op::sync}}},
        {"9 a consistency flag raised while rows were held back is obeyed",
         {{0, Op::appTime, 10}, {0, Op::sync}, {1, Op::makeCard, 1}, {1, Op::sync, 0, Fault::serverFlag, 0},
          {2, Op::makeCard, 1}, {2, Op::sync, 0, Fault::clientFlag, 0}, {0, Op::sync}}},
        {"10 the first exchange after the update knows the account's cards",
         {{0, Op::makeCard, 1}, {0, Op::appTime, 20}, {0, Op::sync}, {1, Op::sync}, {0, Op::editCard}, {0, Op::appTime, 15},
          {0, Op::upgrade}, {0, Op::sync}, {1, Op::sync}}},
        {"11 the result after a follow-up exchange counts both",
         {{0, Op::appTime, 10}, {1, Op::makeCard, 1}, {0, Op::sync}, {1, Op::sync}}},
        {"12 the first run is the earliest, the last review moves only with a review",
         {{2, Op::sync}, {1, Op::sync}, {0, Op::sync}, {0, Op::answer, 1}, {0, Op::sync}, {2, Op::sync}}},
        {"13 totals are the sum of what each device added",
         {{0, Op::appTime, 100}, {1, Op::appTime, 50}, {2, Op::usage}, {0, Op::usage}, {0, Op::sync}, {1, Op::sync},
          {2, Op::sync}, {0, Op::sync}}},
        {"7 an own category made offline before the update keeps its id or moves, never overwrites",
         {{0, Op::makeCategory}, {1, Op::makeCategory}, {1, Op::sync}, {0, Op::upgrade}, {0, Op::sync}, {1, Op::sync}, {0, Op::sync}}},
        {"12 a review carried to another account keeps its date there",
         {{2, Op::answer, 500, Fault::none, 0, 0, 13}, {2, Op::signIn, 904, Fault::none, 0, 1, 34}}},
        {"5 two devices re-checking moved ids at once both keep their cards",
         {{0, Op::makeCard, 1}, {1, Op::makeCard, 1}, {2, Op::makeCard, 1}, {0, Op::sync},
          {1, Op::sync, 0, Fault::overlap, 1, 2}, {2, Op::sync}, {0, Op::sync}}},
        {"5 a statistic sent while another device checked the same id keeps both devices' reviews",
         {{0, Op::answer, 1}, {1, Op::answer, 2}, {1, Op::sync, 0, Fault::overlap, 0, 0}, {0, Op::sync}}},
        {"12 a full re-send does not give the account a database's starting date of last review",
         {{1, Op::sync, 714, Fault::clientFlag, 0, 0, 1}, {1, Op::clockBehind, 1, Fault::none, 0, 0, 29},
          {1, Op::answer, 417, Fault::none, 0, 0, 37}}},
        {"13 an account switch carries each device's totals once",
         {{1, Op::appTime, 6}, {2, Op::signIn, 0, Fault::none, 0, 1}, {1, Op::signIn, 0, Fault::none, 0, 1}}},
        {"13 two devices writing their totals at once keep both additions",
         {{1, Op::appTime, 64, Fault::none, 0, 0, 11}, {0, Op::sync, 13, Fault::writeDuring, 0, 0, 4},
          {1, Op::sync, 860, Fault::overlap, 0, 0, 22}}},
        {"13 a day's reviews of two devices, one of them updated meanwhile, both count",
         {{1, Op::makeCard, 812, Fault::none, 0, 0, 19}, {1, Op::answerOwn, 187, Fault::none, 0, 0, 17},
          {0, Op::answer, 406, Fault::none, 0, 0, 32}, {1, Op::upgrade, 431, Fault::none, 0, 0, 2}}},
        {"13 a share sent by an exchange killed while applying is not taken for the account's older total",
         {{0, Op::appTime, 91}, {0, Op::sync, 0, Fault::killApplying, 1}, {1, Op::sync, 0, Fault::clientFlag, 0}}},
        {"2 a device back on an account it carried a card from takes the account's copy for its own",
         {{2, Op::makeCard, 1}, {1, Op::signIn, 0, Fault::none, 0, 1}, {2, Op::editCard}, {0, Op::signOut},
          {1, Op::signIn, 0, Fault::none, 0, 0}}},
        {"7 a category moved while with another account is one again on the way back",
         {{2, Op::signIn, 0, Fault::none, 0, 1}, {2, Op::makeCategory}, {2, Op::sync}, {0, Op::makeCategory}, {0, Op::sync},
          {1, Op::sync}, {1, Op::signIn, 0, Fault::none, 0, 1}, {1, Op::signIn, 0, Fault::none, 0, 0}}},
        {"an account switch back settles: the exchange names the new account, as the controller does",
         {{2, Op::signIn, 789, Fault::failed, 0, 1}, {2, Op::switchCourse, 684, Fault::none, 0, 0, 9},
          {2, Op::signIn, 996, Fault::none, 1, 0, 27}}},
        {"12 a review on a clock a day behind does not move the date of last review back",
         {{1, Op::answer, 1}, {1, Op::clockBehind, 1}, {1, Op::answer, 2}}},
        {"12 a new course database that took the account's date of last review keeps it through a review on a clock behind",
         {{2, Op::switchCourse, 899, Fault::none, 0, 0, 22}, {2, Op::answer, 481, Fault::none, 0, 0, 20},
          {2, Op::sync, 768, Fault::none, 0, 0, 31}, {1, Op::switchCourse, 153, Fault::none, 0, 0, 26},
          {1, Op::clockBehind, 1, Fault::none, 0, 0, 13}, {1, Op::answer, 56, Fault::none, 0, 0, 15}}},
        {"2 a device back on an account with a copy it did not change takes the account's later edit",
         {{0, Op::makeCard, 1}, {0, Op::sync}, {1, Op::sync}, {1, Op::signIn, 0, Fault::none, 0, 1}, {0, Op::editCard}, {0, Op::sync},
          {1, Op::signIn, 0, Fault::none, 0, 0}}},
        {"2 a database signed out while another device edits its card comes back without the older copy",
         {{0, Op::makeCard, 1}, {0, Op::sync}, {1, Op::sync}, {1, Op::signOut}, {0, Op::editCard}, {0, Op::sync},
          {1, Op::signIn, 0, Fault::none, 0, 0}}},
        {"12 a device's later review survives another device's follow-up sending an earlier one",
         {{1, Op::answer, 553, Fault::none, 0, 0, 3}, {0, Op::answer, 845, Fault::none, 0, 0, 14},
          {1, Op::sync, 838, Fault::overlap, 0, 0, 2}}},
        {"2 a switch tried again after its follow-up exchange failed does not take its own upload for another's card",
         {{0, Op::makeCard, 273, Fault::none, 0, 0, 6}, {0, Op::signIn, 414, Fault::lostAnswer, 1, 1, 34},
          {0, Op::editCard, 652, Fault::none, 0, 0, 8}}},
        {"2 a database signed out before the update, signed in again, takes the account's copy of its card for its own",
         {{2, Op::makeCard, 249, Fault::none, 0, 0, 10}, {1, Op::signOut, 198, Fault::none, 0, 0, 21},
          {2, Op::editCard, 111, Fault::none, 0, 0, 32}, {2, Op::sync, 576, Fault::none, 1, 0, 18},
          {1, Op::upgrade, 327, Fault::none, 0, 0, 30}, {1, Op::signIn, 848, Fault::none, 1, 0, 20}}},
        {"2 a card answered while its database returns to its account keeps the answer",
         {{1, Op::makeCard}, {1, Op::signIn, 0, Fault::none, 0, 1}, {1, Op::signIn, 0, Fault::killStored, 0, 0}, {1, Op::answerOwn}}},
        {"2 a card answered while signed out, in a database that forgot its keys, keeps the answer on sign-in",
         {{1, Op::makeCard, 53, Fault::none, 0, 0, 40}, {0, Op::signIn, 774, Fault::serverFlag, 1, 1},
          {1, Op::signOut, 546, Fault::none, 0, 0, 25}, {1, Op::answerOwn, 734, Fault::none, 0, 0, 14},
          {1, Op::upgrade, 631, Fault::none, 0, 0, 9}, {1, Op::signIn, 631, Fault::none, 0, 1}}},
        {"2 a card answered on its account while another database carried it away keeps those answers on its return",
         {{1, Op::makeCard, 618, Fault::none, 0, 0, 17}, {1, Op::makeCard, 70, Fault::none, 0, 0, 9},
          {1, Op::answerOwn, 6, Fault::none, 0, 0, 11}, {1, Op::makeCard, 571, Fault::none, 0, 0, 19},
          {2, Op::signIn, 803, Fault::failed, 0, 1, 14}, {1, Op::makeCard, 645, Fault::none, 0, 0, 34},
          {1, Op::answerOwn, 524}, {2, Op::signIn, 588, Fault::none, 0, 0, 10}}},
        {"2 a database signed out and in again does not take back answers its card had since",
         {{1, Op::makeCard, 80, Fault::none, 0, 0, 20}, {0, Op::signOut, 756, Fault::none, 0, 0, 23},
          {1, Op::answerOwn, 768, Fault::none, 0, 0, 3}, {0, Op::signIn, 541, Fault::clientFlag, 1, 0, 39},
          {1, Op::answerOwn, 698, Fault::none, 0, 0, 22}}},
        {"2 a card joined again under the account's id takes the answers the account's copy has",
         {{1, Op::signIn, 362, Fault::killApplying, 1, 1, 34}, {1, Op::makeCard, 844, Fault::none, 0, 0, 20}, {2, Op::makeCard, 951},
          {2, Op::sync, 958, Fault::killApplying, 0, 0, 40}, {1, Op::signIn, 750, Fault::failed, 0, 0, 35},
          {0, Op::signIn, 746, Fault::none, 0, 1, 39}, {2, Op::answerOwn, 457, Fault::none, 0, 0, 36},
          {2, Op::sync, 213, Fault::serverFlag, 0, 0, 30}, {0, Op::signIn, 278, Fault::none, 0, 0, 38}}},
        {"2 a card edited in a database signed out before the update is the account's card again on sign-in, not a new one",
         {{1, Op::makeCard}, {1, Op::signOut}, {1, Op::upgrade}, {1, Op::editCard}, {1, Op::signIn, 0, Fault::none, 0, 0}}},
        {"2 a card edited in a database signed out before the update joins the copy another device carried to the next account",
         {{1, Op::makeCard}, {1, Op::signOut}, {1, Op::upgrade}, {0, Op::signIn, 0, Fault::lostAnswer, 1, 1}, {1, Op::editCard},
          {1, Op::signIn, 0, Fault::none, 0, 1}}},
        {"7 two devices sending a category under one id at once keep both, the one updated meanwhile too",
         {{2, Op::switchCourse}, {1, Op::switchCourse}, {1, Op::makeCategory}, {2, Op::makeCategory},
          {1, Op::sync, 0, Fault::overlap, 0, 2}, {2, Op::upgrade}}},
        {"12 a database signed out before the update gives the next account the date of a review it brought from the last",
         {{2, Op::answer, 154, Fault::none, 0, 0, 12}, {1, Op::signOut, 699, Fault::none, 0, 0, 15}, {1, Op::upgrade},
          {1, Op::signIn, 807, Fault::serverFlag, 1, 1, 6}}},
        {"2 a copy carried unchanged into another account does not overwrite that account's later edit",
         {{2, Op::switchCourse}, {0, Op::makeCard}, {0, Op::signIn, 0, Fault::none, 0, 1}, {0, Op::editCard},
          {2, Op::signIn, 0, Fault::none, 0, 1}}},
        {"2 a copy two devices held, carried unchanged after the other's edit reached the account, takes that edit",
         {{0, Op::makeCard, 1}, {0, Op::sync}, {1, Op::sync}, {0, Op::signIn, 0, Fault::none, 0, 1}, {0, Op::editCard}, {0, Op::sync},
          {1, Op::signIn, 0, Fault::none, 0, 1}}},
        {"2 a card edited, then carried back by a database updated since, keeps the edit",
         {{2, Op::makeCard, 277, Fault::none, 0, 0, 5}, {2, Op::signIn, 789, Fault::failed, 0, 1}, {2, Op::editCard, 37, Fault::none, 0, 0, 23},
          {2, Op::upgrade, 617, Fault::none, 0, 0, 27}, {2, Op::signIn, 996, Fault::none, 1, 0, 27}}},
        {"2 a copy carried unchanged into an account that holds it edited under another id takes the edit",
         {{1, Op::signIn, 0, Fault::none, 0, 1}, {1, Op::makeCard, 1}, {1, Op::sync}, {0, Op::makeCard, 1}, {0, Op::sync}, {2, Op::sync},
          {0, Op::signIn, 0, Fault::none, 0, 1}, {0, Op::editCard}, {0, Op::sync}, {2, Op::signIn, 0, Fault::none, 0, 1}}},
        {"2 a copy carried into an account where its category has another id is still a version the database held",
         {{0, Op::signOut, 572, Fault::none, 0, 0, 11}, {1, Op::makeCategory, 677, Fault::none, 0, 0, 37},
          {0, Op::signIn, 249, Fault::clientFlag, 0, 1, 13}, {0, Op::makeCategory, 17, Fault::none, 0, 0, 6},
          {1, Op::sync, 620, Fault::none, 1, 0, 22}, {0, Op::makeCard, 905, Fault::none, 0, 0, 32},
          {2, Op::switchCourse, 962, Fault::none, 0, 0, 11}, {0, Op::signIn, 937, Fault::none, 0, 0, 32},
          {0, Op::editCard, 278, Fault::none, 0, 0, 21}, {2, Op::switchCourse, 272, Fault::none, 0, 0, 16},
          {2, Op::signIn, 864, Fault::killApplying, 1, 1, 29}}},
        {"2 a card following its category to another id during an exchange takes the account's later copy",
         {{0, Op::signIn, 249, Fault::clientFlag, 0, 1, 13}, {0, Op::makeCategory, 17, Fault::none, 0, 0, 6},
          {0, Op::makeCard, 905, Fault::none, 0, 0, 32}, {2, Op::signIn, 354, Fault::none, 0, 1},
          {1, Op::makeCategory, 793, Fault::none, 0, 0, 26}, {1, Op::sync, 6, Fault::none, 1, 0, 4},
          {2, Op::switchCourse, 962, Fault::none, 0, 0, 11}, {0, Op::signIn, 937, Fault::none, 0, 0, 32},
          {0, Op::editCard, 278, Fault::none, 0, 0, 21}, {2, Op::signIn, 696, Fault::none, 1, 0, 5},
          {2, Op::signIn, 864, Fault::killApplying, 1, 1, 29}}},
        {"5 a card answered under an id another device's claim took meanwhile, unseen yet, leaves that device's state row alone",
         {{2, Op::makeCard, 1}, {1, Op::makeCard, 1}, {1, Op::sync, 0, Fault::overlap, 0, 2}, {2, Op::answerOwn}}},
        {"5 a card edited under an id another device's claim took meanwhile, unseen yet, does not overwrite that device's card",
         {{2, Op::makeCard, 1}, {1, Op::makeCard, 1}, {1, Op::sync, 0, Fault::overlap, 0, 2}, {2, Op::editCard}}},
        {"5 a card edited after another device took its id unseen, and that device's card, both stay",
         {{1, Op::signOut, 409, Fault::none, 0, 0, 22}, {0, Op::makeCard, 271, Fault::none, 0, 0, 38},
          {2, Op::answer, 146, Fault::none, 0, 0, 36}, {2, Op::sync, 228, Fault::killApplying, 0, 0, 31},
          {1, Op::makeCard, 436, Fault::none, 0, 0, 13}, {1, Op::signIn, 100, Fault::overlap, 1, 2, 5},
          {0, Op::editCard, 400, Fault::none, 0, 0, 40}}},
        {"2 a switch tried again after its first exchange reached the account keeps the answers given meanwhile",
         {{0, Op::makeCard, 579, Fault::none, 0, 0, 16}, {2, Op::signIn, 885, Fault::serverFlag, 0, 1, 1},
          {0, Op::makeCard, 795, Fault::none, 0, 0, 28}, {0, Op::makeCard, 304, Fault::none, 0, 0, 34},
          {0, Op::answerOwn, 519, Fault::none, 0, 0, 25}, {2, Op::signIn, 640, Fault::failed, 1, 0, 25}}},
        {"2 a switch tried again after its first exchange reached the account keeps an edit made meanwhile",
         {{0, Op::makeCard, 579, Fault::none, 0, 0, 16}, {2, Op::signIn, 885, Fault::serverFlag, 0, 1, 1},
          {2, Op::signIn, 640, Fault::failed, 1, 0, 25}, {0, Op::editCard, 33, Fault::none, 0, 0, 34}}},
        {"2 a copy carried unchanged by a database updated since it took it may overwrite the account's later edit",
         {{2, Op::makeCard, 959, Fault::none, 0, 0, 23}, {2, Op::signIn, 336, Fault::lostAnswer, 0, 1, 33},
          {2, Op::editCard, 755, Fault::none, 0, 0, 15}, {0, Op::upgrade, 210, Fault::none, 0, 0, 1},
          {2, Op::signOut, 797, Fault::none, 0, 0, 24}, {0, Op::signIn, 844, Fault::killApplying, 1, 1, 6}}},
        {"2 a copy carried unchanged by a database updated since its edit may yield to an older version the account holds",
         {{1, Op::makeCard, 459, Fault::none, 0, 0, 10}, {0, Op::signIn, 845, Fault::none, 0, 1, 39},
          {1, Op::editCard, 863, Fault::none, 0, 0, 36}, {1, Op::signOut, 897, Fault::none, 0, 0, 24},
          {1, Op::upgrade, 194, Fault::none, 0, 0, 25}, {1, Op::signIn, 623, Fault::failed, 0, 1, 39}}},
        {"2 a card carried by a switch whose second exchange lost its answer is the copy its maker brought there meanwhile",
         {{2, Op::signOut}, {1, Op::signIn, 0, Fault::none, 0, 1}, {2, Op::makeCard, 1}, {0, Op::answer, 1}, {0, Op::sync},
          {2, Op::signIn, 0, Fault::none, 0, 1}, {1, Op::signIn, 0, Fault::lostAnswer, 1, 0}, {2, Op::editCard},
          {2, Op::signIn, 0, Fault::none, 0, 0}}},
        {"2 a database signed in again to its account takes the account's later copy of a card it claimed and left unchanged",
         {{2, Op::makeCard, 355, Fault::none, 0, 0, 24}, {0, Op::signIn, 90, Fault::none, 0, 1, 9},
          {2, Op::editCard, 436, Fault::none, 0, 0, 32}, {0, Op::signOut, 530, Fault::none, 0, 0, 29},
          {1, Op::signIn, 884, Fault::killApplying, 0, 1, 27}, {1, Op::signIn, 651, Fault::overlap, 0, 2, 11},
          {0, Op::signIn, 238, Fault::serverFlag, 0, 1, 3}}},
        {"2 a card answered and edited in a database signed out before the update is the account's card again on sign-in",
         {{1, Op::makeCard, 589, Fault::none, 0, 0, 18}, {1, Op::signOut, 928}, {1, Op::upgrade, 870, Fault::none, 0, 0, 19},
          {1, Op::answerOwn, 145, Fault::none, 0, 0, 26}, {1, Op::editCard, 996, Fault::none, 0, 0, 18},
          {1, Op::signIn, 185, Fault::serverFlag, 1, 0, 22}}},
        {"5 a card two databases carry into another account at once, edited by its maker meanwhile, stays one card with that edit",
         {{0, Op::makeCard, 969, Fault::none, 0, 0, 14}, {0, Op::signIn, 189, Fault::killStored, 0, 1, 20},
          {0, Op::editCard, 6, Fault::none, 0, 0, 26}, {1, Op::signIn, 200, Fault::overlap, 0, 1, 40}}},
        {"2 a copy carried unchanged by a database updated since it took it may overwrite an edit made before it exchanged there",
         {{0, Op::makeCard, 810, Fault::none, 0, 0, 33}, {2, Op::signOut, 987, Fault::none, 0, 0, 24},
          {2, Op::upgrade, 254, Fault::none, 0, 0, 39}, {2, Op::switchCourse, 278, Fault::none, 0, 0, 5},
          {2, Op::signIn, 652, Fault::none, 0, 1, 24}, {2, Op::signIn, 315, Fault::none, 0, 0, 22},
          {0, Op::editCard, 13, Fault::none, 0, 0, 6}}},
        {"5 a card two databases carry into another account at once takes the edited copy where the unchanged one lost its claim",
         {{2, Op::appTime, 63, Fault::none, 0, 0, 15}, {1, Op::signIn, 445, Fault::none, 0, 1, 18},
          {0, Op::appTime, 124, Fault::none, 0, 0, 18}, {0, Op::makeCard, 901, Fault::none, 0, 0, 30},
          {2, Op::signIn, 10, Fault::failed, 0, 1, 33}, {0, Op::editCard, 798, Fault::none, 0, 0, 12},
          {0, Op::signIn, 195, Fault::killApplying, 1, 1, 20}, {0, Op::sync, 279, Fault::overlap, 0, 2, 4}}},
        {"5 a card filed under a category that moves away from an id another device took names the category's new id in the account",
         {{2, Op::makeCategory, 176, Fault::none, 0, 0, 29}, {2, Op::makeCard, 28, Fault::none, 0, 0, 24},
          {0, Op::makeCategory, 197, Fault::none, 0, 0, 4}, {0, Op::sync, 719, Fault::overlap, 0, 2, 18},
          {0, Op::sync, 302, Fault::clientFlag, 0, 0, 38}}},
        {"5 a category two databases carry into an account that gave its id to another stays one category",
         {{1, Op::signIn, 31, Fault::serverFlag, 0, 1, 26}, {2, Op::signIn, 466, Fault::killStored, 0, 1, 36},
          {2, Op::makeCategory, 925, Fault::none, 0, 0, 39}, {0, Op::makeCategory, 583, Fault::none, 0, 0, 39},
          {0, Op::sync, 797, Fault::none, 0, 0, 31}, {0, Op::makeCategory, 648, Fault::none, 0, 0, 26},
          {1, Op::signIn, 726, Fault::killApplying, 0, 0, 39}, {2, Op::signIn, 608, Fault::killStored, 1, 0, 13}}},
        {"5 a copy sent over the account's older one by a follow-up that failed is checked again: another database's later edit stays",
         {{0, Op::switchCourse, 716, Fault::none, 0, 0, 37}, {0, Op::makeCard, 562, Fault::none, 0, 0, 20},
          {1, Op::switchCourse, 817, Fault::none, 0, 0, 1}, {0, Op::signIn, 924, Fault::lostAnswer, 0, 1, 32},
          {0, Op::signIn, 911, Fault::killApplying, 0, 0, 12}, {0, Op::editCard, 884, Fault::none, 0, 0, 8},
          {0, Op::signIn, 825, Fault::failed, 0, 1, 24}, {0, Op::editCard, 822, Fault::none, 0, 0, 9},
          {1, Op::signIn, 487, Fault::failed, 1, 1, 14}}},
        {"5 an edit another database made in an account stays over the copy a killed exchange of this one left waiting",
         {{1, Op::makeCard, 178}, {0, Op::signIn, 629, Fault::killStored, 1, 1}, {0, Op::sync, 592, Fault::killStored, 1},
          {1, Op::signIn, 335, Fault::none, 0, 1}, {1, Op::editCard, 0}, {1, Op::sync}, {0, Op::sync}}},
        {"2 an answer another database carried into an account stays over the state a killed exchange of this one left waiting",
         {{1, Op::makeCard, 178, Fault::none, 0, 0, 37}, {0, Op::signIn, 629, Fault::killStored, 1, 1, 28},
          {1, Op::answerOwn, 330, Fault::none, 0, 0, 16}, {0, Op::sync, 592, Fault::killStored, 1, 0, 12},
          {2, Op::signIn, 335, Fault::none, 0, 1, 28}}},
        {"5 a card moved up by a lost exchange takes the id another database brought it under once a card made since leaves that id",
         {{0, Op::signIn, 603, Fault::serverFlag, 0, 1, 26}, {2, Op::makeCard, 182, Fault::none, 0, 0, 16},
          {1, Op::switchCourse, 795, Fault::none, 0, 0, 19}, {0, Op::makeCard, 461, Fault::none, 0, 0, 25},
          {2, Op::signIn, 747, Fault::lostAnswer, 0, 1, 5}, {2, Op::makeCard, 873, Fault::none, 0, 0, 4},
          {1, Op::signIn, 674, Fault::none, 0, 1, 27}, {0, Op::sync, 305, Fault::none, 1, 0, 11},
          {2, Op::sync, 824, Fault::lostAnswer, 1, 0, 2}}},
        {"2 a card answered before its maker carries it where another database brought it keeps the answer through a failed follow-up",
         {{0, Op::makeCard, 864, Fault::none, 0, 0, 23}, {2, Op::signIn, 485, Fault::none, 0, 1, 30},
          {0, Op::answerOwn, 833, Fault::none, 0, 0, 30}, {0, Op::signIn, 44, Fault::failed, 1, 1, 24}}},
        {"5 a card edited after its switch failed meets the copy another database carried under the same id as itself",
         {{1, Op::signIn, 907, Fault::none, 0, 1, 25}, {1, Op::makeCard, 286, Fault::none, 0, 0, 22},
          {1, Op::sync, 515, Fault::none, 1, 0, 32}, {2, Op::makeCard, 934, Fault::none, 0, 0, 5},
          {2, Op::signIn, 518, Fault::failed, 1, 1, 30}, {2, Op::editCard, 269, Fault::none, 0, 0, 2},
          {0, Op::signIn, 118, Fault::overlap, 0, 1, 30}}},
        // A switch that did not complete leaves the device as it was before the attempt: the
        // next exchange goes to the first account, with nothing of the other's.
        {"14 a switch whose follow-up exchange fails leaves the device with its account and its rows",
         {{1, Op::signIn, 0, Fault::none, 0, 1}, {1, Op::makeCard, 1}, {1, Op::appTime, 50}, {1, Op::answer, 1}, {1, Op::sync},
          {0, Op::makeCard, 1}, {0, Op::signIn, 0, Fault::failed, 1, 1}, {0, Op::sync}, {2, Op::sync}, {1, Op::sync}}},
        {"14 a switch the application dies in after its follow-up reached the server goes back at the next start",
         {{1, Op::signIn, 0, Fault::none, 0, 1}, {1, Op::makeCard, 1}, {1, Op::appTime, 50}, {1, Op::sync}, {0, Op::makeCard, 1},
          {0, Op::appTime, 20}, {0, Op::signIn, 0, Fault::killStored, 1, 1}, {0, Op::makeCard, 1}, {0, Op::sync}, {2, Op::sync},
          {1, Op::sync}}},
        {"14 a sign-in whose follow-up fails leaves the database signed out, with nothing of the account",
         {{1, Op::signIn, 0, Fault::none, 0, 1}, {1, Op::makeCard, 1}, {1, Op::sync}, {0, Op::signOut}, {0, Op::signIn, 0, Fault::lostAnswer, 1, 1},
          {0, Op::makeCard, 1}, {0, Op::signIn, 0, Fault::none, 0, 0}, {2, Op::sync}}},
        // Of two states of one course card the later answer stays, whichever device synchronises last.
        {"15 a course card answered on two devices keeps the later answer when the earlier synchronises last",
         {{0, Op::answer, 1}, {0, Op::answer, 1}, {0, Op::answer, 1}, {1, Op::answer, 1, Fault::none, 0, 0, 10}, {1, Op::sync},
          {0, Op::sync}, {2, Op::sync}}},
        {"15 a course card answered on two devices keeps the later answer when it synchronises last",
         {{0, Op::answer, 1}, {0, Op::answer, 1}, {1, Op::answer, 1, Fault::none, 0, 0, 10}, {0, Op::sync}, {1, Op::sync},
          {2, Op::sync}}},
        {"15 a later answer written over by another device's follow-up that had not seen it comes back",
         {{1, Op::answer, 1}, {0, Op::answer, 1}, {1, Op::sync, 0, Fault::overlap, 0, 0}, {2, Op::sync}}},
        // A clock months off moves no date of the account beyond the exchange's by more than a day.
        {"16 a device three months ahead gives the account no date beyond the exchange's",
         {{1, Op::clockBehind, 3}, {1, Op::answer, 1}, {1, Op::appTime, 30}, {1, Op::sync}, {0, Op::answer, 2}, {0, Op::sync},
          {1, Op::clockBehind, 0}, {1, Op::answer, 1}, {1, Op::sync}}},
        {"16 a device three months behind answers, opens a course and synchronises",
         {{1, Op::clockBehind, 2}, {1, Op::answer, 1}, {1, Op::sync}, {0, Op::switchCourse}, {1, Op::switchCourse}, {1, Op::answer, 3},
          {1, Op::sync}, {0, Op::answer, 3}, {0, Op::sync}}},
        // Rows no device may write are left out of an answer; the rest of it applies.
        {"17 an answer with ids past a device's range and values against their columns applies the rest",
         {{0, Op::makeCard, 1}, {0, Op::makeCategory}, {0, Op::sync, 0, Fault::hostileRows, 0}, {0, Op::answer, 1},
          {0, Op::sync, 0, Fault::hostileRows, 1}, {1, Op::makeCard, 1}, {1, Op::sync, 0, Fault::hostileRows, 0}, {0, Op::sync}}},
        // The clock behind reads midnight exactly: that moment belongs to the day it ends.
        {"8 time added at midnight on a clock a day behind stays off the next day's row",
         {{0, Op::appTime, 28, Fault::none, 0, 0, 300}, {0, Op::clockBehind, 1, Fault::none, 0, 0, 0},
          {0, Op::appTime, 41, Fault::none, 0, 0, 1368}, {0, Op::sync}, {1, Op::sync}}},
    };
    // Returns a reference to the function-local static, so indices taken during instantiation
    // remain valid when the tests run.
    return cases;
}

// Reads an integer setting: unset or empty falls back, while text that does not parse gives atoi's
// 0 ("abc" → 0), which DISABLED_ShrinkSeed treats as unset.
int envInt(const char *name, int fallback)
{
    const char *v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

} // namespace

// The parameter is an index into namedCases(), which keeps the case list itself out of gtest's
// parameter printing.
class SyncSimulationNamed : public ::testing::TestWithParam<size_t> {};

TEST_P(SyncSimulationNamed, Holds)
{
    const NamedCase &c = namedCases()[GetParam()];
    if (waitsForMends())
        GTEST_SKIP() << "waits for the merge engine's mends (items 1-3, 5-13): " << c.name;
    // Each case runs from scratch; only the returned Outcome's failures decide the result.
    const Outcome outcome = run(c.schedule);
    EXPECT_TRUE(outcome.failures.isEmpty()) << c.name << "\n" << failureText(c.schedule, outcome).toStdString();
}

// Range is half-open, giving indices 0 to size − 1; the function-local static is built on this
// first call, so registration at namespace scope sees the full list.
INSTANTIATE_TEST_SUITE_P(Faults, SyncSimulationNamed, ::testing::Range(size_t(0), namedCases().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             // Keeps letters and digits and turns everything else into '_', so "1
                             // a retried exchange" becomes "1_a_retried_exchange"; the unsigned
                             // char cast keeps isalnum defined for bytes above 127.
                             std::string name;
                             for (const char *p = namedCases()[info.param].name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Seeds whose schedules still find faults (TOLVA_SIM_UNMENDED=1 runs them; DISABLED_ShrinkSeed
// shortens one): none.
const std::set<quint32> kSeedsStillFailing = {};
// A range no earlier round ran (the schedules changed with faults and clocks added since).
constexpr quint32 kFirstSeed = 5301;
// With kFirstSeed 5301 this runs seeds 5301 to 5336 inclusive.
constexpr quint32 kSeeds = 36;

TEST(SyncSimulation, RandomSchedulesConverge)
{
    const char *unmended = std::getenv("TOLVA_SIM_UNMENDED");
    // Only the first character is checked, so "0" or any value starting with '0' leaves the list
    // of still-failing seeds in force.
    const bool all = unmended && *unmended && *unmended != '0';
    for (quint32 seed = kFirstSeed; seed < kFirstSeed + kSeeds; ++seed) {
        // With kSeedsStillFailing empty no seed is skipped, whatever the environment says.
        if (!all && kSeedsStillFailing.count(seed))
            continue;
        // A seed always gives the same 40-step schedule, so a failing seed from this range can be
        // replayed with DISABLED_OneSeed at TOLVA_SIM_STEPS=40.
        const std::vector<Step> schedule = randomSchedule(seed, 40);
        const Outcome outcome = run(schedule);
        // A failing seed does not stop the loop; every seed of the range is run and reported.
        EXPECT_TRUE(outcome.failures.isEmpty()) << "seed " << seed << "\n" << failureText(schedule, outcome).toStdString();
    }
}

// Defaults give seeds 1 to 200 with 80 steps each, twice the length of the regular run.
TEST(SyncSimulation, DISABLED_ManySeeds)
{
    const int first = envInt("TOLVA_SIM_FIRST_SEED", 1);
    const int count = envInt("TOLVA_SIM_SEEDS", 200);
    const int steps = envInt("TOLVA_SIM_STEPS", 80);
    for (int seed = first; seed < first + count; ++seed) {
        const std::vector<Step> schedule = randomSchedule(quint32(seed), steps);
        const Outcome outcome = run(schedule);
        EXPECT_TRUE(outcome.failures.isEmpty()) << "seed " << seed << "\n" << failureText(schedule, outcome).toStdString();
    }
}

// By hand: TOLVA_SIM_SHRINK_SEED=<seed> (and TOLVA_SIM_STEPS) prints the shortest schedule found
// by dropping steps that still fails, the start of a named case. TOLVA_SIM_SHRINK_MATCH=<text>
// keeps the first failure that holds the text instead of the first one.
TEST(SyncSimulation, DISABLED_ShrinkSeed)
{
    const int seed = envInt("TOLVA_SIM_SHRINK_SEED", 0);
    if (seed <= 0)
        GTEST_SKIP() << "TOLVA_SIM_SHRINK_SEED is not set";
    // The step count defaults to 40, the same as RandomSchedulesConverge, so a seed seen failing
    // there shrinks from the same schedule.
    std::vector<Step> schedule = randomSchedule(quint32(seed), envInt("TOLVA_SIM_STEPS", 40));
    const QStringList found = run(schedule).failures;
    // Shrinking needs a failure to keep; a seed whose schedule holds stops here.
    ASSERT_FALSE(found.isEmpty()) << "seed " << seed << " holds";
    // The same fault: its first failure (or the first that matches), figures aside.
    const char *match = std::getenv("TOLVA_SIM_SHRINK_MATCH");
    // Without TOLVA_SIM_SHRINK_MATCH the first failure is the one the shrunk schedule must keep
    // reproducing.
    QString chosen = found.front();
    if (match && *match) {
        const auto it = std::find_if(found.begin(), found.end(), [&](const QString &f) { return f.contains(QString::fromUtf8(match)); });
        ASSERT_NE(it, found.end()) << "no failure of seed " << seed << " holds " << match;
        chosen = *it;
    }
    // Digits are replaced by '#' so that runs whose failures differ only in figures count as the
    // same fault: "card 12 off by 3" and "card 7 off by 1" both read "card # off by #".
    static const QRegularExpression figures(QStringLiteral("[0-9]+"));
    // replace works in place, so chosen itself is rewritten; only fault is used after this.
    const QString fault = chosen.replace(figures, QStringLiteral("#"));
    const auto same = [&](const Outcome &o) {
        // Taken by value because replace modifies the string and the outcome is const.
        for (QString f : o.failures) {
            if (f.replace(figures, QStringLiteral("#")) == fault)
                return true;
        }
        return false;
    };
    // Runs of steps first, halving their length, then single steps until none can go: a long
    // schedule loses most of its steps in a few runs.
    for (size_t chunk = std::max<size_t>(1, schedule.size() / 2);; chunk = std::max<size_t>(1, chunk / 2)) {
        bool shrunk = false;
        // Windows are tried from the end towards the start, so removing one leaves the indices of
        // the windows still to try unchanged.
        for (size_t end = schedule.size(); end > 0;) {
            // The first window may be shorter than chunk: 40 steps with chunk 15 try [25,40),
            // [10,25), then [0,10).
            const size_t start = end > chunk ? end - chunk : 0;
            std::vector<Step> shorter = schedule;
            shorter.erase(shorter.begin() + std::ptrdiff_t(start), shorter.begin() + std::ptrdiff_t(end));
            // Every try reruns the whole simulation, and a removal is kept only while the same
            // fault, figures aside, still appears.
            if (same(run(shorter))) {
                schedule = std::move(shorter);
                shrunk = true;
            }
            end = start;
        }
        // A pass at a larger chunk that removes nothing still goes on to smaller chunks; the loop
        // ends only when single-step removal leaves the schedule as it was.
        if (chunk == 1 && !shrunk)
            break;
    }
    // The final schedule is run once more so the report carries its own failures and log;
    // ADD_FAILURE always fires, since the printed schedule is the output this test exists for.
    const Outcome outcome = run(schedule);
    ADD_FAILURE() << "seed " << seed << " shrunk\n" << failureText(schedule, outcome).toStdString();
}

TEST(SyncSimulation, DISABLED_OneSeed)
{
    // Defaults replay seed 1 with 40 steps; set TOLVA_SIM_STEPS to the count of the run the seed
    // came from to get the same schedule.
    const int seed = envInt("TOLVA_SIM_SEED", 1);
    const std::vector<Step> schedule = randomSchedule(quint32(seed), envInt("TOLVA_SIM_STEPS", 40));
    const Outcome outcome = run(schedule);
    EXPECT_TRUE(outcome.failures.isEmpty()) << "seed " << seed << "\n" << failureText(schedule, outcome).toStdString();
}
