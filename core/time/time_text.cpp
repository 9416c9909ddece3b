#include "time/time_text.h"

#include <algorithm>

#include "records/ids.h"
#include "records/slug.h"
#include "text/dateparse.h"
#include "text/durations.h"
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

// "#482" names an issue or a ticket, never a project or a tag: it is part of
// the text.
bool isNumberWord(std::string_view token) { return token.size() >= 2 && textutil::allDigits(token.substr(1)); }

bool isTagWord(std::string_view token) { return isHashWord(token) && !isNumberWord(token); }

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

// A duration as the duration field takes it, written with minutes or a
// colon ("30m", "90min", "1:30", "1h30", "2h5m"), in one token or as digits
// and a minutes word ("30 min"); `used` tokens. Hours alone ("2h") and bare
// numbers are left to the hours grammar.
struct DurationWord {
  std::int64_t minutes = 0;
  std::size_t used = 1;
};

std::optional<DurationWord> durationWord(const std::vector<std::string>& tokens, std::size_t i) {
  const std::string t = textutil::lower(tokens[i]);
  if (t.empty() || !textutil::isDigit(t[0])) return std::nullopt;
  const auto minutesOf = [](const std::string& written) -> std::optional<std::int64_t> {
    auto m = parseDuration(written);
    if (!m || *m < 1) return std::nullopt;
    return m;
  };
  if (textutil::allDigits(t) && i + 1 < tokens.size()) {
    const std::string unit = textutil::lower(tokens[i + 1]);
    if (unit == "m" || unit == "min" || unit == "mins" || unit == "minutes")
      if (auto m = minutesOf(t + "m")) return DurationWord{*m, 2};
    return std::nullopt;
  }
  const std::size_t h = t.find('h');
  const bool minutes = t.back() == 'm' || t.ends_with("min");
  const bool clock = t.find(':') != std::string::npos;
  const bool hoursAndMinutes = h != std::string::npos && h + 1 < t.size();
  if (!minutes && !clock && !hoursAndMinutes) return std::nullopt;
  if (auto m = minutesOf(t)) return DurationWord{*m, 1};
  return std::nullopt;
}

std::string unusedText(const std::vector<std::string>& tokens, const std::vector<bool>& used) {
  std::string rest;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (used[i]) continue;
    if (!rest.empty()) rest += ' ';
    rest += tokens[i];
  }
  return rest;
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

// The project a #word names by its tag or slug, if any.
std::optional<std::string> projectNamed(std::string_view word, const VaultState& state) {
  const std::string wanted = normalizeText(word);
  for (const auto& p : recordsOfType(state, "project")) {
    const std::string tag = textOf(*p, "tag"), slug = textOf(*p, "slug");
    if ((!tag.empty() && normalizeText(tag) == wanted) || (!slug.empty() && normalizeText(slug) == wanted))
      return textOf(*p, "id");
  }
  return std::nullopt;
}

// Marks the #words among `tokens` as used; the first naming a project sets
// `project`, the others are added to `tags`. Number words stay in the text.
void takeHashWords(const std::vector<std::string>& tokens, std::vector<bool>& used, const VaultState& state,
                   std::optional<std::string>& project, std::vector<std::string>& tags) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!isTagWord(tokens[i])) continue;
    used[i] = true;
    const std::string word = tokens[i].substr(1);
    if (!project && (project = projectNamed(word, state))) continue;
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
  j["quickDesc"] = quickDesc;
  return j;
}

TimerText parseTimerText(std::string_view text, const VaultState& state) {
  TimerText out;
  {
    const std::vector<std::string> tokens = tokensOf(text);
    std::vector<bool> used(tokens.size(), false);
    std::optional<std::string> project;
    std::vector<std::string> tags;
    takeHashWords(tokens, used, state, project, tags);
    out.quickDesc = unusedText(tokens, used);
  }
  // The description is the text as typed; only the #word that files the
  // entry under a project is cut out of it, with the space before it (or
  // after it, at the start).
  std::size_t cutFrom = 0, cutTo = 0;
  for (const auto& token : textutil::tokenize(text)) {
    if (!isTagWord(token.text)) continue;
    const std::string word = token.text.substr(1);
    if (!out.project && (out.project = projectNamed(word, state))) {
      cutFrom = token.start;
      cutTo = token.end;
      continue;
    }
    if (std::find(out.tags.begin(), out.tags.end(), word) == out.tags.end()) out.tags.push_back(word);
  }
  if (!out.project) {
    out.desc = std::string(textutil::trim(text));
    return out;
  }
  const auto space = [&](std::size_t i) { return text[i] == ' ' || text[i] == '\t'; };
  while (cutFrom > 0 && space(cutFrom - 1)) --cutFrom;
  if (cutFrom == 0)
    while (cutTo < text.size() && space(cutTo)) ++cutTo;
  out.desc = std::string(textutil::trim(std::string(text.substr(0, cutFrom)) + std::string(text.substr(cutTo))));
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

  // Without a clock range, hours as the hours grammar reads them come first;
  // failing those, a duration written in minutes. Either way the grammar
  // reads the date and the description, the amount standing in as one hour.
  std::optional<std::int64_t> minutes;
  auto hours = parseHoursText(range ? std::string() : unusedText(tokens, used), today);
  if (!range && !hours)
    for (std::size_t i = 0; i < tokens.size() && !minutes; ++i) {
      if (used[i]) continue;
      auto word = durationWord(tokens, i);
      if (!word || (word->used == 2 && used[i + 1])) continue;
      minutes = word->minutes;
      for (std::size_t k = 0; k < word->used; ++k) used[i + k] = true;
    }
  if (range || minutes) hours = parseHoursText(unusedText(tokens, used) + " 1h", today);
  if (!hours) return std::nullopt;
  out.date = hours->date;
  out.dateTo = hours->dateTo;
  out.desc = hours->desc;
  if (range) {
    if (range->to <= range->from) return std::nullopt;
    out.from = range->from;
    out.to = range->to;
  } else if (minutes) {
    out.minutes = static_cast<double>(*minutes);
  } else {
    out.minutes = textutil::jsRound(hours->hours * 60);
  }
  return out;
}

FittedText fitDescription(std::string_view text) {
  FittedText out;
  std::size_t units = 0, kept = 0, keptUnits = 0;
  for (std::size_t i = 0; i < text.size();) {
    units += textutil::decode(text, i) >= 0x10000 ? 2 : 1;
    if (units <= kMaxDescription) kept = i, keptUnits = units;
  }
  out.text = std::string(text.substr(0, kept));
  out.leftOut = units - keptUnits;
  if (out.leftOut > 0)
    out.message = "Descriptions hold up to " + std::to_string(kMaxDescription) + " characters: " +
                  std::to_string(out.leftOut) + (out.leftOut == 1 ? " was" : " were") + " left out";
  return out;
}

Json FittedText::toJson() const {
  Json j = Json::object();
  j["text"] = text;
  j["leftOut"] = leftOut;
  j["message"] = message;
  return j;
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
