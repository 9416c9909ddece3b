#pragma once
// The grammars that turn typed words into dates, months and clock times.
// English and Slovenian words are understood; case does not matter.
#include <optional>
#include <string>
#include <string_view>

namespace sarn {

struct ParseDateOptions {
  // An anchor for a day and month written without a year: the nearest such
  // date to `near` is taken.
  std::optional<std::string> near;
};

// A calendar date for one phrase ("today", "jutri", "fri", "+2w",
// "2026-10-23", "23. 10.", "23.10.2027" …), or nothing.
std::optional<std::string> parseDate(std::string_view text, std::string_view today,
                                     const ParseDateOptions& options = {});

// `YYYY-MM` for a month phrase ("2026-3", "3/2026", "mar", "marec 2025" …).
std::optional<std::string> parseMonth(std::string_view text, std::string_view today);

// `HH:MM` for a clock token ("9:30", "9.30", "14h").
std::optional<std::string> parseClock(std::string_view text);

// 0 (Sunday) … 6 (Saturday) for a weekday name, English or Slovenian.
std::optional<int> weekdayIndex(std::string_view word);

}  // namespace sarn
