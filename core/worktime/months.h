#pragma once
// A year of working time month by month, as the Working time place shows it
// and its CSV export writes it: each month's target, worked, absence and
// difference, and the running balance at the month's end.
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "time/entry_rules.h"
#include "vault/state.h"
#include "worktime/balance.h"

namespace sarn::work {

struct MonthBalance {
  std::string month;  // "YYYY-MM"
  BalanceTotal total;
  double balance = 0;  // the running balance at the end of the month (or of today, when earlier)
};

struct YearBalance {
  int year = 0;
  std::vector<MonthBalance> months;
  BalanceTotal total;
  double balance = 0;
};

// Throws OpError invalid for a year outside 1900–2999 or an unreadable today.
YearBalance yearBalance(const VaultState& state, int year, std::string_view today, time::Now now = std::nullopt);
// {year, months: [{month, target, worked, absence, diff, balance}], total: {…}, balance}
Json toJson(const YearBalance& y);
// "Month,Target minutes,Worked minutes,Absence minutes,Difference minutes,Balance minutes", a line a month.
std::string yearBalanceCsv(const YearBalance& y);
// "working-time-{year}.csv"
std::string yearBalanceFileName(int year);

}  // namespace sarn::work
