/*
 * Decides when a card is shown again after each verdict, by rewriting the in-memory record in
 * place. updateCardAfterAnswer is the one entry point: it calls newInterval, getCardState,
 * newReviewDate, newEFactor and updateTime in a fixed order, so later steps see fields that
 * earlier steps already wrote. The clock and the random source are injected functions, which lets
 * the schedule be replayed with fixed values. PimsleurInterval is separate: a fixed table of
 * replay delays.
 */
#include "features/learning/srs.h"

#include "core/clock.h"
#include "core/errors.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <random>

namespace tolva {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kMaxIntervalDays = 36500.0;
constexpr double kMinEFactor = 1.3;
constexpr double kMaxCountedThinking = 60.0;

bool failed(int answer)
{
    return answer == 0 || answer == 1;
}

} // namespace

SrsCard SrsCard::defaultRecord()
{
    SrsCard c;
    c.eFactor = Srs::startEFactor;
    c.tState = 2;
    c.isDue = 1;
    return c;
}

// An empty function falls back to the default, so passing {} and passing nothing behave the same.
Srs::Srs(ClockFn clock, RandomFn random)
    : _clock(clock ? std::move(clock) : ClockFn(&Srs::defaultNow))
    , _random(random ? std::move(random) : RandomFn(&Srs::processRandom))
{
}

double Srs::defaultNow()
{
    return double(Clock::instance().nowMs()) / 1000.0;
}

// The generator is shared by every Srs that uses the default; the mutex serialises calls from any
// thread.
double Srs::processRandom()
{
    static std::mutex mutex;
    static std::mt19937_64 rng{std::random_device{}()};
    std::lock_guard lock(mutex);
    // 53 random bits: never reaches 1.0 (uniform_real_distribution can, through rounding).
    return double(rng() >> 11) * 0x1.0p-53;
}

// Since _random is in [0, 1), the result is in [min, max); for example 0.5 with (3, 5) gives 4.
double Srs::randomArbitrary(double min, double max) const
{
    return _random() * (max - min) + min;
}

void Srs::updateCardAfterAnswer(SrsCard &card, int answer) const
{
    // Order matters: newReviewDate and newEFactor read the interval written just before them, and
    // getCardState, newEFactor and updateTime read reponseNb before or after its increment as
    // placed here.
    const double now = _clock();
    card.previousInterval = card.interval;
    card.interval = newInterval(card, answer);
    card.previousDue = card.due;
    const QString state = getCardState(card);
    card.due = newReviewDate(card, answer, state);
    card.isDue = 0;
    card.previousEFactor = card.eFactor;
    card.eFactor = newEFactor(card, answer);
    card.reponseNb += 1;
    card.successiveRep = answer > 1 ? card.successiveRep + 1 : 0;
    updateTime(card);
    if (answer < 2)
        card.nbKO += 1;
    else
        card.nbOK += 1;
    if (card.firstViewTime == 0.0)
        card.firstViewTime = now;
    card.tState = card.reponseNb == 0 ? 2 : card.successiveRep != 0 ? 1 : 0;
}

double Srs::newInterval(const SrsCard &card, int answer) const
{
    // Days past the due time, counted only once the card has been answered; an early answer gives
    // 0.
    const double lateness = card.reponseNb != 0 ? std::max(0.0, (_clock() - card.due) / kSecondsPerDay) : 0.0;
    if (failed(answer))
        return 0.0;

    double value = 0.0;
    // First step: a difficult pass gives 0.333 to 0.5 days (8 to 12 hours), a good pass 3 to 5
    // days, a perfect pass 7 to 9 days.
    if (card.interval == 0.0) {
        // First step: a random interval from a fixed range, no fuzz on top.
        switch (answer) {
        case 2:
            value = randomArbitrary(0.333, 0.5);
            break;
        case 3:
            value = randomArbitrary(3.0, 5.0);
            break;
        case 4:
            value = randomArbitrary(7.0, 9.0);
            break;
        default:
            value = 0.0;
        }
    } else {
        // An interval from the difficult first step (0.333 to 0.5) grows from 1.75 days instead.
        // Example: interval 4, eFactor 2.5, good pass 2 days late gives (4 + 1) × 2.5 = 12.5, then
        // fuzz brings it to 11.875 to 13.125.
        const double base = (card.interval > 0.166 && card.interval < 0.5) ? 1.75 : card.interval;
        switch (answer) {
        case 2:
            value = (base + lateness / 4) * 1.2;
            break;
        case 3:
            value = (base + lateness / 2) * card.eFactor;
            break;
        case 4:
            value = (base + lateness) * card.eFactor * 1.3;
            break;
        default:
            value = base;
        }
        value *= randomArbitrary(0.95, 1.05);
    }
    return std::min(value, kMaxIntervalDays);
}

double Srs::newEFactor(const SrsCard &card, int answer) const
{
    // A card never answered starts from 2.5, whatever its stored factor. Example: interval 10,
    // factor 2.5, difficult pass gives 2.35; the result never drops below 1.3.
    const double ef = card.reponseNb == 0 ? startEFactor : card.eFactor;
    double result;
    if (card.interval < 7.0 && answer >= 0 && answer <= 2) {
        // A first-step failure, or a difficult pass on a short interval, keeps the factor.
        result = (card.successiveRep != 0 && answer != 2) ? ef - 0.2 : ef;
    } else {
        switch (answer) {
        case 0:
        case 1:
            result = ef - 0.2;
            break;
        case 2:
            result = ef - 0.15;
            break;
        case 4:
            result = ef + 0.1;
            break;
        default:
            result = ef;
        }
    }
    return std::max(kMinEFactor, result);
}

double Srs::newReviewDate(const SrsCard &card, int answer, const QString &state) const
{
    Q_UNUSED(state)
    if (failed(answer))
        return _clock();
    // Example: an interval of 2.5 days puts the due time 216000 s after now.
    return _clock() + card.interval * kSecondsPerDay;
}

QString Srs::getCardState(const SrsCard &card)
{
    if (card.reponseNb == 0)
        return QStringLiteral("N");
    // Exactly 21 days is still "Y".
    if (card.interval > 21.0)
        return QStringLiteral("M");
    return QStringLiteral("Y");
}

void Srs::updateTime(SrsCard &card)
{
    if (card.thinkingDuration > kMaxCountedThinking)
        return;
    const double previousAverage = card.averageDuration;
    card.totalDuration += card.thinkingDuration;
    // The first counted answer sets the average to its own time; later ones divide the total by
    // reponseNb, already incremented, so 10 s then 6 s gives 16 / 2 = 8.
    if (previousAverage == 0.0 || card.reponseNb == 0)
        card.averageDuration = card.thinkingDuration;
    else
        card.averageDuration = card.totalDuration / double(card.reponseNb);
}

std::optional<QDateTime> PimsleurInterval::getNextRevision(const QDateTime &from, int step, bool newCards)
{
    static constexpr std::array<qint64, 5> kDelaysMs{5000, 25000, 120000, 600000, 3600000};
    if (step < 1)
        throw ArgumentError(QStringLiteral("Invalid step: %1").arg(step));
    if (step > int(kDelaysMs.size()))
        return std::nullopt;
    // Example: step 2 outside new cards waits 25000 × 2 ms, that is 50 s.
    const qint64 delay = kDelaysMs[size_t(step - 1)] * (newCards ? 1 : 2);
    return from.addMSecs(delay);
}

} // namespace tolva
