#pragma once
// One line of quick time text ("9:00–10:30 review #acme", "2h call 19. 10."),
// the "Logged …" line of logged time, and identifiers of hours lines.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "time/entry_rules.h"
#include "vault/state.h"

namespace sarn::time {

struct TimeText {
  std::string date;
  std::optional<std::string> dateTo;
  std::string desc;
  std::optional<std::string> project;  // a project matched by #tag or #slug
  std::vector<std::string> tags;
  std::optional<double> minutes;     // without a clock range
  std::optional<std::string> from;   // with a clock range: HH:MM
  std::optional<std::string> to;
  Json toJson() const;
};

// The #words of a timer's text. The first one naming a project (by its tag or
// slug) files the entry there and is cut out of the description; every other
// #word stays in the description as typed and is also a tag, except a word of
// digits only ("#482"), which is only text.
struct TimerText {
  std::string desc;
  std::optional<std::string> project;
  std::vector<std::string> tags;
  // The description as quick time text has it: every #word that files or
  // tags the entry taken out (number words stay).
  std::string quickDesc;
  Json toJson() const;
};
TimerText parseTimerText(std::string_view text, const VaultState& state);

// Quick time text: its #words file the entry under a project or become tags
// and leave the description, except a word of digits only ("#482"), which
// stays. How long comes from hours ("2h", "1,5 h"), a clock range
// ("9:00-10:30") or a duration as the duration field takes it ("30m", "1:30",
// "1h30"). Nothing when the text is not understood (no amount, or a range
// that ends before it starts).
std::optional<TimeText> parseTimeText(std::string_view text, std::string_view today,
                                      const VaultState& state);

// A description keeps at most this many characters (UTF-16 units, as the
// web view counts them).
inline constexpr std::size_t kMaxDescription = 500;

// A description as an entry keeps it: cut after its first 500 characters
// (never inside a character), with how many were left out and the sentence
// that says so ("" when nothing was).
struct FittedText {
  std::string text;
  std::size_t leftOut = 0;
  std::string message;
  Json toJson() const;
};
FittedText fitDescription(std::string_view text);

// "Logged 1,5 h", with " · 120,00 €" for billable time.
std::string loggedText(const Json& entry, const VaultState& state);

// `timeentry:{project key}-{slug of the key, at most 80 chars}`, with "-2",
// "-3" … appended while `taken` says the identifier is in use.
std::string legacyEntryId(std::string_view projectId, std::string_view legacyId,
                          const std::function<bool(const std::string&)>& taken);

}  // namespace sarn::time
