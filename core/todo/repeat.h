#pragma once
// The next occurrence of a repeating todo. Other clients read and write the
// rewritten rule, so the day arithmetic and the rule's text are exact.
#include <optional>
#include <string>
#include <string_view>

#include "schemas/planning.h"

namespace sarn::todo {

struct Occurrence {
  std::string day;   // YYYY-MM-DD
  std::string rule;  // "velto:{json}", the rule the next todo carries
};

// The occurrence after a todo planned for `day` (empty: none) is finished
// `today`, or nothing when the series has ended (`remaining` 1, or past
// `until`). Throws std::invalid_argument with the rule's message when `rule`
// does not parse.
std::optional<Occurrence> nextOccurrence(std::string_view day, std::string_view rule,
                                         std::string_view today);

// The extended text of a parsed rule: "velto:" and its JSON object, keys in the
// order unit, interval, basis, until, remaining, anchor.
std::string ruleText(const RepeatRule& rule);

}  // namespace sarn::todo
