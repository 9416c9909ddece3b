/*
 * Verifies that the time entries in a set of records are valid on their own and together, throwing
 * a VaultError at the first breach. The overloads taking a state or a JSON array gather record
 * pointers and pass them to the one that separates entries from project ids. That one calls the
 * overload with the project lookup, which indexes each entry's members, checks them and counts
 * running timers. The records are read in place, so they must stay alive and unchanged during the
 * call.
 */
#include "time/entry_invariants.h"

#include <cmath>
#include <unordered_set>

#include "schemas/text_rules.h"
#include "text/dates.h"
#include "vault/state.h"
#include "vault/vault_error.h"

namespace sarn {

using namespace sarn::textrule;

namespace {

// Milliseconds since the epoch of an instant of a time entry, or nothing.
std::optional<std::int64_t> entryMoment(std::string_view s) {
  // The text check comes first because the fixed positions below rely on its layout.
  if (!isInstantText(s)) return std::nullopt;
  const int y = digits(s, 0, 4), mo = digits(s, 5, 2), d = digits(s, 8, 2);
  const int h = digits(s, 11, 2), mi = digits(s, 14, 2);
  int sec = 0;
  std::size_t i = 16;
  // Seconds are optional; `i` ends up on the zone mark, at 16 without them and at 19 with them.
  if (s[i] == ':') {
    sec = digits(s, 17, 2);
    i = 19;
  }
  // The month is tested before daysInMonth is called with it.
  if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 || mi > 59 || sec > 59)
    return std::nullopt;
  std::int64_t offset = 0;
  if (s[i] != 'Z') {
    const int oh = digits(s, i + 1, 2), om = digits(s, i + 4, 2);
    if (oh > 23 || om > 59) return std::nullopt;
    offset = (s[i] == '-' ? -1 : 1) * (oh * 60 + om);
  }
  const std::int64_t days = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  // The offset is subtracted to reach UTC: 10:00+02:00 is 600 - 120 = 480 minutes, or 08:00.
  return ((days * 24 + h) * 60 + mi - offset) * 60000 + sec * 1000;
}

}  // namespace

namespace {

[[noreturn]] void fail(const char* message) { throw VaultError(message); }

bool isSet(const Json* v) { return v && !v->is_null(); }

// Accepts a whole value stored as floating point, such as 90.0, and refuses 90.5.
bool isWholeIn(const Json& v, double min, double max) {
  if (!v.is_number()) return false;
  double d = v.get<double>();
  return std::isfinite(d) && std::floor(d) == d && d >= min && d <= max;
}

// The members the invariants read, found in one pass over the entry.
struct EntryFields {
  const Json* billable = nullptr;
  const Json* tags = nullptr;
  const Json* date = nullptr;
  const Json* project = nullptr;
  const Json* dateTo = nullptr;
  const Json* start = nullptr;
  const Json* end = nullptr;
  const Json* minutes = nullptr;
  const Json* hours = nullptr;

