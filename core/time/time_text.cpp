#include "time/time_text.h"

#include "records/ids.h"
#include "records/slug.h"
#include "text/dateparse.h"
#include "text/money.h"
#include "text/quickadd.h"
#include "text/textutil.h"
#include "unicode/text_services.h"

namespace sarn::time {
namespace {

// `#` followed by one or more letters (any script), digits, `_` or `-`.
bool isHashWord(std::string_view token) {
  if (token.size() < 2 || token[0] != '#') return false;
  for (std::size_t i = 1; i < token.size();) {
    const char32_t c = textutil::decode(token, i);
    const bool ok = (c >= '0' && c <= '9') || c == '_' || c == '-' || unicode::isLetter(c);
    if (!ok) return false;
  }
  return true;
}

bool isDashToken(std::string_view t) { return t == "-" || t == "\u2013"; }

// A clock ("9:30", "9.30") or a bare hour ("9"); the clock as HH:MM, or nothing.
std::optional<std::string> rangeSide(std::string_view side) {
  const auto digits = [](std::string_view s) {
    return !s.empty() && s.size() <= 2 && textutil::allDigits(s);
  };
  if (digits(side)) return parseClock(std::string(side) + ":00");
  const auto sep = side.find_first_of(":.");
  if (sep == std::string_view::npos) return std::nullopt;
  const std::string_view h = side.substr(0, sep), m = side.substr(sep + 1);
  if (!digits(h) || m.size() != 2 || !textutil::allDigits(m)) return std::nullopt;
  return parseClock(side);
}

struct ClockRange {
  std::string from, to;
};

std::optional<ClockRange> clockRange(std::string_view candidate) {
  if (candidate.find(':') == std::string_view::npos) return std::nullopt;
  std::size_t dash = std::string_view::npos, dashLen = 0;
  if (auto p = candidate.find('-'); p != std::string_view::npos) dash = p, dashLen = 1;
  else if (auto q = candidate.find("\u2013"); q != std::string_view::npos) dash = q, dashLen = 3;
  if (dash == std::string_view::npos) return std::nullopt;
  auto from = rangeSide(candidate.substr(0, dash));
  auto to = rangeSide(candidate.substr(dash + dashLen));
  if (!from || !to) return std::nullopt;
  return ClockRange{*from, *to};
}

}  // namespace

Json TimeText::toJson() const {
  Json j = Json::object();
  j["date"] = date;
  if (dateTo) j["dateTo"] = *dateTo;
  j["desc"] = desc;
  if (project) j["project"] = *project;
  j["tags"] = tags;
  if (minutes) j["minutes"] = *minutes;
  if (from) j["from"] = *from;
  if (to) j["to"] = *to;
  return j;
}

namespace {

// Marks the #words among `tokens` as used; the first naming a project sets
// `project`, the others are added to `tags`.
void takeHashWords(const std::vector<std::string>& tokens, std::vector<bool>& used, const VaultState& state,
                   std::optional<std::string>& project, std::vector<std::string>& tags) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!isHashWord(tokens[i])) continue;
    used[i] = true;
    const std::string word = tokens[i].substr(1);
    if (!project) {
      const std::string wanted = normalizeText(word);
      for (const auto& p : recordsOfType(state, "project")) {
        const std::string tag = textOf(*p, "tag"), slug = textOf(*p, "slug");
        if ((!tag.empty() && normalizeText(tag) == wanted) || (!slug.empty() && normalizeText(slug) == wanted)) {
          project = textOf(*p, "id");
          break;
        }
      }
      if (project) continue;
    }
    tags.push_back(word);
  }
}

std::vector<std::string> tokensOf(std::string_view text) {
  std::vector<std::string> tokens;
  for (auto& t : textutil::tokenize(text)) tokens.push_back(std::move(t.text));
  return tokens;
}

}  // namespace

Json TimerText::toJson() const {
  Json j = Json::object();
  j["desc"] = desc;
  if (project) j["project"] = *project;
  j["tags"] = tags;
  return j;
}

TimerText parseTimerText(std::string_view text, const VaultState& state) {
  const std::vector<std::string> tokens = tokensOf(text);
  std::vector<bool> used(tokens.size(), false);
  TimerText out;
  takeHashWords(tokens, used, state, out.project, out.tags);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (used[i]) continue;
    if (!out.desc.empty()) out.desc += ' ';
    out.desc += tokens[i];
  }
  return out;
}

std::optional<TimeText> parseTimeText(std::string_view text, std::string_view today,
                                      const VaultState& state) {
  const std::vector<std::string> tokens = tokensOf(text);
  std::vector<bool> used(tokens.size(), false);
  TimeText out;
  takeHashWords(tokens, used, state, out.project, out.tags);

  std::optional<ClockRange> range;
  for (std::size_t i = 0; i < tokens.size() && !range; ++i) {
    if (used[i]) continue;
    const bool three = i + 2 < tokens.size() && !used[i + 1] && !used[i + 2] && isDashToken(tokens[i + 1]);
    const std::string candidate = three ? tokens[i] + "-" + tokens[i + 2] : tokens[i];
    range = clockRange(candidate);
    if (range) {
      used[i] = true;
      if (three) used[i + 1] = used[i + 2] = true;
    }
  }

  std::string rest;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (used[i]) continue;
    if (!rest.empty()) rest += ' ';
    rest += tokens[i];
  }
  if (range) rest += " 1h";
  auto hours = parseHoursText(rest, today);
  if (!hours) return std::nullopt;
  out.date = hours->date;
  out.dateTo = hours->dateTo;
  out.desc = hours->desc;
  if (range) {
    if (range->to <= range->from) return std::nullopt;
    out.from = range->from;
    out.to = range->to;
  } else {
    out.minutes = textutil::jsRound(hours->hours * 60);
  }
  return out;
}

std::string loggedText(const Json& entry, const VaultState& state) {
  std::string text = "Logged " + hoursText(entryHours(entry));
  if (isBillable(entry)) text += " \u00b7 " + moneyText(billableAmount(entry, state));
  return text;
}

std::string legacyEntryId(std::string_view projectId, std::string_view legacyId,
                          const std::function<bool(const std::string&)>& taken) {
  const std::string base = std::string(kEntryPrefix) + keyOf(projectId) + "-" + slugify(legacyId, 80);
  std::string id = base;
  for (int n = 2; taken(id); ++n) id = base + "-" + std::to_string(n);
  return id;
}

}  // namespace sarn::time
