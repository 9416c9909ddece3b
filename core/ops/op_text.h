#pragma once
// Texts the workspace ops write into activity lines and toasts: shortened
// titles, day and moment labels, and the local date-time shape of requests.
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"

namespace sarn::ops::text {

// The first `max` UTF-16 code units of the text (a surrogate pair is never split).
std::string cutUnits(std::string_view text, std::size_t max);

// The text trimmed of white space at both ends (inner spaces kept).
std::string trimmed(std::string_view text);

// A local date-time "YYYY-MM-DDTHH:MM" with optional ":SS" naming a real day
// and clock, written with seconds; nothing otherwise.
std::optional<std::string> localDateTime(const Json& value);

// "Mon 19. 10." (the year added when it differs from today's).
std::string dayLabel(std::string_view date, std::string_view today);

// "today 14:00", "tomorrow 09:30" or "23. 10. 14:00" for a local date-time.
std::string momentLabel(std::string_view dateTime, std::string_view today);

// "HH:MM" of a local date-time, or empty for a bare date.
std::string clockOf(std::string_view dateTime);

}  // namespace sarn::ops::text
