#include "text/money.h"

#include <gtest/gtest.h>

namespace sarn {
namespace {

TEST(MoneyText, Table) {
  struct Case {
    double cents;
    MoneyTextOptions options;
    const char* want;
  } cases[] = {
      {123456, {}, "1.234,56 €"},
      {-5, {}, "−0,05 €"},
      {-0.4, {}, "−0,00 €"},  // the sign comes from the unrounded value
      {0, {}, "0,00 €"},
      {100000, {.whole = true}, "1.000 €"},
      {99999, {.whole = true}, "999 €"},  // cents dropped, never rounded up
      {250, {.sign = true, .noSymbol = true}, "+2,50"},
      {-250, {.sign = true}, "−2,50 €"},
      {0, {.sign = true}, "0,00 €"},
      {123456789012, {}, "1.234.567.890,12 €"},
      {100, {}, "1,00 €"},
      {12.5, {}, "0,13 €"},
  };
  for (const auto& c : cases) EXPECT_EQ(moneyText(c.cents, c.options), c.want) << c.cents;
}

TEST(HoursText, Table) {
  EXPECT_EQ(hoursText(2.5), "2,5 h");
  EXPECT_EQ(hoursText(2), "2 h");
  EXPECT_EQ(hoursText(2, true), "2,0 h");
  EXPECT_EQ(hoursText(4.0 / 3), "1,33 h");
  EXPECT_EQ(hoursText(1.005), "1 h");  // 1.005 is stored a little below 1.005
  EXPECT_EQ(hoursText(0.25, true), "0,3 h");  // an exact half rounds up, as toFixed does
  EXPECT_EQ(hoursText(1.45, true), "1,4 h");  // 1.45 is stored a little below 1.45
  EXPECT_EQ(hoursText(0.125), "0,13 h");
}

TEST(ParseMoney, Table) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> want;
  } cases[] = {
      {"1.234,56", 123456},
      {"1,234.56", 123456},
      {"12,5", 1250},
      {"−12 €", -1200},
      {"-12", -1200},
      {"€ 1 234,5", 123450},
      {"1\xC2\xA0" "234,50", 123450},  // a non-breaking space between thousands
      {"1.234", 123400},  // a thousands separator, not decimals
      {"1.23", 123},
      {"0.234", {}},  // three decimals
      {"0.500", {}},
      {"1,234,56", {}},
      {"1.2.3", 12300},
      {"1.234.567,89", 123456789},
      {",5", 50},
      {"5,", 500},
      {".", {}},
      {"", {}},
      {"€", {}},
      {"-", {}},
      {"--5", {}},
      {"12a", {}},
      {"1,5,", {}},
      {"90071992547409", 9007199254740900},
      {"900719925474099", {}},  // beyond what a number holds exactly
      {"99999999999999999999999999", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseMoney(std::string_view(c.text)), c.want) << c.text;
  EXPECT_EQ(parseMoney(12.345), 1235);
  EXPECT_EQ(parseMoney(-0.5), -50);
  EXPECT_EQ(parseMoney(1e300), std::nullopt);
}

}  // namespace
}  // namespace sarn
