/*
 * Checks formatCount and formatCompactCount against exact expected strings across several locale
 * codes, one table per function, each row giving the locale, the number and the text with its
 * separators and suffix.
 */
#include "core/utils/count_format.h"

#include <gtest/gtest.h>

using namespace tolva;

TEST(FormatCount, GroupsDigitsTheLocaleWay)
{
    struct Case {
        const char *locale;
        qint64 count;
        QString text;
    };
    // U+00A0 is the no-break space and U+202F the narrow no-break space: French grouping expects
    // the narrow one, Polish the wider one.
    const QString nbsp(QChar(0x00A0)), nnbsp(QChar(0x202F));
    const std::vector<Case> cases = {
        {"en", 0, "0"},
        {"en", 1234, "1,234"},
        {"de", 1234, "1.234"},
        {"fr", 1234, "1" + nnbsp + "234"},
        {"it", 1234567, "1.234.567"},
        {"pt", 1234567, "1.234.567"},
        {"pl", 12345, "12" + nbsp + "345"},
        {"es", 12345, "12.345"},
        {"en", -42, "-42"},
    };
    // Each failure names its locale and count.
    for (const auto &c : cases)
        EXPECT_EQ(formatCount(c.count, QString::fromLatin1(c.locale)), c.text) << c.locale << " " << c.count;
}

TEST(FormatCompactCount, AbbreviatesWithTheSuffixesOfTheSevenLanguages)
{
    struct Case {
        const char *locale;
        double value;
        QString text;
    };
    const QString nbsp(QChar(0x00A0));
    // German leaves 1500 unabbreviated while English gives 1.5K, so where abbreviation starts
    // depends on the locale.
    const std::vector<Case> cases = {
        {"en", 0, "0"},
        {"en", 950, "950"},
        {"en", 1500, "1.5K"},
        {"en", 2000000, "2M"},
        {"de", 1500, "1500"},
        {"de", 2500000, "2,5" + nbsp + "Mio."},
        {"fr", 1500, "1,5" + nbsp + "k"},
        {"es", 1500, "1,5" + nbsp + "mil"},
        {"it", 2000000, "2" + nbsp + "Mln"},
        {"pl", 1500, "1,5" + nbsp + "tys."},
        {"pt", 1500, "1,5" + nbsp + "mil"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatCompactCount(c.value, QString::fromLatin1(c.locale)), c.text) << c.locale << " " << c.value;
}
