/*
 * Turns one typed line into structured data: parseHoursText makes an entry of hours worked,
 * parseCapture an item with a title, dates, people and chips. Both split the text into tokens, let
 * small matchers claim runs of them, mark those runs in a used vector and join what is left into
 * the description or title. The order of the branches decides which meaning wins when a token fits
 * several. parseCapture settles missing days and defaults after its loop, then looks among the
 * leftover words for a person to suggest.
 */
#include "text/quickadd.h"

#include <algorithm>
#include <cstdlib>

#include "records/slug.h"
#include "text/capture_lookups.h"
#include "text/dateparse.h"
#include "text/dates.h"
#include "text/textutil.h"

namespace sarn {

using textutil::allDigits;
using textutil::isDigit;
using textutil::isLatin;
using textutil::lower;
using textutil::Token;

namespace {

bool oneOf(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// `^\d{1,2}$`
bool dayDigits(std::string_view s) { return !s.empty() && s.size() <= 2 && allDigits(s); }

// Splits a number (digits, optionally `.`/`,` and digits) off the front.
std::size_t numberPrefix(std::string_view s) {
  // Returns the length of the number, 0 when there is none. A separator counts just when a digit
  // follows it: "2,5h" gives 3, while "3." gives 1.
  std::size_t i = 0;
  while (i < s.size() && isDigit(s[i])) ++i;
  if (i == 0) return 0;
  if (i + 1 < s.size() && (s[i] == '.' || s[i] == ',') && isDigit(s[i + 1])) {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
  }
  return i;
}

// `H:MM` or `H.MM` as a clock that parseClock accepts.
std::optional<std::string> clockToken(std::string_view s, bool allowDot) {
  // The dot is allowed after a reminder word alone. Elsewhere a token like "9.30" is not taken as
  // a time.
  const std::size_t sep = s.find_first_of(allowDot ? ":." : ":");
  if (sep == std::string_view::npos || !dayDigits(s.substr(0, sep)) ||
      s.size() - sep - 1 != 2 || !allDigits(s.substr(sep + 1)))
    return std::nullopt;
  return parseClock(s);
}

// `#` + Latin letter + Latin letters, digits, `-`, optionally one of `.,;:!?`.
std::optional<std::string> tagWord(std::string_view s) {
  if (s.size() < 2 || s[0] != '#' || !isLatin(s[1])) return std::nullopt;
  std::size_t i = 2;
  while (i < s.size() && (isLatin(s[i]) || isDigit(s[i]) || s[i] == '-')) ++i;
  // One closing punctuation mark is tolerated and left out of the tag: "#home," gives "home", but
  // "#home,x" is no tag at all.
  if (i == s.size() || (i + 1 == s.size() && std::string_view(".,;:!?").find(s[i]) !=
                                                 std::string_view::npos))
    return std::string(s.substr(1, i - 1));
  return std::nullopt;
}

// `@` + Latin letter or digit + Latin letters, digits, `-`; the rest ignored.
std::optional<std::string> mentionHandle(std::string_view s) {
  if (s.size() < 2 || s[0] != '@' || !(isLatin(s[1]) || isDigit(s[1]))) return std::nullopt;
  std::size_t i = 2;
  while (i < s.size() && (isLatin(s[i]) || isDigit(s[i]) || s[i] == '-')) ++i;
  // Stops at the first character that does not fit, so "@ana's" gives "ana".
  return std::string(s.substr(1, i - 1));
}

// Takes just the padded year from makeDate and keeps the month and day text: 2025-12-30 becomes
// 2024-12-30.
std::string yearBack(const std::string& date) {
  const int y = std::atoi(date.substr(0, 4).c_str());
  return makeDate(y - 1, 1, 1).substr(0, 4) + date.substr(4);
}

// `D.?[-–]D.M?.?` of the hours grammar: first day, second day, month ("" when absent).
struct DayRange {
  int from = 0, to = 0;
  std::string month;
};
// Reads the token from left to right with i as the cursor, and the whole token must be used up.
// "12.-14.3." gives 12, 14 and month "3"; "12.-14." gives an empty month, which the caller may
// find in the next token.
std::optional<DayRange> dayRangeToken(std::string_view s) {
  std::size_t i = 0;
  // Takes up to `most` digits at the cursor and moves past them; an empty result means no digit
  // was there.
  auto digits = [&](std::size_t most) -> std::string {
    std::size_t n = 0;
    while (i + n < s.size() && n < most && isDigit(s[i + n])) ++n;
    std::string out(s.substr(i, n));
    i += n;
    return out;
  };
  DayRange r;
  const std::string a = digits(2);
  if (a.empty()) return std::nullopt;
  if (i < s.size() && s[i] == '.') ++i;
  if (i < s.size() && s[i] == '-')
    ++i;
  else if (s.substr(i, 3) == "\xE2\x80\x93")
    i += 3;
  else
    return std::nullopt;
  const std::string b = digits(2);
  // The dot after the second day is required, which keeps a plain "10-12" from being read as
  // dates.
  if (b.empty() || i >= s.size() || s[i] != '.') return std::nullopt;
  ++i;
  r.month = digits(2);
  if (i < s.size() && s[i] == '.') ++i;
  if (i != s.size()) return std::nullopt;
  r.from = std::atoi(a.c_str());
  r.to = std::atoi(b.c_str());
  return r;
}

// Tokens carry byte offsets, while chips and suggestions count UTF-16 units. A euro sign before a
// word moves its byte offset by 3 but this position by 1.
std::size_t u16(std::string_view text, std::size_t byte) {
  return textutil::utf16Length(text.substr(0, byte));
}

}  // namespace

// Reads a number whose unit is attached or stands in the next token. `used` tells the caller how
// many tokens belong to it: "1.5h" gives 90 minutes with 1 used, and "2 days" gives 2880 with 2
// used.
std::optional<AmountToken> amountToken(std::string_view token,
                                       std::optional<std::string_view> next) {
  const std::size_t n = numberPrefix(token);
  if (n == 0) return std::nullopt;
  auto value = textutil::decimalNumber(token.substr(0, n));
  if (!value) return std::nullopt;
  std::string unit = lower(token.substr(n));
  int used = 1;
  if (unit.empty()) {
    if (!next) return std::nullopt;
    unit = lower(*next);
    if (!oneOf(unit, {"h", "m", "min", "mins", "minutes", "hour", "hours", "ur", "d", "day",
                      "days"}))
      return std::nullopt;
    used = 2;
  } else if (!oneOf(unit, {"h", "m", "min", "d"})) {
    // Attached units have the shorter list, so "2days" is refused although "2 days" is accepted.
    return std::nullopt;
  }
  // The lists above let nothing else through, so whatever is neither hours nor days here is
  // minutes.
  const double scale = unit[0] == 'h' || unit == "ur" ? 60 : unit[0] == 'd' ? 1440 : 1;
  return AmountToken{textutil::jsRound(*value * scale), used};
}

// Tries the day notations that can start at `index`, from words through dotted dates to
// `YYYY-MM-DD`, and reports how many tokens the match covers. Once a notation fits, its result is
// final: if parseDate refuses the phrase, nothing is returned and later notations are not tried.
std::optional<DayAtToken> dayAtToken(const std::vector<std::string>& tokens, std::size_t index,
                                     std::string_view today) {
  if (index >= tokens.size()) return std::nullopt;
  const std::string w = lower(tokens[index]);
  auto found = [](std::optional<std::string> day, int used) -> std::optional<DayAtToken> {
    if (!day) return std::nullopt;
    return DayAtToken{std::move(*day), used};
  };
  // The length limits leave room for one to three digits between the plus sign and the unit, as in
  // "+3d" or "+10w".
  const bool plusDays = w.size() >= 3 && w.size() <= 5 && w[0] == '+' &&
                        (w.back() == 'd' || w.back() == 'w') &&
                        allDigits(std::string_view(w).substr(1, w.size() - 2));
  if (oneOf(w, {"today", "danes", "tomorrow", "jutri"}) || weekdayIndex(w) || plusDays)
    return found(parseDate(w, today), 1);
  if (w == "next" && index + 1 < tokens.size() && lower(tokens[index + 1]) == "week")
    return found(parseDate("next week", today), 2);
  // D.M. or D.M.YYYY in one token
  {
    const std::size_t d1 = w.find('.');
    const std::size_t d2 = d1 == std::string::npos ? d1 : w.find('.', d1 + 1);
    // Two dots are needed, so a decimal such as "3.5" is not mistaken for a day and month.
    if (d2 != std::string::npos) {
      const std::string_view sv = w;
      const std::string_view d = sv.substr(0, d1);
      const std::string_view m = sv.substr(d1 + 1, d2 - d1 - 1);
      const std::string_view y = sv.substr(d2 + 1);
      if (dayDigits(d) && dayDigits(m) && (y.empty() || (y.size() == 4 && allDigits(y)))) {
        // Spaces out the parts before parseDate sees them: "5.3.2025" is passed on as "5. 3.
        // 2025".
        std::string phrase = std::string(d) + ". " + std::string(m) + ".";
        if (!y.empty()) phrase += " " + std::string(y);
        return found(parseDate(phrase, today), 1);
      }
    }
  }
  // "D." then "M" or "M." (then "YYYY" after "M.")
  if (w.size() >= 2 && w.back() == '.' && dayDigits(std::string_view(w).substr(0, w.size() - 1)) &&
      index + 1 < tokens.size()) {
    const std::string& m = tokens[index + 1];
    const bool monthDot = !m.empty() && m.back() == '.';
    const std::string_view month = std::string_view(m).substr(0, m.size() - (monthDot ? 1 : 0));
    if (dayDigits(month)) {
      std::string phrase = w + " " + std::string(month) + ".";
      int used = 2;
      // A year is taken just after a dotted month: "5. 3. 2025" covers three tokens, while "5. 3
      // 2025" covers two and leaves the year behind.
      if (monthDot && index + 2 < tokens.size() && tokens[index + 2].size() == 4 &&
          allDigits(tokens[index + 2])) {
        phrase += " " + tokens[index + 2];
        used = 3;
      }
      return found(parseDate(phrase, today), used);
    }
  }
  if (isValidDate(w)) return DayAtToken{w, 1};
  return std::nullopt;
}

Json HoursEntry::toJson() const {
  Json j = Json::object();
  j["hours"] = hours;
  j["desc"] = desc;
  j["date"] = date;
  // Left out for a single day, so the key's presence marks a range.
  if (dateTo) j["dateTo"] = *dateTo;
  return j;
}

// Goes through the tokens once, keeping the first amount of hours and the first day or range; all
// other words form the description in their order. Hours are required, and without them, or with
// 0, there is no result. A missing date becomes today and an empty description becomes "Work".
std::optional<HoursEntry> parseHoursText(std::string_view text, std::string_view today) {
  const std::vector<Token> tokens = textutil::tokenize(text);
  std::vector<std::string> words;
  for (const Token& t : tokens) words.push_back(t.text);
  std::vector<bool> used(tokens.size(), false);
  std::optional<double> hours;
  std::optional<std::string> date;
  std::optional<std::string> dateTo;
  const int year = std::atoi(std::string(today.substr(0, 4)).c_str());

  for (std::size_t i = 0; i < words.size(); ++i) {
    if (used[i]) continue;
    const std::string& w = words[i];
    if (!hours) {
      const std::size_t n = numberPrefix(w);
      // The h must be the last character, so "2h30" is not read as hours.
      if (n > 0 && n + 1 == w.size() && (w[n] == 'h' || w[n] == 'H')) {
        hours = textutil::decimalNumber(std::string_view(w).substr(0, n));
        used[i] = true;
        continue;
      }
      // A number without a unit word after it is not claimed here and can still be part of a date
      // or the description.
      if (n > 0 && n == w.size() && i + 1 < words.size() &&
          oneOf(lower(words[i + 1]), {"h", "ur", "hour", "hours"})) {
        hours = textutil::decimalNumber(w);
        used[i] = used[i + 1] = true;
        ++i;
        continue;
      }
    }
    if (date) continue;
    if (auto range = dayRangeToken(w)) {
      std::string month = range->month;
      bool monthToken = false;
      // Finds the month of "12.-14. 3." in the next token, with its dot removed. monthToken
      // remembers that this second token must be marked used as well.
      if (month.empty() && i + 1 < words.size()) {
        std::string next = words[i + 1];
        const std::size_t dot = next.find('.');
        if (dot != std::string::npos) next.erase(dot, 1);
        if (dayDigits(next)) {
          month = next;
          monthToken = true;
        }
      }
      if (!month.empty()) {
        const int m = std::atoi(month.c_str());
        const std::string from = makeDate(year, m, range->from);
        const std::string to = makeDate(year, m, range->to);
        // Both ends take today's year and must be real days. "30.-31.2." fails here, and the token
        // then goes on to dayAtToken.
        if (isValidDate(from) && isValidDate(to)) {
          date = from;
          dateTo = to;
          used[i] = true;
          if (monthToken) used[i + 1] = true;
          continue;
        }
      }
    }
    if (auto day = dayAtToken(words, i, today)) {
      std::string d = day->day;
      // A day written in digits that lies after today is moved one year back: with today
      // 2025-01-05, 2025-12-30 becomes 2024-12-30. Words such as "tomorrow" keep their date.
      // Comparing as text works because the year comes first and all parts are padded.
      if (isDigit(w[0]) && d > today.substr(0, 10)) d = yearBack(d);
      date = d;
      for (int k = 0; k < day->used; ++k) used[i + k] = true;
      // One less than the tokens used, because the loop adds one itself.
      i += day->used - 1;
    }
  }
  if (!hours || !(*hours > 0)) return std::nullopt;
  HoursEntry out;
  out.hours = *hours;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (used[i]) continue;
    if (!out.desc.empty()) out.desc += ' ';
    out.desc += words[i];
  }
  if (out.desc.empty()) out.desc = "Work";
  out.date = date ? *date : std::string(today.substr(0, 10));
  out.dateTo = dateTo;
  return out;
}

// toJson writes these names as the chip's kind, so changing one changes the JSON. The return after
// the switch covers values outside the enum.
const char* chipKindName(ChipKind kind) {
  switch (kind) {
    case ChipKind::Context: return "context";
    case ChipKind::UnknownTag: return "unknown-tag";
    case ChipKind::Person: return "person";
    case ChipKind::Reminder: return "reminder";
    case ChipKind::Duration: return "duration";
    case ChipKind::Deadline: return "deadline";
    case ChipKind::Repeat: return "repeat";
    case ChipKind::Time: return "time";
    case ChipKind::Day: return "day";
  }
  return "";
}

Json Chip::toJson() const {
  Json j = Json::object();
  j["kind"] = chipKindName(kind);
  j["start"] = start;
  j["end"] = end;
  j["raw"] = raw;
  // A null value and an absent id leave their keys out instead of writing null.
  if (!value.is_null()) j["value"] = value;
  if (id) j["id"] = *id;
  return j;
}

// Kind, title, people and chips are written even when empty; the other keys appear when their
// field is set, so a reader must treat them as optional.
Json Capture::toJson() const {
  Json j = Json::object();
  j["kind"] = kind;
  j["title"] = title;
  j["people"] = people;
  Json chipList = Json::array();
  for (const Chip& c : chips) chipList.push_back(c.toJson());
  j["chips"] = std::move(chipList);
  if (context) j["context"] = *context;
  if (day) j["day"] = *day;
  if (time) j["time"] = *time;
  if (duration) j["duration"] = *duration;
  if (deadline) j["deadline"] = *deadline;
  if (repeat) j["repeat"] = *repeat;
  if (reminder) {
    Json r = Json::object();
    // A reminder from parseCapture carries either a fixed date-time in `at` or minutes in
    // `offset`, negative for before.
    if (reminder->at) r["at"] = *reminder->at;
    if (reminder->offset) r["offset"] = *reminder->offset;
    j["reminder"] = std::move(r);
  }
  if (suggestion) {
    Json s = Json::object();
    s["id"] = suggestion->id;
    s["label"] = suggestion->label;
    s["word"] = suggestion->word;
    s["start"] = suggestion->start;
    s["end"] = suggestion->end;
    s["insert"] = suggestion->insert;
    j["suggestion"] = std::move(s);
  }
  return j;
}

// Walks the tokens once; a branch that claims several tokens marks them used, adds one chip and
// moves i to the last of them. The branches with a leading word come before plain time and day, so
// in "due tomorrow" the day becomes the deadline and not the item's day. In a note the loop
// recognises known handles and nothing else, and the full wording stays in the title.
Capture parseCapture(std::string_view text, const CaptureContext& context) {
  Capture out;
  const std::string_view today = context.today;
  // Without a state there are no lookups: every tag is then unknown, mentions add nobody and no
  // person is suggested.
  const CaptureLookups* lookups = context.state ? &captureLookups(*context.state) : nullptr;

  // A leading "note:" (any case, spaces around it) makes a note.
  std::size_t startAt = 0;
  {
    const std::string_view rest = textutil::trim(text);
    if (rest.size() >= 5 && lower(rest.substr(0, 4)) == "note") {
      const std::string_view after = textutil::trim(rest.substr(4));
      if (!after.empty() && after[0] == ':') {
        out.kind = "note";
        // Works because `after` is a view into `text`: the pointer difference is the byte position
        // of the colon, and one more starts the tokens behind it.
        startAt = static_cast<std::size_t>(after.data() - text.data()) + 1;
      }
    }
  }
  const bool note = out.kind == "note";

  const std::vector<Token> tokens = textutil::tokenize(text, startAt);
  std::vector<std::string> words;
  for (const Token& t : tokens) words.push_back(t.text);
  const std::size_t n = tokens.size();
  std::vector<bool> used(n, false);

  auto chip = [&](ChipKind kind, std::size_t fromByte, std::size_t toByte, Json value,
                  std::optional<std::string> id = std::nullopt) {
    out.chips.push_back(Chip{kind, u16(text, fromByte), u16(text, toByte),
                             std::string(text.substr(fromByte, toByte - fromByte)),
                             std::move(value), std::move(id)});
  };
  auto consume = [&](std::size_t from, std::size_t last) {
    for (std::size_t k = from; k <= last; ++k) used[k] = true;
  };
  // True while the reminder has a clock but no day. The day may still follow, so it is filled in
  // after the loop.
  bool reminderPlaceholder = false;
  std::string reminderClock;

  for (std::size_t i = 0; i < n; ++i) {
    if (used[i]) continue;
    const Token& tok = tokens[i];
    const std::string w = lower(tok.text);

    if (auto tag = tagWord(tok.text)) {
      if (note) continue;
      const std::string key = lower(*tag);
      const CaptureLookups::Named* known = nullptr;
      if (lookups) {
        auto it = lookups->tags.find(key);
        if (it != lookups->tags.end()) known = &it->second;
      }
      if (!known) {
        // The token is not marked used, so an unknown tag stays in the title and the chip merely
        // points it out.
        chip(ChipKind::UnknownTag, tok.start, tok.end, *tag);
      } else if (!out.context) {
        // The first known tag sets the context and leaves the title. A further known tag gets no
        // chip and stays in the title as text.
        out.context = known->id;
        used[i] = true;
        chip(ChipKind::Context, tok.start, tok.end, known->key, known->id);
      }
      continue;
    }
    if (auto handle = mentionHandle(tok.text)) {
      if (lookups) {
        auto it = lookups->handles.find(lower(*handle));
        if (it != lookups->handles.end()) {
          const std::string& id = it->second.id;
          // Someone mentioned twice is listed once, though both mentions get a chip. The token is
          // not marked used, so the name remains readable in the title.
          if (std::find(out.people.begin(), out.people.end(), id) == out.people.end())
            out.people.push_back(id);
          // The extra 1 is the @ sign. Ending at the handle keeps a following comma or other
          // suffix outside the chip.
          chip(ChipKind::Person, tok.start, tok.start + 1 + handle->size(), it->second.key, id);
        }
      }
      continue;
    }
    if (note) continue;

    if (oneOf(w, {"remind", "opomni", "\xE2\x8F\xB0"}) && i + 1 < n) {
      std::size_t j = i + 1;
      // Skipping the optional word can move j past the end, hence the check that follows.
      if (oneOf(lower(words[j]), {"at", "ob"})) ++j;
      std::optional<std::size_t> last;
      if (j < n) {
        if (auto clock = clockToken(words[j], true)) {
          reminderClock = *clock;
          reminderPlaceholder = !out.day;
          // With a day already found the reminder is complete; otherwise `at` stays empty until
          // the loop is done.
          out.reminder = Reminder{out.day ? std::optional(*out.day + "T" + *clock) : std::nullopt,
                                  std::nullopt};
          last = j;
        } else if (auto amount = amountToken(words[j], j + 1 < n ? std::optional<std::string_view>(
                                                                       words[j + 1])
                                                                 : std::nullopt)) {
          reminderPlaceholder = false;
          // Stored as a negative number of minutes: "remind 30m before" gives -30. The closing
          // word is optional and is swallowed when present.
          out.reminder = Reminder{std::nullopt, -static_cast<std::int64_t>(amount->min)};
          last = j + amount->used - 1;
          if (*last + 1 < n && oneOf(lower(words[*last + 1]), {"before", "prej"})) ++*last;
        }
      }
      // When neither a clock nor an amount followed, nothing is claimed and the word can end up in
      // the title.
      if (last) {
        consume(i, *last);
        // A clock without a day goes into the chip on its own for now and is replaced after the
        // loop.
        Json value = out.reminder->at ? Json(*out.reminder->at)
                     : out.reminder->offset ? Json(*out.reminder->offset)
                                            : Json(reminderClock);
        chip(ChipKind::Reminder, tok.start, tokens[*last].end, std::move(value));
        i = *last;
        continue;
      }
    }
    if (oneOf(w, {"for", "za"}) && i + 1 < n) {
      if (auto amount = amountToken(words[i + 1], i + 2 < n ? std::optional<std::string_view>(
                                                                  words[i + 2])
                                                            : std::nullopt)) {
        // `used` counts the tokens after the leading word, so i plus `used` is the last one: "for
        // 2 hours" covers i to i + 2.
        const std::size_t last = i + amount->used;
        out.duration = static_cast<std::int64_t>(amount->min);
        consume(i, last);
        chip(ChipKind::Duration, tok.start, tokens[last].end, *out.duration);
        i = last;
        continue;
      }
    }
    if (oneOf(w, {"due", "rok"}) && i + 1 < n) {
      if (auto day = dayAtToken(words, i + 1, today)) {
        const std::size_t last = i + day->used;
        out.deadline = day->day;
        consume(i, last);
        chip(ChipKind::Deadline, tok.start, tokens[last].end, *out.deadline);
        i = last;
        continue;
      }
    }
    if (oneOf(w, {"every", "vsak", "vsako", "vsaki"}) && i + 1 < n) {
      const std::string unit = lower(words[i + 1]);
      // Words of both languages map to the same four values. With any other word after "every" the
      // pair is not claimed, and the next token is read on its own.
      const char* repeat = oneOf(unit, {"day", "daily", "dan"})         ? "daily"
                           : oneOf(unit, {"week", "weekly", "teden"})   ? "weekly"
                           : oneOf(unit, {"month", "monthly", "mesec"}) ? "monthly"
                           : oneOf(unit, {"year", "yearly", "leto"})    ? "yearly"
                                                                         : nullptr;
      if (repeat) {
        out.repeat = repeat;
        consume(i, i + 1);
        chip(ChipKind::Repeat, tok.start, tokens[i + 1].end, repeat);
        ++i;
        continue;
      }
    }
    // Time and day keep their first match. A later reminder, duration, deadline or repeat instead
    // replaces the earlier one.
    if (!out.time) {
      if (auto clock = clockToken(tok.text, false)) {
        out.time = *clock;
        used[i] = true;
        chip(ChipKind::Time, tok.start, tok.end, *clock);
        continue;
      }
    }
    if (!out.day) {
      if (auto day = dayAtToken(words, i, today)) {
        // Here the day starts at token i itself, so the last index is one less than in the
        // deadline branch.
        const std::size_t last = i + day->used - 1;
        out.day = day->day;
        consume(i, last);
        chip(ChipKind::Day, tok.start, tokens[last].end, *out.day);
        i = last;
        continue;
      }
    }
  }

  const std::string todayDate(today.substr(0, 10));
  // In "remind 9:00 tomorrow" the day comes after the clock, so the two can be joined only now;
  // without a day, today is used. The chip is updated too, so that it shows the same moment as the
  // reminder.
  if (out.reminder && reminderPlaceholder) {
    out.reminder->at = (out.day ? *out.day : todayDate) + "T" + reminderClock;
    for (Chip& c : out.chips)
      if (c.kind == ChipKind::Reminder) c.value = *out.reminder->at;
  }
  // A time on its own, as in "call 14:00", is given half an hour and today's date.
  if (out.time && !out.duration) out.duration = 30;
  if (out.time && !out.day) out.day = todayDate;

  // Rebuilding the title from tokens also reduces the gaps between words to single spaces.
  for (std::size_t i = 0; i < n; ++i) {
    if (used[i]) continue;
    if (!out.title.empty()) out.title += ' ';
    out.title += words[i];
  }
  // "Call Ana ." reads "Call Ana."
  if (out.title.size() >= 2 && out.title[out.title.size() - 2] == ' ' &&
      std::string_view(".,;:!?").find(out.title.back()) != std::string_view::npos)
    out.title.erase(out.title.size() - 2, 1);
  out.title = std::string(textutil::trim(out.title));
  std::stable_sort(out.chips.begin(), out.chips.end(),
                   [](const Chip& a, const Chip& b) { return a.start < b.start; });

  // Offers to link a person whose name was typed without an @. Words already claimed are skipped,
  // and the search ends with the first suggestion.
  if (!note && lookups) {
    for (std::size_t i = 0; i < n && !out.suggestion; ++i) {
      if (used[i]) continue;
      std::string_view word = words[i];
      while (!word.empty() && std::string_view(".,;:!?").find(word.back()) != std::string_view::npos)
        word.remove_suffix(1);
      // The length test comes first, so word[0] is not read when stripping the punctuation left
      // nothing. Words under three UTF-16 units are passed over.
      if (textutil::utf16Length(word) < 3 || word[0] == '@' || word[0] == '#') continue;
      const std::string key = normalizeText(word);
      const CaptureLookups::Candidate* match = nullptr;
      int matches = 0;
      for (const auto& person : lookups->people) {
        // Testing name and handle in one condition counts a person once even when both match.
        if (key == person.nameKey || key == person.handleKey) {
          match = &person;
          ++matches;
        }
      }
      // Two people matching the same word make it ambiguous, so neither is suggested. A count of 1
      // also guarantees that match is set before it is read.
      if (matches != 1 ||
          std::find(out.people.begin(), out.people.end(), match->id) != out.people.end())
        continue;
      // The range ends where the stripped word ends, so for "Ana," the comma lies outside the text
      // that `insert` is meant for.
      const std::size_t from = tokens[i].start;
      out.suggestion = Suggestion{match->id,
                                  "Link @" + match->name + "?",
                                  std::string(word),
                                  u16(text, from),
                                  u16(text, from + word.size()),
                                  "@" + match->handle};
    }
  }
  return out;
}

}  // namespace sarn
