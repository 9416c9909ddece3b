/*
 * Reads rounding rules and turns tracked minutes into billed minutes and amounts. A rule comes
 * from the project or the settings, and billedOf applies it to a list of entries. Per-entry rules
 * are settled in one pass; per-day rules need a second pass that rounds each day's sum and shares
 * it out. Results keep the order of the entries given, which callers rely on to match rows by
 * index.
 */
#include "billing/rounding.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "records/op_error.h"
#include "time/instant.h"

namespace sarn::billing {

using time::fieldOf;
using time::textOf;

namespace {

// Each step above 0 divides an hour evenly.
constexpr int kIntervals[] = {0, 1, 5, 6, 10, 15, 30, 60};
// Absorbs floating-point noise; it is compared with steps in roundToInterval and with minutes in
// billedOf.
constexpr double kEpsilon = 1e-9;

std::string minutesWord(int n) { return std::to_string(n) + (n == 1 ? " minute" : " minutes"); }

}  // namespace

bool isInterval(int minutes) { return std::find(std::begin(kIntervals), std::end(kIntervals), minutes) != std::end(kIntervals); }

std::optional<Direction> directionNamed(std::string_view name) {
  if (name == "up") return Direction::Up;
  if (name == "nearest") return Direction::Nearest;
  if (name == "down") return Direction::Down;
  return std::nullopt;
}

std::string_view directionName(Direction d) {
  switch (d) {
    case Direction::Up: return "up";
    case Direction::Nearest: return "nearest";
    case Direction::Down: return "down";
  }
  // Reached only by a value outside the enum.
  return "up";
}

std::optional<Scope> scopeNamed(std::string_view name) {
  if (name == "entry") return Scope::Entry;
  if (name == "day") return Scope::Day;
  return std::nullopt;
}

std::string_view scopeName(Scope s) { return s == Scope::Day ? "day" : "entry"; }

Json ruleJson(const Rule& rule) {
  return Json::object({{"interval", rule.interval},
                       {"direction", std::string(directionName(rule.direction))},
                       {"scope", std::string(scopeName(rule.scope))},
                       {"minimum", rule.minimum}});
}

Rule ruleOf(const Json* stored) {
  Rule rule;
  if (!stored || !stored->is_object()) return rule;
  const Json* interval = fieldOf(*stored, "interval");
  const Json* minimum = fieldOf(*stored, "minimum");
  const auto direction = directionNamed(textOf(*stored, "direction"));
  const auto scope = scopeNamed(textOf(*stored, "scope"));
  // Direction and scope are required even with interval 0, so a rule with just a minimum must
  // carry them too.
  if (!interval || !interval->is_number_integer() || !isInterval(interval->get<int>()) || !direction || !scope)
    return Rule{};
  rule.interval = interval->get<int>();
  rule.direction = *direction;
  rule.scope = *scope;
  // The minimum is forgiving where the other fields are not: missing reads as 0, and 90 is cut to
  // 60.
  rule.minimum = minimum && minimum->is_number_integer() ? std::clamp(minimum->get<int>(), 0, 60) : 0;
  return rule;
}

Rule ruleFor(const VaultState& state, const std::string& project) {
  if (!project.empty())
    if (const Json* p = state.record(project))
      if (const Json* own = fieldOf(*p, "rounding")) return ruleOf(own);
  const Json* settings = state.record("settings:main");
  return ruleOf(settings ? fieldOf(*settings, "rounding") : nullptr);
}

std::string ruleText(const Rule& rule) {
  if (!rule.applies()) return {};
  std::string text;
  if (rule.interval > 0) {
    text = "Billed in " + std::to_string(rule.interval) + "-minute steps, ";
    text += rule.direction == Direction::Up ? "rounded up" : rule.direction == Direction::Down ? "rounded down" : "rounded to the nearest";
    text += rule.scope == Scope::Day ? ", per day" : ", per entry";
    if (rule.minimum > 0) text += ", at least " + minutesWord(rule.minimum) + " an entry";
  } else {
    // A rule with only a minimum gives "Billed at least 30 minutes an entry".
    text = "Billed at least " + minutesWord(rule.minimum) + " an entry";
  }
  return text;
}

// With 15-minute steps, 52 minutes are 3.47 steps: up gives 60, down and nearest give 45.
double roundToInterval(double minutes, const Rule& rule) {
  if (rule.interval <= 0 || minutes <= 0) return std::max(minutes, 0.0);
  const double steps = minutes / rule.interval;
  const double whole = std::round(steps);
  // Must run before the direction is applied, or a sum a hair above 45 would be rounded up to 60.
  if (std::abs(steps - whole) < kEpsilon) return whole * rule.interval;  // already on the interval
  switch (rule.direction) {
    case Direction::Up: return std::ceil(steps) * rule.interval;
    case Direction::Down: return std::floor(steps) * rule.interval;
    // Halves go up: 22.5 minutes are 1.5 steps and give 30.
    case Direction::Nearest: return std::floor(steps + 0.5) * rule.interval;
  }
  return minutes;
}

namespace {
// Applies the minimum before a day is summed; an entry without time stays at 0 and isn't raised.
double raised(double minutes, const Rule& rule) {
  return minutes > 0 ? std::max(minutes, static_cast<double>(rule.minimum)) : 0.0;
}
}  // namespace

double billedEntryMinutes(double minutes, const Rule& rule) {
  // Without this return, an entry with no time would be billed the minimum.
  if (minutes <= 0) return 0;
  return std::max(roundToInterval(minutes, rule), static_cast<double>(rule.minimum));
}

std::vector<Billed> billedOf(const VaultState& state, const std::vector<RecordPtr>& entries, time::Now now) {
  std::vector<Billed> out;
  out.reserve(entries.size());
  // Per-day groups: (project, date) → positions in `out`.
  std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> days;
  std::map<std::string, Rule> rules;
  // Looks each project's rule up once per call. The returned reference stays valid as more are
  // added, because std::map doesn't move its elements.
  auto ruleOfProject = [&](const std::string& project) -> const Rule& {
    auto it = rules.find(project);
    if (it == rules.end()) it = rules.emplace(project, ruleFor(state, project)).first;
    return it->second;
  };
  for (const auto& e : entries) {
    Billed b;
    b.id = textOf(*e, "id");
    b.minutes = time::entryMinutes(*e, now);
    b.running = time::isRunning(*e);
    const std::string project = textOf(*e, "project");
    const Rule& rule = ruleOfProject(project);
    // A per-day rule without an interval has no day total to round, so it takes the per-entry
    // branch.
    if (rule.scope == Scope::Day && rule.interval > 0) {
      // Provisional: the second pass uses this as the entry's weight and then overwrites it.
      b.billed = raised(b.minutes, rule);
      // The size before the push below is this entry's own position. Positions are kept instead of
      // pointers, as they don't depend on where the vector stores its elements.
      days[{project, textOf(*e, "date")}].push_back(out.size());
    } else {
      b.billed = billedEntryMinutes(b.minutes, rule);
    }
    out.push_back(std::move(b));
  }
  for (const auto& [key, positions] : days) {
    const Rule& rule = ruleOfProject(key.first);
    double sum = 0;
    for (auto i : positions) sum += out[i].billed;
    // Avoids dividing by zero; these entries already bill 0.
    if (sum <= 0) continue;
    const double total = roundToInterval(sum, rule);
    const bool whole = std::abs(total - std::round(total)) < kEpsilon;
    // Cumulative shares: each entry gets the rounded running share minus the
    // one before it, so no entry goes below 0 and the shares add up exactly.
    double seen = 0, given = 0;
    // Entries of 10, 10 and 12 minutes sum to 32, which 15-minute steps round up to 45. The
    // running shares 14.06, 28.13 and 45 round to 14, 28 and 45, so the entries bill 14, 14 and
    // 17. Rounding each share alone could miss the total.
    for (auto i : positions) {
      seen += out[i].billed;
      double upTo = total * seen / sum;
      if (whole) upTo = std::round(upTo);
      out[i].billed = upTo - given;
      given = upTo;
    }
  }
  return out;
}

bool anyRuleApplies(const VaultState& state, const std::vector<RecordPtr>& entries) {
  std::unordered_set<std::string> seen;
  for (const auto& e : entries) {
    const std::string project = textOf(*e, "project");
    // Each project is looked up once, and the first rule that applies ends the search. An empty
    // list gives false.
    if (seen.insert(project).second && ruleFor(state, project).applies()) return true;
  }
  return false;
}

// Resolves all the identifiers first, so one bad name fails the whole call. Under a per-day rule
// the shares depend on which entries are named together, since billedOf sees only these.
Json billedMinutes(const VaultState& state, const Json& ids, time::Now now) {
  if (!ids.is_array()) throw OpError("invalid", "Name the entries by their identifiers", "ids");
  std::vector<RecordPtr> entries;
  std::unordered_set<std::string> seen;
  for (const auto& v : ids) {
    const std::string id = time::withPrefix(v.is_string() ? v.get<std::string>() : "", time::kEntryType);
    // Compared after the prefix is settled, so an entry named both with and without it is counted
    // once.
    if (!seen.insert(id).second) continue;
    auto found = state.recs().find(id);
    RecordPtr e = found == state.recs().end() ? nullptr : found->second;
    if (!e || !time::isTimeEntry(*e)) throw OpError("not-found", "timeentry not found", "ids");
    entries.push_back(e);
  }
  Json list = Json::array();
  double minutes = 0, billed = 0, amount = 0;
  const auto rows = billedOf(state, entries, now);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Billed& b = rows[i];
    // Cents are rounded per entry and then added, so the total matches the rows shown. 50 billed
    // minutes at 10000 cents an hour give 8333.
    const double cents =
        time::isBillable(*entries[i]) ? time::roundHalfUp(b.billed / 60.0 * time::effectiveRate(*entries[i], state)) : 0;
    Json row = Json::object({{"id", b.id}, {"minutes", b.minutes}, {"billed", b.billed}, {"amount", cents}});
    // The key is present only for running entries.
    if (b.running) row["running"] = true;
    list.push_back(std::move(row));
    minutes += b.minutes;
    billed += b.billed;
    amount += cents;
  }
  return Json::object({{"entries", list},
                       {"total", Json::object({{"minutes", minutes}, {"billed", billed}, {"amount", amount}})},
                       {"rounded", anyRuleApplies(state, entries)}});
}

}  // namespace sarn::billing
