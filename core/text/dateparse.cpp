/*
 * Parses short typed phrases into dates, months and clock times, giving nothing when a phrase does
 * not fit. Input is trimmed and, for words, lower-cased; fixed words are then looked up in tables
 * and numeric forms are read by Scan, a cursor that must reach the end of the text for a match.
 * Relative phrases are computed from the caller's `today` with the date helpers, whose exceptions
 * parseDate turns into an empty result.
 */
#include "text/dateparse.h"

#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "text/dates.h"
#include "text/textutil.h"

namespace sarn {

using textutil::isDigit;

namespace {

struct Word {
  std::string_view word;
  int value;
};

// Numbers match those of weekday(), with Sunday as 0. The literals are split after \x8D because a
// following "e" would otherwise be read as part of the hex escape.
constexpr Word kWeekdays[] = {
    {"sun", 0}, {"sunday", 0}, {"ned", 0}, {"nedelja", 0},
    {"mon", 1}, {"monday", 1}, {"pon", 1}, {"ponedeljek", 1},
    {"tue", 2}, {"tues", 2}, {"tuesday", 2}, {"tor", 2}, {"torek", 2},
    {"wed", 3}, {"wednesday", 3}, {"sre", 3}, {"sreda", 3},
    {"thu", 4}, {"thur", 4}, {"thurs", 4}, {"thursday", 4},
    {"\xC4\x8D" "et", 4}, {"cet", 4}, {"\xC4\x8D" "etrtek", 4}, {"cetrtek", 4},
    {"fri", 5}, {"friday", 5}, {"pet", 5}, {"petek", 5},
    {"sat", 6}, {"saturday", 6}, {"sob", 6}, {"sobota", 6},
};

constexpr Word kMonths[] = {
    {"jan", 1}, {"january", 1}, {"januar", 1},
    {"feb", 2}, {"february", 2}, {"februar", 2},
    {"mar", 3}, {"march", 3}, {"marec", 3},
    {"apr", 4}, {"april", 4},
    {"may", 5}, {"maj", 5},
    {"jun", 6}, {"june", 6}, {"junij", 6},
    {"jul", 7}, {"july", 7}, {"julij", 7},
    {"aug", 8}, {"august", 8}, {"avg", 8}, {"avgust", 8},
    {"sep", 9}, {"sept", 9}, {"september", 9},
    {"oct", 10}, {"october", 10}, {"okt", 10}, {"oktober", 10},
    {"nov", 11}, {"november", 11},
    {"dec", 12}, {"december", 12},
};

// Matches whole words exactly, so callers must lower-case first.
template <std::size_t N>
std::optional<int> lookup(const Word (&table)[N], std::string_view word) {
  for (const Word& w : table)
    if (w.word == word) return w.value;
  return std::nullopt;
}

// A cursor over ASCII patterns; white space is JavaScript's `\s`.
struct Scan {
  std::string_view s;
  std::size_t i = 0;

