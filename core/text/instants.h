#pragma once
// Instants of time entries: a naive date-time followed by its UTC offset
// (`YYYY-MM-DDTHH:MM:SS+02:00`), and the conversions the time page's
// date-time and offset fields need.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sarn {

// The system zone's UTC offset (`±HH:MM`) at that local date and clock time.
std::string offsetAt(std::string_view date, std::string_view hhmm);

// `YYYY-MM-DDTHH:MM:SS±HH:MM` from a date-time field (`YYYY-MM-DDTHH:MM`,
// optional `:SS`) and an offset field (`±HH:MM` or `Z`). Throws OpError
// `invalid` with the sentence to show when either is not acceptable.
std::string joinLocalAndOffset(std::string_view local, std::string_view offset);

struct LocalAndOffset {
  std::string local;   // the first 19 characters
  std::string offset;  // "+00:00" for a trailing Z, else the last six characters
};
LocalAndOffset splitLocalAndOffset(std::string_view instant);

// Milliseconds since the epoch of an instant with its offset (`Z` allowed),
// or nothing when it is not one. Two instants written in different offsets
// (either side of a clock change) compare and subtract correctly.
std::optional<std::int64_t> instantMs(std::string_view instant);

// `±HH:MM` of minutes east of UTC.
std::string offsetText(int minutesEast);

}  // namespace sarn
