#pragma once

// A deterministic simulation of several devices synchronising one learner's courses through the
// trial server, in process. Each device is a real course database in the test's temporary folder,
// written through the application's repositories and synchronised with runSync. A schedule of
// steps (the learner's operations, exchanges, faults) is made from a seed or written by hand; after
// it every device synchronises until nothing new comes, and the databases and the server are
// checked against a model of what each device added.
//
// Time is a fake clock (each device may run a day or months off the world's, which is the
// server's) and the exchange's deadline a fake timer: nothing sleeps.

#include "core/clock.h"
#include "features/course_database/app_database.h"
#include "support/local_sync_server.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolva::test::sim {

// A fault of one exchange of a synchronisation run (the first exchange is 0, a follow-up 1...).
enum class Fault {
    none,
    lostAnswer,     // the server stored the exchange; its answer never comes (the deadline passes)
    killStored,     // the application dies once the server stored, before the answer is applied
    killApplying,   // the application dies while the answer is applied (rolled back)
    failed,         // the exchange fails before the server stores it, then the application dies
    serverFlag,     // the answer asks the device to take everything again
    clientFlag,     // the answer asks the device to send everything again
    overlap,        // the answer waits while device `account` synchronises, then comes
    writeDuring,    // the learner adds `value` seconds of foreground time while the answer travels
    hostileRows,    // the answer also holds rows no device may write (ids past a device's range,
                    // values against their columns): they are left out, the run ends well
};

enum class Op {
    appTime,      // foreground time (dailyAppTime, TotalAppTime)
    answer,       // a content card answered in a session (card_stat, nbCardReviewed, lastReviewDate)
    makeCard,     // an own card, in an own category when the device has one
    editCard,     // a new translation of an own card this device made
    answerOwn,    // an own card this device made answered
    makeCategory, // an own category
    favourite,    // a content card's favourite flag flipped
    sync,         // a synchronisation run, with `fault` at exchange `at`
    signOut,
    signIn,       // `account`: the same or another one (after a sign-out: no switch)
    switchCourse, // the other course becomes current (a database of its own)
    clockBehind,  // the device's clock runs a day behind (`value` 1), three months behind (2) or
                  // ahead (3), or right again (0)
    upgrade,      // the database forgets what a newer release keeps about the account's keys
                  // (not while the server holds another device's claim over one of its own)
    usage,        // an application start (TotalAppUsages)
    openForm,     // the card form opens on an own card this device made and stays open: the
                  // next editCard of that card saves through it (following moved cards)
};

struct Step {
    int device = 0;
    Op op = Op::sync;
    qint64 value = 0;            // seconds, answer grade, clock flag
    Fault fault = Fault::none;
    int at = 0;                  // the exchange the fault hits
    int account = 0;             // signIn: the account; Fault::overlap: the other device
    qint64 advanceMinutes = 7;   // the world's clock moves before the step
};

QString describe(const Step &step);
QString describe(const std::vector<Step> &schedule);

// A random schedule for `devices` devices and `accounts` accounts.
std::vector<Step> randomSchedule(quint32 seed, int steps, int devices = 3, int accounts = 2);

struct Outcome {
    QStringList failures; // empty: the simulation holds
    QString log;          // what ran
};

struct Options {
    int devices = 3;
    int accounts = 2;
    // Day boundaries are crossed on purpose; the world starts at this local time.
    qint64 startMs = 0;
};

// Runs the schedule on fresh devices and a fresh server; answers what the checks found.
Outcome run(const std::vector<Step> &schedule, Options options = {});

} // namespace tolva::test::sim
