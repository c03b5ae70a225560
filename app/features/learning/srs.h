#pragma once

// The spaced-repetition scheduler: after each verdict on a card it decides when the card is
// shown again. It only changes the in-memory record; the learning repository saves it.
//
//   auto stat = std::make_shared<SrsCard>(SrsCard::defaultRecord());
//   Srs srs;                         // application clock, process-wide random generator
//   srs.updateCardAfterAnswer(*stat, 3);
//
// Verdicts: 0 and 1 fail, 2 is a difficult pass, 3 a good pass, 4 a perfect pass.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace tolva {

class SqlRow;

// The scheduler's record of one card, mirroring its card_stat row. Times are seconds since
// the epoch (millisecond precision), intervals are days.
struct SrsCard {
    double interval = 0;
    double due = 0;
    double eFactor = 0;
    qint64 reponseNb = 0;
    qint64 successiveRep = 0;
    qint64 nbKO = 0;
    qint64 nbOK = 0;
    double firstViewTime = 0;
    qint64 tState = 0;
    qint64 isDue = 0;
    double thinkingDuration = 0;
    double totalDuration = 0;
    double averageDuration = 0;
    double previousInterval = 0;
    double previousDue = 0;
    double previousEFactor = 0;

    // The record of a card without a card_stat row: all zero but eFactor 2.5, tState 2, isDue 1.
    static SrsCard defaultRecord();
    // The record of one row of a query joined to card_stat; none when the row's eFactor is not
    // a number or is 0 (no card_stat row, or an unusable one). Non-numeric fields read as 0.
    static std::optional<SrsCard> fromStatRow(const SqlRow &row);

    bool operator==(const SrsCard &) const = default;
};

// Records are shared: a session, its retry queue and the repository change the same record,
// so a card answered "again" is scheduled from its new state the next time.
using SrsCardPtr = std::shared_ptr<SrsCard>;

class Srs {
public:
    // "Now" in seconds since the epoch.
    using ClockFn = std::function<double()>;
    // A uniformly distributed value in [0, 1).
    using RandomFn = std::function<double()>;

    static constexpr double startEFactor = 2.5;

    // Empty functions take the defaults: defaultNow and processRandom.
    explicit Srs(ClockFn clock = {}, RandomFn random = {});

    void updateCardAfterAnswer(SrsCard &card, int answer) const;
    double newInterval(const SrsCard &card, int answer) const;
    double newEFactor(const SrsCard &card, int answer) const;
    double newReviewDate(const SrsCard &card, int answer, const QString &state) const;
    // "N" never answered, "M" mature (interval above 21 days), "Y" young.
    static QString getCardState(const SrsCard &card);
    // Folds thinkingDuration into the totals; a thinking time above 60 s is not counted.
    static void updateTime(SrsCard &card);
    // A value in [min, max).
    double randomArbitrary(double min, double max) const;
    // The scheduler's "now".
    double now() const { return _clock(); }

    // The application clock in whole milliseconds, as seconds.
    static double defaultNow();
    // One generator for the whole process, seeded from the system's entropy at first use.
    static double processRandom();

private:
    ClockFn _clock;
    RandomFn _random;
};

// Fixed replay delays within one listening run (hands-free mode).
class PimsleurInterval {
public:
    // `from` plus the delay of `step` (1 to 5; 5 s, 25 s, 2 min, 10 min, 1 h), doubled unless
    // `newCards`; none above step 5. Throws ArgumentError for a step below 1.
    static std::optional<QDateTime> getNextRevision(const QDateTime &from, int step, bool newCards);
};

} // namespace tolva
