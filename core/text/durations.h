#pragma once
// Durations in whole minutes: the entry editor's duration field and the
// texts durations are shown in.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sarn {

// Whole minutes of a typed duration ("1:30", "1h30", "1,5h", "2h5m", "45m",
// "90min", "1.5", "2" = 2 hours, "45" = 45 minutes), or nothing. A tiny
// positive value may round to 0, which callers treat as nothing.
std::optional<std::int64_t> parseDuration(std::string_view text);

// `H:MM` of the rounded minutes (0:45, 12:05, 26:00).
std::string clockDuration(double minutes);

// `H:MM:SS` of whole seconds, never below 0:00:00.
std::string elapsedText(double seconds);

// "45 min", "1 h 05", "2 h 00".
std::string minutesText(double minutes);

// "45 min", "2 h", "1,5 h".
std::string durationLabel(double minutes);

}  // namespace sarn
