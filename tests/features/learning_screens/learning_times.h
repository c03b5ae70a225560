#pragma once

// The fixed "now" of the learning tests, in seconds since the epoch, and a day in seconds.
namespace tolva::test {
constexpr double kNow = 1'700'000'000.0;
constexpr double kDay = 86400.0;
} // namespace tolva::test
