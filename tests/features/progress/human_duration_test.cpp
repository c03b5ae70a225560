#include "features/progress/human_duration.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace tolva;

namespace {

DurationUnits englishDurationUnits()
{
    return DurationUnits::from(AppLocalizationsEn());
}

DurationUnits polishDurationUnits()
{
    return DurationUnits::from(AppLocalizationsPl());
}

TEST(HumanDuration, AccordsTheUnitWordWithItsCount)
{
    struct Case {
        qint64 count;
        const char *word;
        const char *expected;
    };
    const Case cases[] = {
        {1, "day(s)", "day"},      {2, "day(s)", "days"},     {0, "day(s)", "day"},       {-3, "day(s)", "days"},
        {5, "d(zień|ni)", "dni"},  {1, "d(zień|ni)", "dzień"}, {2, "Tag(e)", "Tage"},     {7, "heure", "heure"},
        {2, " day (s) ", "days"},  {2, "x()", "x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(accordUnit(c.count, QString::fromUtf8(c.word)), QString::fromUtf8(c.expected)) << c.word << " " << c.count;
}

TEST(HumanDuration, OneUnitTruncatesToTheLargestUnitReached)
{
    const DurationUnits en = englishDurationUnits();
    const std::pair<double, const char *> cases[] = {
        {0, "0 second"},    {1, "1 second"},   {59.9, "59 seconds"}, {60, "1 minute"},  {3599, "59 minutes"},
        {7200, "2 hours"},  {86399, "23 hours"}, {86400, "1 day"},   {172800, "2 days"},
    };
    for (const auto &[seconds, expected] : cases)
        EXPECT_EQ(secondsForHuman(seconds, en), QString::fromUtf8(expected)) << seconds;
}

TEST(HumanDuration, SeveralUnitsKeepHoursOnceThereAreDays)
{
    const DurationUnits en = englishDurationUnits();
    const std::pair<double, const char *> cases[] = {
        {3725, "1 hour, 2 minutes, 5 seconds"},
        {86400, "1 day, 0 hour, 0 second"},
        {45, "45 seconds"},
        {45.9, "45 seconds"},
        {90061, "1 day, 1 hour, 1 minute, 1 second"},
        {172860, "2 days, 0 hour, 1 minute, 0 second"},
        {0, "0 second"},
    };
    for (const auto &[seconds, expected] : cases)
        EXPECT_EQ(secondsForHuman2(seconds, en), QString::fromUtf8(expected)) << seconds;
}

TEST(HumanDuration, PolishWordsTakeTheirOwnEndings)
{
    const DurationUnits pl = polishDurationUnits();
    EXPECT_EQ(secondsForHuman(86400, pl), QStringLiteral("1 dzień"));
    EXPECT_EQ(secondsForHuman(5 * 86400, pl), QStringLiteral("5 dni"));
    // Words without a marker stay as they are.
    EXPECT_EQ(secondsForHuman2(2 * 86400 + 3600 + 5, pl), QStringLiteral("2 dni, 1 godz., 5 s"));
}

} // namespace
