#pragma once
// Quick entry: one typed line turned into structured values. The hours
// grammar ("2h review call 19. 10.") feeds logged time; the capture grammar
// ("Call @ana tomorrow 14:00 for 45m #acme") feeds todos and notes. Both share
// the amount token and the day phrase.
//
// Positions handed out (chips, suggestions) count UTF-16 code units from the
// start of the whole input, as a JavaScript string index does.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "vault/state.h"

namespace sarn {

struct AmountToken {
  double min = 0;  // rounded minutes
  int used = 1;    // tokens taken: 1, or 2 when the unit is the next token
};
// A number with a unit (`2h`, `30m`, `1,5 h`, `3 days`) as minutes.
std::optional<AmountToken> amountToken(std::string_view token,
                                       std::optional<std::string_view> next = std::nullopt);

struct DayAtToken {
  std::string day;
  int used = 1;
};
// The day phrase starting at `tokens[index]` ("today", "jutri", "fri", "+3d",
// "next week", "19.10.", "19. 10. 2026", "2026-10-19").
std::optional<DayAtToken> dayAtToken(const std::vector<std::string>& tokens, std::size_t index,
                                     std::string_view today);

struct HoursEntry {
  double hours = 0;
  std::string desc;
  std::string date;
  std::optional<std::string> dateTo;
  Json toJson() const;
};
// Hours, description and day (or day range) of one line; nothing without hours.
std::optional<HoursEntry> parseHoursText(std::string_view text, std::string_view today);

enum class ChipKind { Context, UnknownTag, Person, Reminder, Duration, Deadline, Repeat, Time, Day };
const char* chipKindName(ChipKind kind);

struct Chip {
  ChipKind kind;
  std::size_t start = 0;  // UTF-16 offsets into the whole input
  std::size_t end = 0;
  std::string raw;        // the covered input text
  Json value;             // null when none
  std::optional<std::string> id;
  Json toJson() const;
};

struct Reminder {
  std::optional<std::string> at;       // naive date-time `YYYY-MM-DDTHH:MM`
  std::optional<std::int64_t> offset;  // minutes, negative = before
};

struct Suggestion {
  std::string id;
  std::string label;
  std::string word;
  std::size_t start = 0;
  std::size_t end = 0;
  std::string insert;
};

struct Capture {
  std::string kind = "todo";  // "todo" or "note"
  std::string title;
  std::vector<std::string> people;
  std::vector<Chip> chips;
  std::optional<std::string> context;
  std::optional<std::string> day;
  std::optional<std::string> time;
  std::optional<std::int64_t> duration;
  std::optional<std::string> deadline;
  std::optional<std::string> repeat;
  std::optional<Reminder> reminder;
  std::optional<Suggestion> suggestion;
  Json toJson() const;
};

struct CaptureContext {
  std::string today;
  const VaultState* state = nullptr;  // tags, handles and the suggestion need it
};
Capture parseCapture(std::string_view text, const CaptureContext& context);

}  // namespace sarn
