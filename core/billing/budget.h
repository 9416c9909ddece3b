#pragma once
// Project budgets: hours or an amount, for the whole project or per calendar
// month, with thresholds that raise a notice once per threshold and period.
// A budget never blocks tracking; it only reports.
#include <string>
#include <vector>

#include "json/json.h"
#include "time/entry_rules.h"
#include "vault/state.h"

namespace sarn::billing {

enum class BudgetKind { Hours, Amount };
enum class BudgetPeriod { Total, Month };

struct Budget {
  BudgetKind kind = BudgetKind::Hours;
  std::int64_t value = 0;  // minutes for hours, cents for an amount
  BudgetPeriod period = BudgetPeriod::Total;
  std::vector<int> thresholds{80, 100};  // percent, ascending
};

// The stored budget {kind, value, period, thresholds}.
Json budgetJson(const Budget& budget);
// The project's budget, or nothing (none, or a malformed one).
std::optional<Budget> budgetOf(const Json& project);

// The budget's use on `today` (month budgets count the entries dated in
// today's month), or null when the project has none:
// {project, kind, period, from?, to?, used, limit, left, percent, thresholds,
//  crossed: [percent…], usedText, limitText, leftText, text ("12:30 left of 40:00"),
//  notices: [{threshold, key, text}]}.
// Hours count tracked minutes (a running entry to `now`); an amount counts the
// billable entries' billed minutes at their rate. `key` names the threshold in
// its period ("project:acme|2027-01|80"), so a notice is shown once.
// A missing project fails with `not-found`.
Json budgetStatus(const VaultState& state, const std::string& project, const std::string& today, time::Now now);

}  // namespace sarn::billing
