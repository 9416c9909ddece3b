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

// The #words of a timer's text: the first one naming a project (by its tag or
// slug) files the entry there, the others become tags; the description is the
// rest of the text.
struct TimerText {
  std::string desc;
  std::optional<std::string> project;
  std::vector<std::string> tags;
  Json toJson() const;
};
TimerText parseTimerText(std::string_view text, const VaultState& state);

// Nothing when the text is not understood (no amount, or a range that ends
// before it starts).
std::optional<TimeText> parseTimeText(std::string_view text, std::string_view today,
                                      const VaultState& state);

// "Logged 1,5 h", with " · 120,00 €" for billable time.
std::string loggedText(const Json& entry, const VaultState& state);

// `timeentry:{project key}-{slug of the key, at most 80 chars}`, with "-2",
// "-3" … appended while `taken` says the identifier is in use.
std::string legacyEntryId(std::string_view projectId, std::string_view legacyId,
                          const std::function<bool(const std::string&)>& taken);

}  // namespace sarn::time
