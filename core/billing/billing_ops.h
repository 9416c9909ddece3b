#pragma once
// The billing ops: time.rounding.set, project.budget.set and billing.vat.set.
#include <optional>

#include "json/json.h"
#include "ops/engine.h"

namespace sarn::billing {

void registerBillingOps(ops::Registry& r);

namespace exec {
std::optional<ops::Outcome> setRounding(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> setBudget(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> setVat(ops::ExecContext& ctx, const Json& args);
}  // namespace exec

}  // namespace sarn::billing
