/*
 * Pins the number-text helpers. realText and plainRealText keep a decimal point on whole values,
 * and plainRealText writes large and tiny values in positional digits rather than exponent form
 * and prints infinity as Infinity. parseIntegerText accepts only an optional sign followed by
 * ASCII digits whose value fits in a qint64.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace tolva {
namespace {

TEST(NumberText, RealsKeepTheirPointAndIntegersAreReadOnlyFromPlainDigits)
{
    EXPECT_EQ(realText(1.0), QStringLiteral("1.0"));
    EXPECT_EQ(realText(1.15), QStringLiteral("1.15"));
    EXPECT_EQ(realText(-3.0), QStringLiteral("-3.0"));

    const struct {
        double value;
        const char *text;
    } plain[] = {
        {1.0, "1.0"},
        {1.15, "1.15"},
        {-3.0, "-3.0"},
        {1.7e12, "1700000000000.0"},
        {1734567890123.0, "1734567890123.0"},
        {1e-05, "0.00001"},
        {-2.5e-7, "-0.00000025"},
        {1e21, "1000000000000000000000.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
    };
    // 0.1 + 0.2 is printed with every digit needed to tell it apart from 0.3, not rounded to 0.3.
    for (const auto &c : plain)
        EXPECT_EQ(plainRealText(c.value), QString::fromLatin1(c.text)) << c.text;

    const struct {
        const char *text;
        std::optional<qint64> value;
    } cases[] = {
        {"12", 12},
        {"-3", -3},
        {"+7", 7},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"0x1F", std::nullopt},
        {"1e3", std::nullopt},
        {"1.0", std::nullopt},
        {"+-1", std::nullopt},
        {"١٢", std::nullopt}, // other scripts' digits are not ours
    };
    // Leading zeros and one plus sign are accepted. Whitespace, hex, exponents, a fraction,
    // doubled signs, non-ASCII digits and a value one past qint64's maximum all give nullopt
    // rather than a clamped or partial number.
    for (const auto &c : cases)
        EXPECT_EQ(parseIntegerText(QString::fromUtf8(c.text)), c.value) << c.text;
}

} // namespace
} // namespace tolva
