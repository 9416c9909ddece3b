/*
 * Turns a project's stored budget into a report of how much is used, left and crossed. The stored
 * JSON is first read into a Budget, and a malformed one counts as none. The status then picks the
 * project's entries, adds up tracked minutes or billed cents, and compares the sum with the limit.
 * Nothing is written back, so each call computes afresh from the state it is given.
 */
#include "billing/budget.h"

#include <algorithm>
#include <cmath>

#include "billing/rounding.h"
#include "records/op_error.h"
#include "text/dates.h"
#include "text/durations.h"
#include "text/money.h"

namespace sarn::billing {

using time::fieldOf;
using time::textOf;

// The words written here must stay the ones budgetOf accepts, or a saved budget reads back as
// none.
Json budgetJson(const Budget& budget) {
  return Json::object({{"kind", budget.kind == BudgetKind::Hours ? "hours" : "amount"},
                       {"value", budget.value},
                       {"period", budget.period == BudgetPeriod::Total ? "total" : "month"},
                       {"thresholds", budget.thresholds}});
}

std::optional<Budget> budgetOf(const Json& project) {
  const Json* stored = fieldOf(project, "budget");
  if (!stored || !stored->is_object()) return std::nullopt;
  Budget b;
  const std::string kind = textOf(*stored, "kind"), period = textOf(*stored, "period");
  const Json* value = fieldOf(*stored, "value");
  if ((kind != "hours" && kind != "amount") || (period != "total" && period != "month")) return std::nullopt;
  // A positive value is required because budgetStatus divides by it.
  if (!value || !value->is_number_integer() || value->get<std::int64_t>() <= 0) return std::nullopt;
  b.kind = kind == "hours" ? BudgetKind::Hours : BudgetKind::Amount;
  b.period = period == "total" ? BudgetPeriod::Total : BudgetPeriod::Month;
  b.value = value->get<std::int64_t>();
  if (const Json* t = fieldOf(*stored, "thresholds"); t && t->is_array()) {
    // A stored array replaces the default 80 and 100, even when it is empty; without an array the
    // defaults stand.
    b.thresholds.clear();
    for (const auto& v : *t)
      if (v.is_number_integer()) b.thresholds.push_back(v.get<int>());
    std::sort(b.thresholds.begin(), b.thresholds.end());
  }
  return b;
}

namespace {

std::string figure(BudgetKind kind, double value) {
  return kind == BudgetKind::Hours ? clockDuration(value) : moneyText(value);
}

}  // namespace

Json budgetStatus(const VaultState& state, const std::string& projectId, const std::string& today, time::Now now) {
  const Json* project = state.record(projectId);
  if (!project || textOf(*project, "type") != "project") throw OpError("not-found", "project not found");
  const auto budget = budgetOf(*project);
  // A project without a budget returns null before `today` is checked.
  if (!budget) return Json();
  if (!isValidDate(today)) throw OpError("invalid", "Bad date", "today");
  const std::string month = today.substr(0, 7);
  std::vector<RecordPtr> entries;
  for (const auto& e : recordsOfType(state, std::string(time::kEntryType))) {
    if (time::isArchived(*e) || textOf(*e, "project") != projectId) continue;
    // `today` only picks the month, so entries dated later in that month count too.
    if (budget->period == BudgetPeriod::Month && textOf(*e, "date").substr(0, 7) != month) continue;
    entries.push_back(e);
  }
  double used = 0;
  if (budget->kind == BudgetKind::Hours) {
    // Hours count all tracked time, billable or not, and ignore the rounding rule.
    for (const auto& e : entries) used += time::entryMinutes(*e, now);
  } else {
    std::vector<RecordPtr> billable;
    for (const auto& e : entries)
      if (time::isBillable(*e)) billable.push_back(e);
    // Billable entries are picked first, so under a per-day rule other time has no part in the
    // rounded day.
    const auto billed = billedOf(state, billable, now);
    // Rows come back in the order given, so index i is the same entry in both lists. Each amount
    // is rounded to a whole cent before it is added.
    for (std::size_t i = 0; i < billable.size(); ++i)
      used += time::roundHalfUp(billed[i].billed / 60.0 * time::effectiveRate(*billable[i], state));
  }
  const double limit = static_cast<double>(budget->value);
  const double left = limit - used;
  const std::string periodKey = budget->period == BudgetPeriod::Month ? month : "total";
  Json crossed = Json::array(), notices = Json::array();
  const std::string title = textOf(*project, "title");
  // 2550 minutes used of 2400 leave -150, shown as "2:30 over 40:00".
  const std::string leftText = left >= 0 ? figure(budget->kind, left) + " left of " + figure(budget->kind, limit)
                                         : figure(budget->kind, -left) + " over " + figure(budget->kind, limit);
  for (int t : budget->thresholds) {
    // Reaching a threshold exactly counts: 80 % of 2400 is crossed at 1920, not at 1919.
    if (used * 100 < limit * t) continue;
    crossed.push_back(t);
    notices.push_back(Json::object({{"threshold", t},
                                    {"key", projectId + "|" + periodKey + "|" + std::to_string(t)},
                                    {"text", title + " has used " + std::to_string(t) + " % of its budget · " + leftText}}));
  }
  Json status = Json::object({{"project", projectId},
                              {"kind", budget->kind == BudgetKind::Hours ? "hours" : "amount"},
                              {"period", budget->period == BudgetPeriod::Total ? "total" : "month"}});
  if (budget->period == BudgetPeriod::Month) {
    status["from"] = month + "-01";
    // The first of the next month less one day gives the last day for any month length.
    status["to"] = addDays(addMonths(month + "-01", 1), -1);
  }
  status["used"] = used;
  status["limit"] = budget->value;
  status["left"] = left;
  // Rounded down so 2399 of 2400 shows 99, not 100, before the limit is reached.
  status["percent"] = std::floor(used * 100 / limit);
  status["thresholds"] = budget->thresholds;
  status["crossed"] = crossed;
  status["usedText"] = figure(budget->kind, used);
  status["limitText"] = figure(budget->kind, limit);
  // The sign is dropped here; `left` and `text` tell whether it is over.
  status["leftText"] = figure(budget->kind, std::abs(left));
  status["text"] = leftText;
  status["notices"] = notices;
  return status;
}

}  // namespace sarn::billing
