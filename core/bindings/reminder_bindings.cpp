// The reminders of working time in the function table: whether one is due
// now, and the reminders' settings as Settings shows them.
#include "bindings/state_arg.h"
#include "bindings/table.h"
#include "worktime/reminders.h"

namespace sarn::bindings {

void bindWorkReminders(Table& t) {
  // workReminder(vault, now, settings, memory, open?): {due: reminder | null,
  // holds}. `now` is an instant with its offset; `settings` and `memory` are
  // the stored preferences as they are (anything unreadable is the default);
  // `open` {kind, key} is a reminder shown earlier, and `holds` says whether
  // it is still about what is true now (null without one).
  t.add("workReminder", 4, 5, [](const Json& a) {
    const auto facts = work::reminderFacts(*stateArg(a, 0), argString(a, 1));
    const auto due = work::dueReminder(work::reminderSettingsOf(arg(a, 2)), facts, work::reminderMemoryOf(arg(a, 3)));
    Json holds;
    if (a.size() > 4 && a[4].is_object()) {
      const Json& open = a[4];
      const auto kind = open.find("kind");
      const auto key = open.find("key");
      if (kind != open.end() && kind->is_string() && key != open.end() && key->is_string())
        holds = work::reminderHolds(kind->get<std::string>(), key->get<std::string>(), facts);
    }
    return Json::object({{"due", due ? work::toJson(*due) : Json()}, {"holds", holds}});
  });
  // workReminderSettings(stored): {settings: {idle: {on, minutes}, running: {on, hours}},
  // choices: {minutes, hours}}.
  t.add("workReminderSettings", 1, 1, [](const Json& a) {
    Json minutes = Json::array();
    for (const int m : work::kIdleMinutesChoices) minutes.push_back(m);
    Json hours = Json::array();
    for (const int h : work::kRunningHoursChoices) hours.push_back(h);
    return Json::object({{"settings", work::toJson(work::reminderSettingsOf(arg(a, 0)))},
                         {"choices", Json::object({{"minutes", std::move(minutes)}, {"hours", std::move(hours)}})}});
  });
}

}  // namespace sarn::bindings
