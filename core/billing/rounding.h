#pragma once
// Billed time: the rounding rule a freelancer bills by, and the billed minutes
// it gives tracked time. The rule lives in the settings as the default and on
// a project as its override; stored entries never change, billed minutes are
// always computed.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "time/entry_rules.h"
#include "vault/state.h"

namespace sarn::billing {

enum class Direction { Up, Nearest, Down };
enum class Scope { Entry, Day };

struct Rule {
  int interval = 0;  // minutes; 0 rounds nothing
  Direction direction = Direction::Up;
  Scope scope = Scope::Entry;
  int minimum = 0;  // billed minutes at least, per entry with time

  // Whether the rule changes anything at all.
  bool applies() const { return interval > 0 || minimum > 0; }
};

// The intervals a rule may round to (0 is none).
bool isInterval(int minutes);

std::optional<Direction> directionNamed(std::string_view name);
std::string_view directionName(Direction d);
std::optional<Scope> scopeNamed(std::string_view name);
std::string_view scopeName(Scope s);

// The rule as stored: {interval, direction, scope, minimum}.
Json ruleJson(const Rule& rule);
// A stored rule; a malformed one reads as no rule.
Rule ruleOf(const Json* stored);

// The rule in force for a project: its own override, else the settings'
// default, else none. An empty project reads the default.
Rule ruleFor(const VaultState& state, const std::string& project);

// "Billed in 15-minute steps, rounded up, per day, at least 30 minutes", or
// empty for a rule that changes nothing.
std::string ruleText(const Rule& rule);

// Tracked minutes rounded to the rule's interval; a value already on the
// interval stays. The minimum is not applied here.
double roundToInterval(double minutes, const Rule& rule);

// One entry's billed minutes on its own: raised to the minimum, then rounded
// (0 tracked minutes bill 0).
double billedEntryMinutes(double minutes, const Rule& rule);

struct Billed {
  std::string id;
  double minutes = 0;  // tracked
  double billed = 0;
  bool running = false;
};

// The billed minutes of the given entries, in the order given, each under the
// rule of its project. Under a per-day rule the day's total per project is
// rounded once and shared out over that day's entries in proportion to their
// tracked time, so the entries always add up to the rounded day.
std::vector<Billed> billedOf(const VaultState& state, const std::vector<RecordPtr>& entries, time::Now now);

// Whether any of the entries' projects bills under a rule that changes something.
bool anyRuleApplies(const VaultState& state, const std::vector<RecordPtr>& entries);

// {entries: [{id, minutes, billed, amount, running?}], total: {minutes, billed,
// amount}, rounded} of the entries named by `ids` (time-entry identifiers, with
// or without the prefix). `amount` is the billed amount in cents (billed minutes
// at the entry's rate, 0 unless billable); `rounded` says whether any rule
// applies to these entries, so views show billed beside tracked only then.
// An identifier naming no entry fails with `not-found`.
Json billedMinutes(const VaultState& state, const Json& ids, time::Now now);

}  // namespace sarn::billing
