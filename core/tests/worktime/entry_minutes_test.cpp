// The balance's quick reading of an entry's minutes agrees with the time
// rules' own, for the common instant form and for everything else.
#include <gtest/gtest.h>

#include "time/entry_rules.h"
#include "worktime/entry_minutes.h"

namespace sarn::work {
namespace {

TEST(StoppedEntryMinutes, AgreesWithTheTimeRules) {
  const char* const pairs[][2] = {
      {"2027-01-04T09:00:00+01:00", "2027-01-04T10:30:29+01:00"},
      {"2027-01-04T09:00:00+01:00", "2027-01-04T10:30:30+01:00"},
      {"2027-03-28T01:30:00+01:00", "2027-03-28T04:30:00+02:00"},
      {"2027-01-04T23:00:00Z", "2027-01-05T01:00:00-05:30"},
      {"2028-02-29T08:00:00+00:00", "2028-02-29T09:00:00+00:00"},
      {"2027-02-29T08:00:00+00:00", "2027-03-01T09:00:00+00:00"},  // no such day
      {"2027-01-04T10:00:00+01:00", "2027-01-04T09:00:00+01:00"},  // ends before it starts
      {"2027-01-04T09:00+01:00", "2027-01-04T10:00+01:00"},        // without seconds
      {"2027-01-04T24:00:00+01:00", "2027-01-05T01:00:00+01:00"},
      {"2027-13-04T09:00:00+01:00", "2027-13-04T10:00:00+01:00"},
      {"2027-01-04T09:00:00+24:00", "2027-01-04T10:00:00+01:00"},
      {"2027-01-04 09:00:00+01:00", "2027-01-04T10:00:00+01:00"},
      {"2027-02-30T09:00:00+01:00", "2027-02-30T10:00:00+01:00"},  // the same day, but no such day
      {"2027-01-04T09:00:00+01:00", "2027-01-04T10:00:00Z"},       // the same day, offsets apart
      {"2027-01-04T09:00:00Z", "2027-01-04T09:00:59Z"},
      {"2027-12-31T23:30:00+01:00", "2028-01-01T00:30:00+01:00"},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(std::string(p[0]) + " to " + p[1]);
    const Json entry = Json::object({{"date", "2027-01-04"}, {"start", p[0]}, {"end", p[1]}});
    EXPECT_EQ(stoppedEntryMinutes(entry), time::entryMinutes(entry));
  }
  // Entries logged as a duration, and the half-timed forms that fall back on it.
  const Json logged[] = {
      Json::object({{"date", "2027-01-04"}, {"minutes", 95}}),
      Json::object({{"date", "2027-01-04"}, {"hours", 1.5}}),
      Json::object({{"date", "2027-01-04"}, {"minutes", 20}, {"hours", 1.5}}),
      Json::object({{"date", "2027-01-04"}, {"minutes", "95"}, {"hours", 2}}),
      Json::object({{"date", "2027-01-04"}, {"start", nullptr}, {"end", "2027-01-04T10:00:00Z"}, {"minutes", 30}}),
      Json::object({{"date", "2027-01-04"}, {"start", "2027-01-04T09:00:00Z"}, {"minutes", 30}}),
      Json::object({{"date", "2027-01-04"}, {"start", "not a time"}, {"end", "2027-01-04T10:00:00Z"}, {"minutes", 30}}),
      Json::object({{"date", "2027-01-04"}}),
  };
  for (const auto& entry : logged) {
    SCOPED_TRACE(entry.dump());
    EXPECT_EQ(stoppedEntryMinutes(entry), time::entryMinutes(entry));
  }
  EXPECT_EQ(stoppedEntryMinutes(logged[0]), 95);
  EXPECT_EQ(stoppedEntryMinutes(logged[1]), 90);
}

}  // namespace
}  // namespace sarn::work
