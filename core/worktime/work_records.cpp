/*
 * Turns the vault's working-time records into small values and checks the values that ops want to
 * store. The two sides treat bad input differently: the readers replace a missing or mistyped
 * field with empty text, false, zero or nothing, while the check functions throw an OpError for
 * the user. The list readers skip archived records and build their lists through the state's memo.
 * scheduleOn relies on the order that schedulesOf sorts into, and scheduleFields writes the shape
 * that schedulesOf reads back.
 */
#include "worktime/work_records.h"

#include <algorithm>

#include "records/op_error.h"
#include "schemas/text_rules.h"
#include "text/dates.h"

namespace sarn::work {
namespace {

// Null means that the key is missing; a key stored with a null value still gives a pointer, so
// callers test the type as well. The pointer refers into the record.
const Json* recField(const Json& rec, const char* key) {
  auto it = rec.find(key);
  return it == rec.end() ? nullptr : &*it;
}

std::string recText(const Json& rec, const char* key) {
  const Json* v = recField(rec, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

bool recFlag(const Json& rec, const char* key) {
  const Json* v = recField(rec, key);
  return v && v->is_boolean() && v->get<bool>();
}

// Any value other than null counts as archived, whatever its type.
bool recArchived(const Json& rec) {
  const Json* v = recField(rec, "archived");
  return v && !v->is_null();
}

// A window needs both ends; with one missing the day has none. The clock form isn't tested here
// but in checkWindows, before storing.
std::optional<Window> windowOf(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  Window w{recText(v, "start"), recText(v, "end")};
  if (w.start.empty() || w.end.empty()) return std::nullopt;
  return w;
}

// "HH:MM" from 00:00 to 24:00.
bool isClock(std::string_view s) {
  // Must come first, because the lines below read the text by position.
  if (!textrule::isClockText(s)) return false;
  const std::int64_t m = clockMinutes(s);
  // The tens digit of the minutes is tested because "08:75" comes to 555 minutes, which would fit
  // in a day. "24:00" is let in by name, as the end of a day.
  return (m < kDayMinutes && (s[3] - '0') < 6) || s == "24:00";
}

// In the order of the schedule arrays, so the checks below can name a day by its index.
const char* const kDayNames[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

}  // namespace

const char* absenceKindName(AbsenceKind kind) {
  switch (kind) {
    case AbsenceKind::Vacation: return "vacation";
    case AbsenceKind::Sick: return "sick";
    case AbsenceKind::Holiday: return "holiday";
    case AbsenceKind::Other: return "other";
  }
  // Reached only for a value outside the enum.
  return "other";
}

std::optional<AbsenceKind> absenceKindOf(std::string_view word) {
  // Compares with the words of absenceKindName, so the spelling is kept in one place. A new kind
  // must be added to this list too, or its word won't be recognised.
  for (AbsenceKind k : {AbsenceKind::Vacation, AbsenceKind::Sick, AbsenceKind::Holiday, AbsenceKind::Other})
    if (word == absenceKindName(k)) return k;
  return std::nullopt;
}

const std::vector<Schedule>& schedulesOf(const VaultState& state) {
  return state.memo<std::vector<Schedule>>("work.schedules", [&state]() {
    std::vector<Schedule> out;
    for (const auto& rec : recordsOfType(state, std::string(kScheduleType))) {
      if (recArchived(*rec)) continue;
      Schedule s;
      s.id = recText(*rec, "id");
      s.from = recText(*rec, "from");
      const Json* minutes = recField(*rec, "minutes");
      // A list that is too short leaves the remaining days at 0, and entries past the seventh are
      // ignored.
      if (minutes && minutes->is_array())
        for (std::size_t i = 0; i < 7 && i < minutes->size(); ++i)
          if ((*minutes)[i].is_number()) s.minutes[i] = (*minutes)[i].get<int>();
      const Json* window = recField(*rec, "window");
      if (window && window->is_array())
        for (std::size_t i = 0; i < 7 && i < window->size(); ++i) s.window[i] = windowOf((*window)[i]);
      out.push_back(std::move(s));
    }
    // Dates written "YYYY-MM-DD" sort as text in calendar order. The binary search in scheduleOn
    // needs this order.
    std::sort(out.begin(), out.end(), [](const Schedule& a, const Schedule& b) { return a.from < b.from; });
    return out;
  });
}

const Schedule* scheduleOn(const std::vector<Schedule>& schedules, std::string_view date) {
  // Finds the first schedule starting after the date; the one before it holds. With starts
  // 2026-01-01 and 2027-01-01, the date 2026-06-15 gives the first, 2027-01-01 already gives the
  // second, and 2025-12-31 gives nullptr. The result points into the given vector.
  auto it = std::upper_bound(schedules.begin(), schedules.end(), date,
                             [](std::string_view d, const Schedule& s) { return d < s.from; });
  return it == schedules.begin() ? nullptr : &*(it - 1);
}

const std::vector<Absence>& absencesOf(const VaultState& state) {
  return state.memo<std::vector<Absence>>("work.absences", [&state]() {
    std::vector<Absence> out;
    for (const auto& rec : recordsOfType(state, std::string(kAbsenceType))) {
      if (recArchived(*rec)) continue;
      Absence a;
      a.id = recText(*rec, "id");
      // An unknown word keeps the absence, as Other, instead of dropping it.
      a.kind = absenceKindOf(recText(*rec, "kind")).value_or(AbsenceKind::Other);
      a.from = recText(*rec, "from");
      a.to = recText(*rec, "to");
      a.half = recFlag(*rec, "half");
      a.note = recText(*rec, "note");
      out.push_back(std::move(a));
    }
    return out;
  });
}

const std::vector<Holiday>& holidaysOf(const VaultState& state) {
  return state.memo<std::vector<Holiday>>("work.holidays", [&state]() {
    std::vector<Holiday> out;
    for (const auto& rec : recordsOfType(state, std::string(kHolidayType))) {
      if (recArchived(*rec)) continue;
      out.push_back({recText(*rec, "id"), recText(*rec, "date"), recText(*rec, "name"), recFlag(*rec, "yearly")});
    }
    return out;
  });
}

std::optional<StartBalance> startBalanceOf(const VaultState& state) {
  const Json* rec = state.record(kSettingsId);
  if (!rec) return std::nullopt;
  const Json* start = recField(*rec, "start");
  if (!start || !start->is_object()) return std::nullopt;
  const Json* minutes = recField(*start, "minutes");
  // A start object without usable minutes still counts as a starting balance, of 0.
  return StartBalance{recText(*start, "date"), minutes && minutes->is_number() ? minutes->get<int>() : 0};
}

std::optional<double> allowanceOf(const VaultState& state) {
  const Json* rec = state.record(kSettingsId);
  const Json* days = rec ? recField(*rec, "allowance") : nullptr;
  if (!days || !days->is_number()) return std::nullopt;
  return days->get<double>();
}

bool holidayOn(const Holiday& h, std::string_view date) {
  // Sizes are tested before substr(5), which throws on text shorter than that. What remains is
  // "MM-DD", and the comparison of whole dates rules out earlier years: a yearly 2026-12-25 falls
  // on 2027-12-25 but not on 2025-12-25. One on 02-29 falls only in leap years.
  if (!h.yearly) return h.date == date;
  return date.size() == 10 && h.date.size() == 10 && date.substr(5) == std::string_view(h.date).substr(5) &&
         date >= h.date;
}

// weekday() counts from Sunday, so Sunday's 0 becomes 6 and Monday's 1 becomes 0.
int weekdayIndex(std::string_view date) { return (weekday(date) + 6) % 7; }

std::string checkDate(const Json& value, const char* field) {
  // The type is tested first, so get<std::string>() is only reached for text.
  if (!value.is_string() || !isValidDate(value.get<std::string>()))
    throw OpError("invalid", "Pick a date", field);
  return value.get<std::string>();
}

std::array<int, 7> checkMinutes(const Json& value) {
  if (!value.is_array() || value.size() != 7)
    throw OpError("invalid", "A schedule needs the minutes of all seven days, Monday first", "minutes");
  std::array<int, 7> out{};
  for (std::size_t i = 0; i < 7; ++i) {
    const Json& v = value[i];
    // A float without a fraction counts as whole: 480.0 passes, 480.5 doesn't.
    const bool whole = v.is_number_integer() || (v.is_number_float() && v.get<double>() == static_cast<double>(
                                                                              static_cast<long long>(v.get<double>())));
    if (!whole) throw OpError("invalid", std::string(kDayNames[i]) + " needs whole minutes", "minutes");
    const double m = v.get<double>();
    if (m < 0) throw OpError("invalid", std::string(kDayNames[i]) + " can't have less than no time", "minutes");
    // Exactly 1440 minutes are allowed. With both limits passed, the cast to int below can't
    // overflow.
    if (m > kDayMinutes)
      throw OpError("invalid", std::string(kDayNames[i]) + " can't hold more than 24 hours", "minutes");
    out[i] = static_cast<int>(m);
  }
  return out;
}

std::array<std::optional<Window>, 7> checkWindows(const Json& value) {
  std::array<std::optional<Window>, 7> out{};
  // Null means no windows at all, so every day stays empty.
  if (value.is_null()) return out;
  if (!value.is_array() || value.size() != 7)
    throw OpError("invalid", "Give a working window for each of the seven days, or none", "window");
  for (std::size_t i = 0; i < 7; ++i) {
    const Json& v = value[i];
    if (v.is_null()) continue;
    // A day that isn't an object gives empty texts, which isClock refuses, so it ends in the same
    // message as a badly written time.
    const std::string start = v.is_object() ? recText(v, "start") : std::string();
    const std::string end = v.is_object() ? recText(v, "end") : std::string();
    if (!isClock(start) || !isClock(end))
      throw OpError("invalid", std::string(kDayNames[i]) + "'s working window needs a start and an end like 08:00",
                    "window");
    // A window can't cross midnight: 22:00 to 06:00 is refused, as is one of no length, while
    // 22:00 to 24:00 is accepted.
    if (clockMinutes(end) <= clockMinutes(start))
      throw OpError("invalid", std::string(kDayNames[i]) + "'s working window must end after it starts", "window");
    out[i] = Window{start, end};
  }
  return out;
}

Json scheduleFields(const std::array<int, 7>& minutes, const std::array<std::optional<Window>, 7>& window) {
  Json fields = Json::object();
  fields["minutes"] = minutes;
  bool anyWindow = false;
  Json list = Json::array();
  for (const auto& w : window) {
    anyWindow = anyWindow || w.has_value();
    // A day without a window is written as null, so each later day keeps its place in the list.
    list.push_back(w ? Json::object({{"start", w->start}, {"end", w->end}}) : Json());
  }
  // The field is left out when no day has a window; scheduleSet looks for this to clear an earlier
  // one.
  if (anyWindow) fields["window"] = list;
  return fields;
}

}  // namespace sarn::work
