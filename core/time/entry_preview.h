#pragma once
// What a save of the entry editor would store, said before it is stored: the
// entry as `time.add` or `time.correct` would write it, one line that reads it
// back (date, times, duration, project, tags), the questions to ask first (an
// entry longer than 12 hours, a date more than a year ahead) and the week it
// lands in. Nothing is written.
#include <string>

#include "json/json.h"
#include "vault/state.h"

namespace sarn::time {

// Longer than this many minutes, an entry is asked about before it is saved.
inline constexpr double kLongEntryMinutes = 12 * 60;

// Days from the start's calendar day to the end's, each in its own offset:
// 0 for a session that ends on the day it began, 1 for one that ends the next
// day. 0 for entries without both ends.
int daysAcross(const Json& entry);

// "+1" for an entry that ends the next day, "+2" two days on; "" otherwise.
std::string nextDayMark(const Json& entry);

// "Saved to the week of 28 Dec" (the Monday; its year too when the Monday lies
// more than half a year from `today`).
std::string savedToWeekText(const std::string& monday, const std::string& today);

// The questions to ask before saving `entry` on `today` (empty when none):
// "This entry is 22:30 long. Save it?" for an entry over 12 hours, and one
// for a date more than a year after today.
Json entryQuestions(const Json& entry, const std::string& today);

// `request` is {op, args} as the editor would dispatch it (`time.add` or
// `time.correct`). Answers {entry, line, range, days, nextDay, minutes,
// duration, date, week, questions}, or {error} with the sentence the save
// would be refused with. `shownWeek` is the Monday of the week the list
// shows ("" when it shows every date): `savedTo` says where the entry went
// when it lands in another week.
Json entryPreview(const VaultState& state, const Json& request, const std::string& today,
                  const std::string& shownWeek);

}  // namespace sarn::time