  bool done() const { return i == s.size(); }
  bool eat(char c) {
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  // Up to `most` digits, at least `least`; their value (never more than 9 digits).
  std::optional<int> digits(std::size_t least, std::size_t most) {
    std::size_t n = 0;
    int v = 0;
    while (i + n < s.size() && n < most && isDigit(s[i + n])) v = v * 10 + (s[i + n++] - '0');
    // A digit left over after the longest allowed run is a failure, not a stop: "123" does not
    // match one to two digits. On failure the cursor stays where it was.
    if (n < least || (i + n < s.size() && isDigit(s[i + n]))) return std::nullopt;
    i += n;
    return v;
  }
  std::size_t spaces() {
    std::size_t n = 0;
    while (i < s.size()) {
      // Decodes at a copy of the position, so a character that is not white space, possibly
      // several bytes long, is left unread.
      std::size_t next = i;
      if (!textutil::isSpace(textutil::decode(s, next))) break;
      i = next;
      ++n;
    }
    return n;
  }
};

int yearOf(std::string_view date) { return std::atoi(std::string(date.substr(0, 4)).c_str()); }

// "D. M." with an optional year.
std::optional<std::string> dayMonth(std::string_view s, std::string_view today,
                                    const ParseDateOptions& options) {
  Scan sc{s};
  auto d = sc.digits(1, 2);
  if (!d || !sc.eat('.')) return std::nullopt;
  sc.spaces();
  auto m = sc.digits(1, 2);
  if (!m) return std::nullopt;
  sc.eat('.');
  std::optional<int> y;
  if (!sc.done()) {
    sc.spaces();
    y = sc.digits(4, 4);
    if (!y || !sc.done()) return std::nullopt;
  }
  if (y) {
    std::string date = makeDate(*y, *m, *d);
    // makeDate does not check its parts, so a phrase such as "31. 2. 2027" is turned down here.
    return isValidDate(date) ? std::optional(date) : std::nullopt;
  }
  if (options.near && isValidDate(*options.near)) {
    const int ny = yearOf(*options.near);
    std::optional<std::string> best;
    std::int64_t bestDistance = 0;
    // The anchor's own year is tried first and wins a tie. With near 2026-01-05, "30. 12." lies
    // 359 days off in 2026 but 6 in 2025, so 2025 is taken. 29 February yields nothing if none of
    // the three years is a leap year.
    for (int year : {ny, ny - 1, ny + 1}) {
      std::string candidate = makeDate(year, *m, *d);
      if (!isValidDate(candidate)) continue;
      std::int64_t distance = daysBetween(*options.near, candidate);
      if (distance < 0) distance = -distance;
      if (!best || distance < bestDistance) {
        best = candidate;
        bestDistance = distance;
      }
    }
    return best;
  }
  std::string date = makeDate(yearOf(today), *m, *d);
  // Padded dates sort as text. On 2026-10-19, "18. 10." moves to 2027 while "19. 10." stays today.
  // Validity is tested after the move, so "29. 2." typed in late 2027 finds 2028.
  if (date < today.substr(0, 10)) date = makeDate(yearOf(today) + 1, *m, *d);
  return isValidDate(date) ? std::optional(date) : std::nullopt;
}

}  // namespace

std::optional<int> weekdayIndex(std::string_view word) {
  return lookup(kWeekdays, textutil::lower(word));
}

namespace {

std::optional<std::string> parseDateIn(std::string_view text, std::string_view today,
                                       const ParseDateOptions& options) {
  const std::string s = textutil::lower(textutil::trim(text));
  // `today` may carry a time of day; its first ten characters are what count here and in the date
  // helpers.
  if (s.empty() || !isValidDate(today.substr(0, 10))) return std::nullopt;
  if (s == "today" || s == "danes" || s == "tod") return std::string(today.substr(0, 10));
  if (s == "tomorrow" || s == "jutri" || s == "tmr" || s == "tom") return addDays(today, 1);
  if (s == "yesterday" || s == "v\xC4\x8D" "eraj") return addDays(today, -1);
  if (s == "next week") return addDays(weekStart(today), 7);
  if (s == "weekend" || s == "this weekend") {
    // On Saturday or Sunday the weekend is today; on other days it is the coming Saturday, three
    // days ahead of a Wednesday.
    const int wd = weekday(today);
    if (wd == 0 || wd == 6) return std::string(today.substr(0, 10));
    return addDays(today, 6 - wd);
  }
  if (auto wd = lookup(kWeekdays, s)) {
    // A weekday name points strictly ahead: on a Monday, "fri" is 4 days off and "mon" is 7.
    int ahead = (*wd - weekday(today) + 7) % 7;
    return addDays(today, ahead == 0 ? 7 : ahead);
  }
  if (s[0] == '+') {
    Scan sc{s, 1};
    auto n = sc.digits(1, 3);
    if (!n) return std::nullopt;
    sc.spaces();
    const char unit = sc.i < s.size() ? s[sc.i] : '\0';
    // The unit has to be the last character, so "+2w" gives 14 days, while "+2" and "+2 weeks"
    // fail.
    if (sc.i + 1 != s.size() || (unit != 'd' && unit != 'w')) return std::nullopt;
    return addDays(today, unit == 'w' ? *n * 7 : *n);
  }
  if (s.size() == 10 && s[4] == '-' && s[7] == '-') {
    if (isValidDate(s)) return s;
    // Not a date; the dotted form below cannot match either.
    return std::nullopt;
  }
  return dayMonth(s, today, options);
}

}  // namespace

std::optional<std::string> parseDate(std::string_view text, std::string_view today,
                                     const ParseDateOptions& options) {
  // A phrase that lands outside the four-digit years, or a `today` that is
  // not a date, names no date.
  try {
    return parseDateIn(text, today, options);
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}

std::optional<std::string> parseMonth(std::string_view text, std::string_view today) {
  const std::string s = textutil::foldSpaces(textutil::lower(textutil::trim(text)));
  if (s.empty()) return std::nullopt;
  std::optional<int> year;
  std::optional<int> month;
  Scan sc{s};
  if (isDigit(s[0])) {
    auto first = sc.digits(1, 4);
    if (!first) return std::nullopt;
    // The cursor now equals the length of the digit run: four digits are a year, one or two a
    // month, and three are refused.
    if (sc.i == 4) {
      // YYYY-M or YYYY-MM
      if (!sc.eat('-')) return std::nullopt;
      month = sc.digits(1, 2);
      year = first;
      if (!month || !sc.done()) return std::nullopt;
    } else if (sc.i <= 2) {
      month = first;
      const std::size_t afterMonth = sc.i;
      if (sc.eat('.') && sc.done()) {
        // a bare month number with its dot
      } else {
        // The dot was not the end, so go back and read it as a separator. "3." ends above, while
        // "3.2026" comes through here.
        sc.i = afterMonth;
        if (sc.done()) {
          // a bare month number
        } else {
          sc.eat(' ');
          // A separator is required: "3 / 2026" fits but "3 2026" does not.
          if (!sc.eat('.') && !sc.eat('/')) return std::nullopt;
          sc.eat(' ');
          year = sc.digits(4, 4);
          if (!year || !sc.done()) return std::nullopt;
        }
      }
    } else {
      return std::nullopt;
    }
  } else {
    // A month name: letters a–z, č, š, ž; an optional dot; an optional year.
    std::size_t end = 0;
    while (end < s.size()) {
      if (s[end] >= 'a' && s[end] <= 'z') {
        ++end;
      } else if (s.compare(end, 2, "\xC4\x8D") == 0 || s.compare(end, 2, "\xC5\xA1") == 0 ||
                 s.compare(end, 2, "\xC5\xBE") == 0) {
        end += 2;
      } else {
        break;
      }
    }
    if (end == 0) return std::nullopt;
    month = lookup(kMonths, std::string_view(s).substr(0, end));
    if (!month) return std::nullopt;
    sc.i = end;
    sc.eat('.');
    if (!sc.done()) {
      sc.eat(' ');
      year = sc.digits(4, 4);
      if (!year || !sc.done()) return std::nullopt;
    }
  }
  if (*month < 1 || *month > 12) return std::nullopt;
  if (!year) {
    if (today.size() < 7) return std::nullopt;
    const int ty = yearOf(today);
    const int tm = std::atoi(std::string(today.substr(5, 2)).c_str());
    // Without a year, months up to the next one belong to this year and later ones to the last. In
    // October 2026, "nov" is 2026-11 and "dec" is 2025-12; in December 2026, "jan" is 2026-01.
    year = *month <= tm + 1 ? ty : ty - 1;
  }
  return makeDate(*year, *month, 1).substr(0, 7);
}

// "9.30" becomes "09:30" and "14h" becomes "14:00". A bare "14" is refused, as are "9:5", "9h30"
// and "24:00".
std::optional<std::string> parseClock(std::string_view text) {
  const std::string_view s = textutil::trim(text);
  Scan sc{s};
  auto h = sc.digits(1, 2);
  if (!h) return std::nullopt;
  int m = 0;
  if (sc.eat(':') || sc.eat('.')) {
    auto mm = sc.digits(2, 2);
    if (!mm || !sc.done()) return std::nullopt;
    m = *mm;
  } else if (!sc.eat('h') || !sc.done()) {
    return std::nullopt;
  }
  if (*h > 23 || m > 59) return std::nullopt;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", *h, m);
  return std::string(buf);
}

}  // namespace sarn
