/*
 * Checks how a local date and time is joined to a UTC offset, split from it again and turned into
 * epoch milliseconds, and which offset a zone's rules give for a wall time. The join, split and
 * millisecond tests use only the offset in the text. The offsetAt test depends on the process's
 * zone, so it runs in a fixture that sets one explicitly.
 */
#include "text/instants.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "records/op_error.h"
#include "support/zone.h"

namespace sarn {
namespace {

// Returns the refusal's message, or an empty string when the join succeeds. No expected message is
// empty, so an input accepted by mistake fails the comparison in the table.
std::string failure(std::string_view local, std::string_view offset) {
  try {
    joinLocalAndOffset(local, offset);
  } catch (const OpError& e) {
    EXPECT_EQ(e.code, "invalid");
    return e.message;
  }
  return "";
}

TEST(JoinLocalAndOffset, AcceptedForms) {
  EXPECT_EQ(joinLocalAndOffset("2026-10-19T09:00", "Z"), "2026-10-19T09:00:00+00:00");
  EXPECT_EQ(joinLocalAndOffset("2026-10-19T09:00:30", "+02:00"), "2026-10-19T09:00:30+02:00");
  EXPECT_EQ(joinLocalAndOffset("2026-10-19T23:59:59", "-14:00"), "2026-10-19T23:59:59-14:00");
  EXPECT_EQ(joinLocalAndOffset("2026-10-19T00:00", "+14:00"), "2026-10-19T00:00:00+14:00");
  EXPECT_EQ(joinLocalAndOffset("2026-10-19T00:00", "+05:45"), "2026-10-19T00:00:00+05:45");
}

TEST(JoinLocalAndOffset, Refusals) {
  const std::string date = "Choose a valid date and time.";
  const std::string clock = "Choose a valid clock time.";
  const std::string offset = "Use a UTC offset such as +02:00, from -14:00 to +14:00.";
  struct Case {
    const char* local;
    const char* offset;
    // A reference is enough here because the three message strings are declared before the table
    // and outlive it.
    const std::string& message;
  } cases[] = {
      {"", "+02:00", date},
      {"2026-10-19", "+02:00", date},
      {"2026-02-30T09:00", "+02:00", date},
      {"2026-10-19 09:00", "+02:00", date},
      {"2026-10-19T9:00", "+02:00", date},
      {"2026-10-19T09:00:5", "+02:00", date},
      {"2026-10-19T09:00+02:00", "+02:00", date},
      {"2026-10-19T24:00", "+02:00", clock},
      {"2026-10-19T09:60", "+02:00", clock},
      {"2026-10-19T09:00:60", "+02:00", clock},
      {"2026-10-19T09:00", "+14:30", offset},
      {"2026-10-19T09:00", "+15:00", offset},
      {"2026-10-19T09:00", "+02:60", offset},
      {"2026-10-19T09:00", "02:00", offset},
      {"2026-10-19T09:00", "+2:00", offset},
      {"2026-10-19T09:00", "", offset},
      {"2026-10-19T09:00", "z", offset},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(c.local, c.offset), c.message) << c.local << " " << c.offset;
}

TEST(SplitLocalAndOffset, Forms) {
  auto a = splitLocalAndOffset("2026-10-19T09:00:00+02:00");
  EXPECT_EQ(a.local, "2026-10-19T09:00:00");
  EXPECT_EQ(a.offset, "+02:00");
  auto b = splitLocalAndOffset("2026-10-19T09:00:00Z");
  EXPECT_EQ(b.local, "2026-10-19T09:00:00");
  EXPECT_EQ(b.offset, "+00:00");
}

TEST(InstantMs, OffsetsAcrossAClockChange) {
  // 23:30 in summer time to 00:30 in winter time, the night the clocks go back.
  auto start = instantMs("2026-10-24T23:30:00+02:00");
  auto end = instantMs("2026-10-25T00:30:00+01:00");
  ASSERT_TRUE(start && end);
  // 23:30+02:00 is 21:30 UTC and 00:30+01:00 is 23:30 UTC, so two hours passed although the wall
  // clocks differ by one.
  EXPECT_EQ((*end - *start) / 60000, 120);
  EXPECT_EQ(instantMs("1970-01-01T01:00:00+01:00"), 0);
  EXPECT_EQ(instantMs("1970-01-01T00:00:00Z"), 0);
  // Without an offset the text names no single instant, so the result is empty and no zone is
  // assumed.
  EXPECT_EQ(instantMs("2026-10-19T09:00:00"), std::nullopt);
  EXPECT_EQ(instantMs("2026-02-30T09:00:00+01:00"), std::nullopt);
  EXPECT_EQ(instantMs("2026-10-19T09:00:00+15:00"), std::nullopt);
  EXPECT_EQ(instantMs("Z"), std::nullopt);
}

// Runs the body with the process's zone set to `zone`, then restores it.
class ZoneTest : public ::testing::Test {
 protected:
  void use(const char* zone) { sarn::testing::ZoneGuard::use(zone); }

 private:
  // A member is built before each test body, so tests start in UTC until they call use(). The
  // sarn::testing namespace is also why the base class is written ::testing::Test with leading
  // colons.
  sarn::testing::ZoneGuard guard_{"UTC"};
};

TEST_F(ZoneTest, OffsetAtFollowsTheLocalRules) {
  use("Europe/Ljubljana");
  EXPECT_EQ(offsetAt("2026-07-01", "12:00"), "+02:00");
  EXPECT_EQ(offsetAt("2026-01-15", "12:00"), "+01:00");
  EXPECT_EQ(offsetAt("2026-10-24", "23:30"), "+02:00");
  // 04:00 on the day the clocks go back lies after the change, so it already has the winter
  // offset.
  EXPECT_EQ(offsetAt("2026-10-25", "04:00"), "+01:00");
  use("America/St_Johns");
  EXPECT_EQ(offsetAt("2026-01-15", "9:00"), "-03:30");
  use("UTC");
  EXPECT_EQ(offsetAt("2026-07-01", "12:00"), "+00:00");
  EXPECT_THROW(offsetAt("2026-02-30", "12:00"), std::invalid_argument);
}

}  // namespace
}  // namespace sarn
