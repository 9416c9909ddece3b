#pragma once
// The records of working time, read from the vault state as small values:
// schedules (`schedule:{from}`), the work settings (`worktime:main`: the
// starting balance and the vacation allowance), absences (`absence:{key}`)
// and public holidays (`holiday:{key}`). Also the checks of their values
// shared by the ops.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "vault/state.h"

namespace sarn::work {

inline constexpr std::string_view kScheduleType = "schedule";
inline constexpr std::string_view kAbsenceType = "absence";
inline constexpr std::string_view kHolidayType = "holiday";
inline constexpr std::string_view kSettingsType = "worktime";
inline constexpr std::string_view kSettingsId = "worktime:main";

// A day holds at most this many minutes.
inline constexpr int kDayMinutes = 24 * 60;

struct Window {
  std::string start;  // "HH:MM"
  std::string end;
};

// Minutes per weekday and the working windows, Monday first, from a date on.
struct Schedule {
  std::string id;
  std::string from;
  std::array<int, 7> minutes{};
  std::array<std::optional<Window>, 7> window{};
};

enum class AbsenceKind { Vacation, Sick, Holiday, Other };
// The word of a kind ("vacation", "sick", "holiday", "other"), and back.
const char* absenceKindName(AbsenceKind kind);
std::optional<AbsenceKind> absenceKindOf(std::string_view word);

struct Absence {
  std::string id;
  AbsenceKind kind = AbsenceKind::Other;
  std::string from;
  std::string to;
  bool half = false;
  std::string note;
};

struct Holiday {
  std::string id;
  std::string date;  // the day, or the first year's day of a yearly holiday
  std::string name;
  bool yearly = false;
};

struct StartBalance {
  std::string date;
  int minutes = 0;
};

// Schedules in order of their dates (memoised per state).
const std::vector<Schedule>& schedulesOf(const VaultState& state);
// The schedule that holds on a date, or nullptr before the first one.
const Schedule* scheduleOn(const std::vector<Schedule>& schedules, std::string_view date);
// Absences and holidays in vault order (memoised per state).
const std::vector<Absence>& absencesOf(const VaultState& state);
const std::vector<Holiday>& holidaysOf(const VaultState& state);
std::optional<StartBalance> startBalanceOf(const VaultState& state);
// Vacation days per year, or nothing when none was set.
std::optional<double> allowanceOf(const VaultState& state);

// Whether a holiday falls on a date: the date itself, or for a yearly one
// the same month and day in its first year or any year after.
bool holidayOn(const Holiday& h, std::string_view date);

// Monday = 0 … Sunday = 6 of a date.
int weekdayIndex(std::string_view date);

// ---- checks shared by the ops: each throws OpError invalid --------------

// A real "YYYY-MM-DD" day.
std::string checkDate(const Json& value, const char* field);
// Seven whole minute counts from 0 to 24 hours.
std::array<int, 7> checkMinutes(const Json& value);
// Null, or seven windows (each null or {start, end} clock times, end after start).
std::array<std::optional<Window>, 7> checkWindows(const Json& value);

// Stored forms.
Json scheduleFields(const std::array<int, 7>& minutes, const std::array<std::optional<Window>, 7>& window);

}  // namespace sarn::work
