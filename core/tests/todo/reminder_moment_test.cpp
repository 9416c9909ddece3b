// When a reminder fires.
#include <gtest/gtest.h>

#include "todo/lifecycle.h"

namespace sarn::todo {
namespace {

// Feeds reminders to reminderMoment against four items: one with a start time, one all-day, one
// with only a day and one with no plan. An absolute time or a snooze is used as it stands. An
// offset in minutes counts from the start, from 09:00 on a bare date, or from the deadline if the
// reminder says so. Without a date to count from there is no moment.
TEST(ReminderMoment, Table) {
  const Json timed = {{"id", "item:a"}, {"type", "item"}, {"title", "A"},
                      {"task", {{"status", "todo"}, {"done", nullptr}, {"deadline", "2026-10-30"}}},
                      {"time", {{"start", "2026-10-21T14:00:00"}, {"end", "2026-10-21T15:00:00"}, {"allDay", false}}}};
  const Json allDay = {{"id", "item:b"}, {"type", "item"}, {"title", "B"},
                       {"time", {{"start", "2026-10-22"}, {"end", "2026-10-23"}, {"allDay", true}}}};
  const Json dayOnly = {{"id", "item:c"}, {"type", "item"}, {"title", "C"},
                        {"task", {{"status", "todo"}, {"done", nullptr}, {"day", "2026-10-24"}}}};
  const Json unplanned = {{"id", "item:d"}, {"type", "item"}, {"title", "D"},
                          {"task", {{"status", "todo"}, {"done", nullptr}}}};
  struct Case {
    const Json* item;
    // A snooze wins over the offset: 14:00 minus 15 would be 13:45, yet the row with snoozed 13:55
    // expects 13:55.
    Json reminder;
    std::optional<std::string> moment;
  } cases[] = {
      {&timed, {{"at", "2026-10-20T08:00"}}, "2026-10-20T08:00:00"},
      {&timed, {{"offset", -15}}, "2026-10-21T13:45:00"},
      {&timed, {{"offset", -60}, {"from", "deadline"}}, "2026-10-30T08:00:00"},
      {&timed, {{"offset", -15}, {"snoozed", "2026-10-21T13:55"}}, "2026-10-21T13:55:00"},
      {&allDay, {{"offset", 30}}, "2026-10-22T09:30:00"},
      {&dayOnly, {{"offset", -1440}}, "2026-10-23T09:00:00"},
      {&unplanned, {{"offset", -15}}, std::nullopt},
      {&unplanned, {{"offset", -15}, {"from", "deadline"}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(reminderMoment(*c.item, c.reminder), c.moment) << c.reminder.dump();
}

}  // namespace
}  // namespace sarn::todo
