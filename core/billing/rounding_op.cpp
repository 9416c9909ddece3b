// time.rounding.set: the rounding rule of the settings (no project) or of one
// project. {project?, interval, direction?, scope?, minimum?}; interval 0 rounds
// nothing, and on a project an interval of null drops its own rule so the
// default applies again.
#include <cmath>

#include "billing/billing_ops.h"
#include "billing/rounding.h"
#include "ops/args.h"
#include "ops/support.h"
#include "time/entry_rules.h"

namespace sarn::billing {

using time::textOf;

namespace {

// Null and text fail here as well as fractions, all with the caller's message: 15.0 passes as 15,
// while 7.5 is refused because its floor is 7.
int wholeMinutes(const Json& v, const char* field, const char* message) {
  if (!v.is_number() || v.get<double>() != std::floor(v.get<double>())) throw OpError("invalid", message, field);
  return static_cast<int>(v.get<double>());
}

// Starts from a default Rule, so an omitted direction, scope or minimum takes the type's default
// and not the value stored before. Callers patch only after this returns, so a bad argument leaves
// the record as it was.
Rule ruleFromArgs(const Json& args) {
  Rule rule;
  const int interval = wholeMinutes(ops::argValue(args, "interval"), "interval",
                                    "Round to 1, 5, 6, 10, 15, 30 or 60 minutes, or 0 for none");
  // Being whole is not enough: a number such as 7 gets past wholeMinutes and is stopped here.
  if (!isInterval(interval))
    throw OpError("invalid", "Round to 1, 5, 6, 10, 15, 30 or 60 minutes, or 0 for none", "interval");
  rule.interval = interval;
  if (auto d = ops::argOptText(args, "direction")) {
    auto direction = directionNamed(*d);
    if (!direction) throw OpError("invalid", "Round up, to the nearest or down", "direction");
    rule.direction = *direction;
  }
  if (auto s = ops::argOptText(args, "scope")) {
    auto scope = scopeNamed(*s);
    if (!scope) throw OpError("invalid", "Round each entry or each day's total", "scope");
    rule.scope = *scope;
  }
  // A null minimum leaves the default in place. Both ends are allowed: 0 and 60 pass, -1 and 61
  // are refused.
  const Json& minimum = ops::argValue(args, "minimum");
  if (!minimum.is_null()) {
    const int m = wholeMinutes(minimum, "minimum", "Give the minimum in whole minutes");
    if (m < 0) throw OpError("invalid", "Give the minimum in whole minutes", "minimum");
    if (m > 60) throw OpError("invalid", "Keep the minimum to an hour or less", "minimum");
    rule.minimum = m;
  }
  return rule;
}

}  // namespace

namespace exec {

std::optional<ops::Outcome> setRounding(ops::ExecContext& ctx, const Json& args) {
  const auto project = ops::argOptText(args, "project");
  // An empty project text counts as no project and changes the settings' rule.
  if (project && !project->empty()) {
    RecordPtr p = ctx.must(*project, "project");
    const std::string title = textOf(*p, "title");
    // This has to come before ruleFromArgs, which refuses a null interval. The settings have no
    // such branch, so null is an error there: they have no further rule to fall back on.
    if (ops::argValue(args, "interval").is_null()) {
      ctx.patch(*project, Json::object({{"rounding", ops::util::undefinedValue()}}));
      ctx.log("updated", *project, "Billed " + title + " by the default rounding");
      return ops::Outcome::toast(title + " follows the default rounding");
    }
    const Rule rule = ruleFromArgs(args);
    ctx.patch(*project, Json::object({{"rounding", ruleJson(rule)}}));
    ctx.log("updated", *project, "Set the rounding of " + title);
    return ops::Outcome::toast(rule.applies() ? "Rounding set for " + title : title + " is billed as tracked");
  }
  const Rule rule = ruleFromArgs(args);
  // Called only for its check that the settings record exists, before anything is patched or
  // logged.
  ctx.must("settings:main", "settings");
  ctx.patch("settings:main", Json::object({{"rounding", ruleJson(rule)}}));
  ctx.log("settings", "settings:main", "Changed rounding");
  return ops::Outcome::toast(rule.applies() ? "Rounding set" : "Time is billed as tracked");
}

}  // namespace exec
}  // namespace sarn::billing