  explicit EntryFields(const Json& e) {
    for (const auto& [key, value] : e.get_ref<const Json::object_t&>()) {
      const Json** slot = nullptr;
      // Switching on the key length first leaves at most two string comparisons per member.
      switch (key.size()) {
        case 3: if (key == "end") slot = &end; break;
        case 4: if (key == "tags") slot = &tags; else if (key == "date") slot = &date; break;
        case 5: if (key == "start") slot = &start; else if (key == "hours") slot = &hours; break;
        case 6: if (key == "dateTo") slot = &dateTo; break;
        case 7: if (key == "project") slot = &project; else if (key == "minutes") slot = &minutes; break;
        case 8: if (key == "billable") slot = &billable; break;
        default: break;
      }
      if (slot) *slot = &value;
    }
  }
};

void checkEntry(const EntryFields& f, const std::function<bool(std::string_view)>& isProject) {
  // `billable` and `date` are proven present and of the right type in these first checks, so later
  // lines can dereference them.
  if (!f.billable || !f.billable->is_boolean() || !f.tags || !f.tags->is_array() || f.tags->size() > 40)
    fail("Invalid time entry");
  for (const auto& t : *f.tags)
    if (!t.is_string() || !lengthWithin(t.get_ref<const std::string&>(), 0, 80)) fail("Invalid time entry");
  if (!f.date || !f.date->is_string() || !isRealDate(f.date->get_ref<const std::string&>()))
    fail("Invalid time entry");

  // The string test has to precede the lookup, as get_ref throws on another type.
  if (isSet(f.project) &&
      (!f.project->is_string() || !isProject(f.project->get_ref<const std::string&>())))
    fail("Missing time project");
  if (f.billable->get<bool>() && !isSet(f.project)) fail("Billable time needs a project");

  // Tests for presence, not isSet, so a `dateTo` holding null is refused.
  if (f.dateTo) {
    if (!f.dateTo->is_string() || !isRealDate(f.dateTo->get_ref<const std::string&>()) ||
        f.dateTo->get_ref<const std::string&>() < f.date->get_ref<const std::string&>())
      fail("Invalid time range");
  }

  if (f.start) {
    std::optional<std::int64_t> from =
        f.start->is_string() ? entryMoment(f.start->get_ref<const std::string&>()) : std::nullopt;
    // With a start, the `end` member must exist, and null there means the timer is running.
    // `minutes` and `hours` must be absent, even as null.
    if (!from || !f.end || f.minutes || f.hours) fail("Invalid timed entry");
    if (!f.end->is_null()) {
      std::optional<std::int64_t> to =
          f.end->is_string() ? entryMoment(f.end->get_ref<const std::string&>()) : std::nullopt;
      if (!to || *to <= *from) fail("Invalid time end");
    }
  } else {
    // Without a start, one good duration is enough: whole minutes from 1 to 1440, or hours above 0
    // and up to 24, fractions included.
    const bool minutesOk = f.minutes && isWholeIn(*f.minutes, 1, 1440);
    bool hoursOk = false;
    if (f.hours && f.hours->is_number()) {
      double h = f.hours->get<double>();
      hoursOk = std::isfinite(h) && h > 0 && h <= 24;
    }
    if (f.end || !(minutesOk || hoursOk)) fail("Invalid time duration");
  }
}

}  // namespace

void checkTimeEntries(const std::vector<const Json*>& records) {
  // Project ids are collected before any entry is checked, so an entry may come before its project
  // in the list. The views point into the records' own id strings.
  std::unordered_set<std::string_view> projects;
  std::vector<const Json*> entries;
  for (const Json* r : records) {
    // Null pointers, values that are not objects and records without a text `type` are passed over
    // without an error.
    if (!r || !r->is_object()) continue;
    auto type = r->find("type");
    if (type == r->end() || !type->is_string()) continue;
    const std::string& word = type->get_ref<const std::string&>();
    if (word == "timeentry") {
      entries.push_back(r);
    } else if (word == "project") {
      auto id = r->find("id");
      if (id != r->end() && id->is_string()) projects.insert(id->get_ref<const std::string&>());
    }
  }
  checkTimeEntries(entries, [&projects](std::string_view id) { return projects.count(id) > 0; });
}

void checkTimeEntries(const std::vector<const Json*>& entries,
                      const std::function<bool(std::string_view id)>& isProject) {
  int running = 0;
  for (const Json* e : entries) {
    // Each pointer must be non-null and lead to a JSON object; the overload above ensures this for
    // its callers.
    const EntryFields f(*e);
    checkEntry(f, isProject);
    // Counted after checkEntry, so a null `end` here belongs to a valid running entry. Two of them
    // in one list fail below.
    if (f.start && f.end && f.end->is_null()) ++running;
  }
  if (running > 1) fail("Only one timer can run");
}

void checkTimeEntries(const Json& records) {
  std::vector<const Json*> list;
  // Anything but an array leaves the list empty, which passes.
  if (records.is_array()) {
    list.reserve(records.size());
    for (const auto& r : records) list.push_back(&r);
  }
  checkTimeEntries(list);
}

void checkTimeEntries(const VaultState& state) {
  std::vector<const Json*> list;
  list.reserve(state.recs().size());
  for (const auto& [id, rec] : state.recs()) list.push_back(rec.get());
  checkTimeEntries(list);
}

}  // namespace sarn
