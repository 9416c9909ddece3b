// The next occurrence of a repeating todo.
#include <gtest/gtest.h>

#include "todo/repeat.h"

namespace sarn::todo {
namespace {

// Runs nextOccurrence over a table of a day, a rule and today's date, and checks the next day and
// the rule handed on to it. Short names such as "monthly" and long velto rules go through the same
// call. The handed-on rule carries state from one occurrence to the next, namely the wanted day of
// the month and the remaining count. A second test pins the messages of the exceptions for rules
// that can't be used.
TEST(NextOccurrence, Table) {
  struct Case {
    // On the schedule basis the next day counts from here even if today is later: daily from
    // 2026-10-20 gives 2026-10-21 although today is the 25th.
    const char* day;
    const char* rule;
    const char* today;
    const char* next;  // nullptr: the series ends
    // nullptr leaves the rule unchecked. The anchor is why a rule gets rewritten: January 31 falls
    // back to February 28, and only the stored 31 brings the next one to March 31 instead of the
    // 28th.
    const char* rewritten;
  } cases[] = {
      {"2026-01-31", "monthly", "2026-01-31", "2026-02-28",
       R"(velto:{"unit":"month","interval":1,"basis":"schedule","anchor":31})"},
      {"2026-02-28", R"(velto:{"unit":"month","interval":1,"basis":"schedule","anchor":31})", "2026-03-01",
       "2026-03-31", R"(velto:{"unit":"month","interval":1,"basis":"schedule","anchor":31})"},
      {"2026-10-16", "weekdays", "2026-10-16", "2026-10-19",  // Friday → Monday
       R"(velto:{"unit":"weekdays","interval":1,"basis":"schedule"})"},
      {"2026-10-16", R"(velto:{"unit":"weekdays","interval":3,"basis":"schedule"})", "2026-10-16", "2026-10-21",
       R"(velto:{"unit":"weekdays","interval":3,"basis":"schedule"})"},
      {"2026-10-17", "weekdays", "2026-10-17", "2026-10-19", nullptr},  // Saturday → Monday
      {"2026-10-20", "daily", "2026-10-25", "2026-10-21", R"(velto:{"unit":"day","interval":1,"basis":"schedule"})"},
      {"2026-10-20", "weekly", "2026-10-20", "2026-10-27", nullptr},
      {"2024-02-29", "yearly", "2024-02-29", "2025-02-28",
       R"(velto:{"unit":"year","interval":1,"basis":"schedule","anchor":29})"},
      {"2026-11-30", R"(velto:{"unit":"month","interval":3,"basis":"schedule"})", "2026-11-30", "2027-02-28",
       R"(velto:{"unit":"month","interval":3,"basis":"schedule","anchor":30})"},
      {"2026-04-30", R"(velto:{"unit":"month","interval":1,"basis":"schedule","anchor":"last"})", "2026-04-30",
       "2026-05-31", R"(velto:{"unit":"month","interval":1,"basis":"schedule","anchor":"last"})"},
      // Completion basis: counted from the day it was finished, no anchor added.
      {"2026-10-01", R"(velto:{"unit":"day","interval":2,"basis":"completion"})", "2026-10-20", "2026-10-22",
       R"(velto:{"unit":"day","interval":2,"basis":"completion"})"},
      {"2026-10-01", R"(velto:{"unit":"month","interval":1,"basis":"completion"})", "2026-10-20", "2026-11-20",
       R"(velto:{"unit":"month","interval":1,"basis":"completion"})"},
      // Without a day the base is today.
      {"", "weekly", "2026-10-20", "2026-10-27", nullptr},
      // The count goes down; 1 ends the series.
      {"2026-10-20", R"(velto:{"unit":"day","interval":1,"basis":"schedule","remaining":3})", "2026-10-20",
       "2026-10-21", R"(velto:{"unit":"day","interval":1,"basis":"schedule","remaining":2})"},
      {"2026-10-20", R"(velto:{"unit":"day","interval":1,"basis":"schedule","remaining":1})", "2026-10-20", nullptr,
       nullptr},
      // Past `until` there is none; on it there still is.
      {"2026-10-20", R"(velto:{"unit":"week","interval":1,"basis":"schedule","until":"2026-10-27"})", "2026-10-20",
       "2026-10-27", R"(velto:{"unit":"week","interval":1,"basis":"schedule","until":"2026-10-27"})"},
      {"2026-10-21", R"(velto:{"unit":"week","interval":1,"basis":"schedule","until":"2026-10-27"})", "2026-10-21",
       nullptr, nullptr},
  };
  for (const auto& c : cases) {
    auto next = nextOccurrence(c.day, c.rule, c.today);
    // The end of a series is an empty result, not an exception, so there is no day or rule left to
    // compare.
    if (!c.next) {
      EXPECT_FALSE(next) << c.day << " " << c.rule;
      continue;
    }
    // This must stop the test on failure, since the lines below dereference next.
    ASSERT_TRUE(next) << c.day << " " << c.rule;
    EXPECT_EQ(next->day, c.next) << c.day << " " << c.rule;
    if (c.rewritten) {
      EXPECT_EQ(next->rule, c.rewritten) << c.day << " " << c.rule;
    }
  }
}

TEST(NextOccurrence, BadRulesKeepTheirMessages) {
  // Copies the text out as a std::string, because what() points into an exception that is gone
  // once the handler ends. The other return spells out the same type so that the lambda has a
  // single return type.
  auto message = [](const char* rule) {
    try {
      nextOccurrence("2026-10-20", rule, "2026-10-20");
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message("fortnightly"), "Choose a supported repeat rule");
  // An interval must be at least 1 here: a long rule with 0 gets another message than an unknown
  // short name.
  EXPECT_EQ(message(R"(velto:{"unit":"day","interval":0,"basis":"schedule"})"), "Invalid repeat rule");
  EXPECT_EQ(message(R"(velto:{"unit":"month","interval":1,"basis":"schedule","anchor":32})"), "Invalid monthly day");
}

}  // namespace
}  // namespace sarn::todo
