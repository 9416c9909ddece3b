/*
 * Checks conversions in both directions between text and durations: typed input is read as whole
 * minutes, and numbers are written out as clock, elapsed-time and label text. The cases pair an
 * input with its exact result, and an empty optional stands for text that is refused.
 */
#include "text/durations.h"

#include <gtest/gtest.h>

namespace sarn {
namespace {

TEST(ParseDuration, Table) {
  // A bare whole number is read by its size: 12 means hours and gives 720, while 13 stays 13
  // minutes.
  struct Case {
    const char* text;
    std::optional<std::int64_t> want;
  } cases[] = {
      {"1:30", 90},       {"1:75", 135},       {"0:00", {}},        {"123:00", {}},
      {"1:5", {}},        {"1h30", 90},        {"1h 30m", 90},      {"1H30M", 90},
      {"1,5h", 90},       {"1.5h", 90},        {"2h5m", 125},       {"2h", 120},
      {"1hm", {}},        {"1h 30min", {}},    {"1h300", {}},       {"45m", 45},
      {"90 min", 90},     {"1.5m", {}},        {"1.5", 90},         {"0,25", 15},
      {"2", 120},         {"12", 720},         {"13", 13},          {"45", 45},
      {"0", {}},          {"", {}},            {"   ", {}},          {"abc", {}},
      {"-5", {}},         {"1.", {}},          {".5", {}},          {"0.001", 0},
      {"1e3", {}},        {"m", {}},           {"min", {}},
      // far too large to be a count of minutes
      {"99999999999999999999h", {}},
      {std::string(400, '9').append("h").c_str(), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseDuration(c.text), c.want) << c.text;
}

TEST(DurationTexts, Table) {
  EXPECT_EQ(clockDuration(45), "0:45");
  EXPECT_EQ(clockDuration(725), "12:05");
  // Rounding comes before the split, so 59.6 carries over to 1:00 and never shows as 0:60.
  EXPECT_EQ(clockDuration(59.6), "1:00");
  EXPECT_EQ(clockDuration(1560), "26:00");
  EXPECT_EQ(elapsedText(42), "0:00:42");
  EXPECT_EQ(elapsedText(3723.9), "1:02:03");
  EXPECT_EQ(elapsedText(-5), "0:00:00");
  EXPECT_EQ(elapsedText(360000), "100:00:00");
  EXPECT_EQ(minutesText(45), "45 min");
  EXPECT_EQ(minutesText(65), "1 h 05");
  EXPECT_EQ(minutesText(120), "2 h 00");
  EXPECT_EQ(durationLabel(45), "45 min");
  EXPECT_EQ(durationLabel(120), "2 h");
  EXPECT_EQ(durationLabel(90), "1,5 h");
  // 100 / 60 is 1.666…, rounded to two decimals.
  EXPECT_EQ(durationLabel(100), "1,67 h");
}

}  // namespace
}  // namespace sarn
