/*
 * Derives the figures of time entries from loosely typed JSON records: minutes, hours, rates,
 * amounts, billing state and the running timer. The field helpers turn a missing or wrongly typed
 * member into an empty result, and the rules build on that instead of throwing. Which members are
 * present decides an entry's path: a start with a null end is running, a start with a set end is
 * completed, and an entry without a start counts by its logged minutes or hours. Amounts pass from
 * entryMinutes through entryHours to billableAmount, where effectiveRate joins in. The running
 * entries are memoised on the vault state and carried across changes, so both halves of that memo
 * must agree.
 */
#include "time/entry_rules.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "json/json.h"
#include "records/op_error.h"
#include "time/instant.h"

namespace sarn::time {

// Absent and null are different answers here: a null member comes back as a pointer to a null
// value, and isRunning depends on that. The pointer leads into `rec`, so it must not outlive the
// record or a change to it.
const Json* fieldOf(const Json& rec, std::string_view key) {
  if (!rec.is_object()) return nullptr;
  // Records hold a few dozen members at most: a straight scan of the ordered
  // members beats hashing and never builds a key string.
  for (const auto& member : rec.get_ref<const Json::object_t&>())
    if (member.first.size() == key.size() && std::char_traits<char>::compare(member.first.data(), key.data(), key.size()) == 0)
      return &member.second;
  return nullptr;
}

std::string textOf(const Json& rec, std::string_view key) {
  const Json* v = fieldOf(rec, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::string_view viewOf(const Json& rec, std::string_view key) {
  const Json* v = fieldOf(rec, key);
  return v && v->is_string() ? std::string_view(v->get_ref<const std::string&>()) : std::string_view();
}

bool has(const Json& rec, std::string_view key) {
  const Json* v = fieldOf(rec, key);
  return v && !v->is_null();
}

bool isTimeEntry(const Json& rec) { return textOf(rec, "type") == kEntryType; }

// An entry with a start but no `end` member at all is not timed, so entryMinutes falls back to its
// logged minutes or hours.
bool isTimed(const Json& entry) { return has(entry, "start") && fieldOf(entry, "end") != nullptr; }

bool isRunning(const Json& entry) {
  const Json* end = fieldOf(entry, "end");
  return has(entry, "start") && end && end->is_null();
}

bool isCompleted(const Json& entry) { return has(entry, "start") && has(entry, "end"); }

// Null, false and the empty text mean not archived. Any other value counts as archived, so a date
// text does, and so does the number 0.
bool isArchived(const Json& rec) {
  const Json* a = fieldOf(rec, "archived");
  return a && !a->is_null() && !(a->is_boolean() && !a->get<bool>()) &&
         !(a->is_string() && a->get<std::string>().empty());
}

bool isBillable(const Json& entry) {
  const Json* b = fieldOf(entry, "billable");
  return b && b->is_boolean() && b->get<bool>();
}

// The colon test looks for any prefix, not this one: with prefix "project", "abc" becomes
// "project:abc" while "client:abc" comes back unchanged.
std::string withPrefix(std::string_view value, std::string_view prefix) {
  if (value.find(':') != std::string_view::npos) return std::string(value);
  std::string out(prefix);
  out += ':';
  out += value;
  return out;
}

std::string checkInstant(const Json& value, std::string_view field) {
  // The type test must come first, because get<std::string>() throws the JSON library's own error
  // on other types instead of the OpError callers expect.
  if (!value.is_string() || !momentOf(value.get<std::string>()))
    throw OpError("invalid", "A time needs its date, clock and offset",
                  std::string(field.empty() ? "at" : field));
  return value.get<std::string>();
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
double roundHalfUp(double value) { return std::floor(value + 0.5); }

namespace {
std::optional<std::int64_t> instantOf(const Json& entry, std::string_view key) {
  const Json* v = fieldOf(entry, key);
  if (!v || !v->is_string()) return std::nullopt;
  return momentOf(v->get_ref<const std::string&>());
}

// `found` tells a stored 0 from a missing number; effectiveRate needs this, since a rate of 0 on
// the entry overrides the project's.
double numberOf(const Json& rec, std::string_view key, bool& found) {
  const Json* v = fieldOf(rec, key);
  found = v && v->is_number();
  return found ? v->get<double>() : 0;
}
}  // namespace

// The difference keeps its sign, so an end before the start gives a negative value; entryMinutes
// is the one that clamps to 0.
std::optional<std::int64_t> elapsedMs(const Json& entry) {
  if (!isCompleted(entry)) return std::nullopt;
  auto s = instantOf(entry, "start"), e = instantOf(entry, "end");
  if (!s || !e) return std::nullopt;
  return *e - *s;
}

double entryMinutes(const Json& entry, Now now) {
  // A timed entry is settled inside this branch: with an unreadable start or end it counts 0, even
  // if it also carries `minutes`.
  if (isTimed(entry)) {
    auto start = instantOf(entry, "start");
    if (!start) return 0;
    std::optional<std::int64_t> end = isRunning(entry) ? now : instantOf(entry, "end");
    if (!end) return 0;
    // The division is done in floating point so the half survives: 90,000 ms is 1.5 and rounds to
    // 2, while 89,000 ms is about 1.48 and rounds to 1.
    return std::max(0.0, roundHalfUp(static_cast<double>(*end - *start) / 60000.0));
  }
  bool found = false;
  double minutes = numberOf(entry, "minutes", found);
  if (found) return minutes;
  double hours = numberOf(entry, "hours", found);
  if (found) return hours * 60;
  return 0;
}

// Stored hours win even on a timed entry, so this can differ from entryMinutes / 60 when both are
// present.
double entryHours(const Json& entry, Now now) {
  bool found = false;
  double hours = numberOf(entry, "hours", found);
  return found ? hours : entryMinutes(entry, now) / 60;
}

// A stored rate of 0 counts as no rate here, though effectiveRate accepts it as a valid figure.
bool projectHasRate(const VaultState& state, const std::string& project) {
  if (project.empty()) return false;
  const Json* rec = state.record(project);
  const Json* rate = rec ? fieldOf(*rec, "rate") : nullptr;
  return rec && textOf(*rec, "type") == "project" && rate && rate->is_number() && rate->get<double>() != 0;
}

double effectiveRate(const Json& entry, const VaultState& state) {
  bool found = false;
  double rate = numberOf(entry, "rate", found);
  if (found) return rate;
  const std::string project = textOf(entry, "project");
  if (project.empty()) return 0;
  const Json* rec = state.record(project);
  if (!rec) return 0;
  rate = numberOf(*rec, "rate", found);
  return found ? rate : 0;
}

double billableAmount(const Json& entry, const VaultState& state, Now now) {
  if (!isBillable(entry)) return 0;
  // Rounding happens once, after the multiplication: 20 minutes at 5000 cents an hour is 1666.67
  // and becomes 1667.
  return roundHalfUp(entryHours(entry, now) * effectiveRate(entry, state));
}

// A missing invoice record frees the entry just as a void one does. Every status other than "void"
// and "draft" locks it, including an absent one, so a new status is locked until it is handled
// here.
BillingState billingState(const Json& entry, const VaultState& state) {
  const std::string invoice = textOf(entry, "invoice");
  if (invoice.empty()) return BillingState::Unbilled;
  const Json* rec = state.record(invoice);
  if (!rec) return BillingState::Unbilled;
  const std::string status = textOf(*rec, "status");
  if (status == "void") return BillingState::Unbilled;
  if (status == "draft") return BillingState::Claimed;
  return BillingState::Locked;
}

std::string_view billingStateName(BillingState s) {
  switch (s) {
    case BillingState::Unbilled: return "unbilled";
    case BillingState::Claimed: return "claimed";
    case BillingState::Locked: return "locked";
  }
  return "unbilled";
}

namespace {
std::string scalarText(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number()) return numberText(v.get<double>());
  return std::string();
}
}  // namespace

std::string invoiceLockMessage(const Json& entry, const VaultState& state) {
  // This wording stays when the invoice has no number yet or its record is not found. With number
  // 12 and year 2025 the text becomes "12/2025".
  std::string which = "the scheduled draft";
  if (const Json* rec = state.record(textOf(entry, "invoice"))) {
    const Json* number = fieldOf(*rec, "number");
    const std::string n = number ? scalarText(*number) : std::string();
    if (!n.empty()) {
      const Json* year = fieldOf(*rec, "year");
      which = n + "/" + (year ? scalarText(*year) : std::string());
    }
  }
  return "On invoice " + which + ": void the invoice to change it";
}

RecordPtr resumeEntry(const VaultState& state, std::int64_t nowMs, std::string_view today) {
  RecordPtr timed, logged;
  std::int64_t timedEnd = 0, timedStart = 0;
  std::string loggedDate;
  for (const auto& rec : recordsOfType(state, std::string(kEntryType))) {
    if (isArchived(*rec) || isRunning(*rec)) continue;
    const std::string id = textOf(*rec, "id");
    // An entry with a start is judged by its instants alone: if its end is absent or unreadable it
    // is skipped, not treated as a logged entry. Timed and logged candidates are tracked apart
    // because a timed one wins at the end, whatever the dates.
    if (has(*rec, "start")) {
      const auto start = instantOf(*rec, "start");
      const auto end = instantOf(*rec, "end");
      if (!start || !end || *end > nowMs) continue;
      const bool later = !timed || *end > timedEnd || (*end == timedEnd && *start > timedStart) ||
                         (*end == timedEnd && *start == timedStart && id > textOf(*timed, "id"));
      if (later) {
        timed = rec;
        timedEnd = *end;
        timedStart = *start;
      }
      continue;
    }
    const std::string date = textOf(*rec, "date");
    // Dates are compared as text, which follows the calendar as long as they are written
    // YYYY-MM-DD.
    if (date.empty() || date > today) continue;
    if (!logged || date > loggedDate || (date == loggedDate && id > textOf(*logged, "id"))) {
      logged = rec;
      loggedDate = date;
    }
  }
  return timed ? timed : logged;
}

namespace {

// The running time entries, in vault order. Kept from change to change: an
// op touches a few records, so the list is the old one with those records
// taken out and, while they run, put back; only when that leaves more than
// one running entry (whose vault order the changes do not tell) is every
// entry read again.
using RunningEntries = std::vector<RecordPtr>;

std::shared_ptr<std::any> carryRunningEntries(const VaultState&, const std::any& memo, const VaultState& after,
                                              const std::vector<Change>& changes) {
  RunningEntries out = std::any_cast<const RunningEntries&>(memo);
  // These views borrow the ids held in `changes`, which outlives the function's use of them, so no
  // id is copied until the lookup.
  std::vector<std::string_view> touched;
  for (const auto& c : changes)
    if (c.kind == Change::Kind::Rec) touched.push_back(c.id);
  const auto isTouched = [&touched](const RecordPtr& rec) {
    return std::find(touched.begin(), touched.end(), viewOf(*rec, "id")) != touched.end();
  };
  out.erase(std::remove_if(out.begin(), out.end(), isTouched), out.end());
  // One id may appear in several changes. Without removing duplicates its entry would be pushed
  // twice, and a single running entry would look like two.
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  for (std::string_view id : touched) {
    // The final state decides, not the individual changes: a deleted record is not found, and one
    // that was stopped fails the isRunning test.
    auto it = after.recs().find(std::string(id));
    if (it == after.recs().end()) continue;
    const RecordPtr& rec = it->second;
    if (viewOf(*rec, "type") == kEntryType && isRunning(*rec)) out.push_back(rec);
  }
  if (out.size() > 1) return nullptr;
  return std::make_shared<std::any>(std::move(out));
}

// The initialiser exists for its side effect, registering the carry function during static
// initialisation. The key must match the one in runningEntries, and the memo's type must be
// RunningEntries, or the any_cast above throws.
const bool runningEntriesCarried = (VaultState::carryMemo("time.runningEntries", carryRunningEntries), true);

const RunningEntries& runningEntries(const VaultState& state) {
  return state.memo<RunningEntries>("time.runningEntries", [&state]() {
    RunningEntries out;
    for (const auto& rec : recordsOfType(state, std::string(kEntryType)))
      if (isRunning(*rec)) out.push_back(rec);
    return out;
  });
}

}  // namespace

RecordPtr runningEntry(const VaultState& state) {
  RecordPtr best;
  std::int64_t bestStart = 0;
  for (const auto& rec : runningEntries(state)) {
    auto start = instantOf(*rec, "start");
    // An unreadable start sorts before every real one, yet the entry is still returned when it is
    // the sole one running. On equal starts the first in the list stays.
    const std::int64_t ms = start ? *start : INT64_MIN;
    if (!best || ms > bestStart) {
      best = rec;
      bestStart = ms;
    }
  }
  return best;
}

std::string timeLabel(const Json& entry, const VaultState& state) {
  std::string desc = textOf(entry, "desc");
  if (!desc.empty()) return desc;
  const std::string project = textOf(entry, "project");
  if (!project.empty()) {
    if (const Json* rec = state.record(project)) {
      std::string title = textOf(*rec, "title");
      if (!title.empty()) return title;
    }
  }
  return "the timer";
}

Review reviewRange(const std::vector<RecordPtr>& entries, std::string_view from, std::string_view to,
                   const std::vector<std::string>& projectIds) {
  Review out;
  std::unordered_set<std::string> known(projectIds.begin(), projectIds.end());
  struct Timed {
    RecordPtr rec;
    std::int64_t start;
    std::int64_t end;
    std::string id;
  };
  // Days in the order they first appear among the entries.
  std::vector<std::pair<std::string, std::vector<Timed>>> byDate;
  std::unordered_map<std::string, size_t> dayIndex;
  for (const auto& rec : entries) {
    const Json& e = *rec;
    if (isArchived(e)) continue;
    const std::string date = textOf(e, "date");
    // Both ends of the range are included. The test comes before any counting, so `manual`,
    // `running` and `unassigned` cover the range alone.
    if (date < from || date > to) continue;
    const std::string project = textOf(e, "project");
    // This runs before the checks on start and end, so duration-only and running entries can be
    // reported as unassigned too.
    if (project.empty() || !known.count(project)) out.unassigned.push_back(rec);
    if (!has(e, "start")) {
      ++out.manual;
      continue;
    }
    if (isRunning(e)) {
      ++out.running;
      continue;
    }
    if (!has(e, "end")) continue;
    auto s = instantOf(e, "start"), en = instantOf(e, "end");
    if (!s || !en) continue;
    // emplace leaves an existing day untouched, so `slot` gives the day's index in byDate either
    // way, and `fresh` says whether its list must still be added.
    auto [slot, fresh] = dayIndex.emplace(date, byDate.size());
    if (fresh) byDate.emplace_back(date, std::vector<Timed>{});
    byDate[slot->second].second.push_back(Timed{rec, *s, *en, textOf(e, "id")});
  }
  for (auto& [date, list] : byDate) {
    std::sort(list.begin(), list.end(), [](const Timed& a, const Timed& b) {
      return a.start != b.start ? a.start < b.start : a.id < b.id;
    });
    // `ref` is the session with the latest end so far, not simply the previous one. With
    // 9:00-12:00, 10:00-11:00 and 13:00-14:00, the second overlaps the first by 60 minutes, and
    // the gap before the third is 60 minutes from 12:00, not 120 from 11:00.
    const Timed* ref = &list.front();
    for (size_t i = 1; i < list.size(); ++i) {
      const Timed& cur = list[i];
      // A difference of 0 means the sessions touch, which is neither a gap nor an overlap.
      const std::int64_t diff = cur.start - ref->end;
      if (diff > 0) {
        out.gaps.push_back({ref->rec, cur.rec, static_cast<double>(diff) / 60000.0});
      } else if (diff < 0) {
        // Taking the smaller end keeps a session lying wholly inside another from being charged
        // more than its own length.
        const std::int64_t overlap = std::min(ref->end, cur.end) - cur.start;
        out.overlaps.push_back({ref->rec, cur.rec, static_cast<double>(overlap) / 60000.0});
      }
      if (cur.end > ref->end) ref = &cur;
    }
  }
  return out;
}

}  // namespace sarn::time
