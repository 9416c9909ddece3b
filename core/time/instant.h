#pragma once
// Instants of time entries: a wall-clock date-time with its own UTC offset,
// `YYYY-MM-DDTHH:MM[:SS]` followed by `+HH:MM`, `-HH:MM` or `Z`. Compared by
// the moment they denote, never as text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sarn::time {

// Milliseconds since 1970-01-01T00:00:00Z of a valid instant, or nothing when
// the text is not in the instant form or names no real date and clock time.
std::optional<std::int64_t> momentOf(std::string_view text);

// The calendar day of an instant in its own offset (its first 10 characters).
std::string datePart(std::string_view instant);
// The clock of an instant as HH:MM (characters 12 to 16).
std::string clockPart(std::string_view instant);
// The instant from its clock part onward ("10:00:00+02:00").
std::string clockAndOffset(std::string_view instant);
// The offset of an instant as written ("+02:00"; "Z" for UTC written as Z).
std::string offsetPart(std::string_view instant);

// An epoch-millisecond moment written as an instant in UTC ("...Z"), for messages and tests.
std::string utcInstant(std::int64_t ms);

}  // namespace sarn::time
