#pragma once
// The working-time balance: for each day its target (the scheduled minutes),
// the minutes worked (the entries dated that day, as the reports count them,
// except those of projects that do not count as working time), the minutes
// credited by absences and holidays, and the difference; and the running
// balance carried from the first schedule (or the starting balance) on.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "time/entry_rules.h"
#include "vault/state.h"

namespace sarn::work {

struct DayBalance {
  std::string date;
  double target = 0;
  double worked = 0;
  double absence = 0;
  double diff = 0;  // worked + absence - target on a counted day; 0 otherwise
};

struct BalanceTotal {
  double target = 0;
  double worked = 0;
  double absence = 0;
  double diff = 0;
};

struct WorkBalance {
  std::vector<DayBalance> days;
  BalanceTotal total;
  double balance = 0;  // the running balance at the end of `to` (or of today, when earlier)
};

// The days from..to (inclusive, at most 3700 of them). A day counts (has a
// difference and adds to the balance) from the day counting starts (the
// first schedule's date, or the starting balance's date when that is later)
// up to and including `today`. Running entries count to `now`, or not at all
// without one. Throws OpError invalid on unreadable dates or too long a range.
WorkBalance workBalance(const VaultState& state, std::string_view from, std::string_view to,
                        std::string_view today, time::Now now = std::nullopt);

Json toJson(const WorkBalance& b);

// The minutes worked per date, as the balance counts them (running entries
// left out); memoised per state.
double workedOn(const VaultState& state, std::string_view date);

// Whether a project's entries count as working time.
bool countsAsWork(const Json& project);

// Vacation days of a calendar year: the allowance (0 when none is set), the
// days booked as vacation (a day with scheduled minutes counts one, a half
// day a half; days without scheduled minutes and public holidays count
// nothing), and what is left.
struct VacationYear {
  int year = 0;
  double allowance = 0;
  double taken = 0;
  double left = 0;
};
VacationYear vacationYear(const VaultState& state, int year);
Json toJson(const VacationYear& v);

}  // namespace sarn::work
