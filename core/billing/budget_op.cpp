// project.budget.set: {project, kind, value, period, thresholds?}. A value of
// 0 removes the project's budget.
#include <algorithm>
#include <cmath>

#include "billing/billing_ops.h"
#include "billing/budget.h"
#include "ops/args.h"
#include "ops/support.h"
#include "time/entry_rules.h"

namespace sarn::billing {

using time::textOf;

namespace exec {

// Checks every argument it uses before the single patch, so a rejected call leaves the project as
// it was. The budget is built whole and replaces the stored one; nothing is merged from the old.
std::optional<ops::Outcome> setBudget(ops::ExecContext& ctx, const Json& args) {
  const std::string projectId = ops::argText(args, "project");
  RecordPtr project = ctx.must(projectId, "project");
  const std::string title = textOf(*project, "title");
  const Json& value = ops::argValue(args, "value");
  if (!value.is_number() || !std::isfinite(value.get<double>()))
    throw OpError("invalid", "Give the budget in minutes or cents", "value");
  if (value.get<double>() < 0) throw OpError("invalid", "A budget can't be negative", "value");
  // Fractions such as 90.5 are refused, while 90.0 passes.
  if (value.get<double>() != std::floor(value.get<double>()))
    throw OpError("invalid", "Give the budget in whole minutes or cents", "value");
  // Removal comes before the kind, period and threshold checks, so it needs only the project and
  // the value 0.
  if (value.get<double>() == 0) {
    // With no budget to remove, nothing is patched or logged.
    if (!time::has(*project, "budget")) return ops::Outcome::toast(title + " has no budget", false);
    ctx.patch(projectId, Json::object({{"budget", ops::util::undefinedValue()}}));
    ctx.log("updated", projectId, "Removed the budget of " + title);
    return ops::Outcome::toast("Removed the budget of " + title);
  }
  Budget budget;
  // Stored as an integer even when sent as 90.0, since budgetOf rejects a value that isn't one.
  budget.value = static_cast<std::int64_t>(value.get<double>());
  const std::string kind = ops::argText(args, "kind");
  if (kind != "hours" && kind != "amount") throw OpError("invalid", "A budget is hours or an amount", "kind");
  budget.kind = kind == "hours" ? BudgetKind::Hours : BudgetKind::Amount;
  const std::string period = ops::hasArg(args, "period") ? ops::argText(args, "period") : "total";
  if (period != "total" && period != "month")
    throw OpError("invalid", "A budget is for the whole project or for each month", "period");
  budget.period = period == "total" ? BudgetPeriod::Total : BudgetPeriod::Month;
  // Omitted thresholds give the default 80 and 100, not the ones the project had before.
  if (const Json& t = ops::argValue(args, "thresholds"); !t.is_null()) {
    if (!t.is_array() || t.empty()) throw OpError("invalid", "Set thresholds from 1 to 1000 %", "thresholds");
    budget.thresholds.clear();
    for (const auto& v : t) {
      // Anything but a number becomes -1 and so fails the same range check.
      const double p = v.is_number() ? v.get<double>() : -1;
      if (p != std::floor(p) || p < 1 || p > 1000)
        throw OpError("invalid", "Set thresholds from 1 to 1000 %", "thresholds");
      budget.thresholds.push_back(static_cast<int>(p));
    }
    // Sorting must come first, as std::unique only drops neighbours that are equal: 100, 80, 100
    // becomes 80, 100. Each threshold then yields one notice key.
    std::sort(budget.thresholds.begin(), budget.thresholds.end());
    budget.thresholds.erase(std::unique(budget.thresholds.begin(), budget.thresholds.end()), budget.thresholds.end());
  }
  ctx.patch(projectId, Json::object({{"budget", budgetJson(budget)}}));
  ctx.log("updated", projectId, "Set the budget of " + title);
  return ops::Outcome::toast("Budget set for " + title);
}

}  // namespace exec
}  // namespace sarn::billing
