/*
 * Turns iCalendar text into a list of holidays. Folded lines are first joined, then each is split
 * into name, parameters and value, while a stack of open components tells whether a property
 * belongs to an event itself. An event collects its properties until it closes, and is kept only
 * with a usable date, when not cancelled and not a repeat. The split parts are views into the
 * joined lines, which therefore have to outlive them.
 */
#include "worktime/ical.h"

#include <set>
#include <utility>

#include "records/op_error.h"
#include "text/dates.h"

namespace sarn::work {
namespace {

const char* const kNotCalendar = "This file is not an iCalendar calendar (.ics)";
const char* const kNoHolidays = "No holidays found in this calendar";

// Changes only a to z, whatever the locale, so the bytes of UTF-8 characters compare as they are.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// The logical lines of the text: line breaks (CRLF, LF or CR) end a line, and
// a line that begins with a space or a tab continues the one before it.
std::vector<std::string> unfoldedLines(std::string_view text) {
  // A leading UTF-8 byte order mark would otherwise become part of the first name, and the BEGIN
  // test would refuse the file.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t end = i;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    std::string_view line = text.substr(i, end - i);
    // Just one blank is dropped from a continuation: "SUMMARY:New" followed by "  Year" with two
    // spaces gives "SUMMARY:New Year". Empty lines are skipped and do not break a fold.
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty())
      lines.back().append(line.substr(1));
    else if (!line.empty())
      lines.emplace_back(line);
    if (end >= text.size()) break;
    i = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

struct ContentLine {
  std::string_view name;
  std::vector<std::pair<std::string_view, std::string_view>> params;
  std::string_view value;
};

// NAME *(";" PARAM "=" VALUE) ":" VALUE, where parameter values may be quoted.
// Nothing when the line has no colon outside quotes.
std::optional<ContentLine> parseLine(std::string_view line) {
  ContentLine out;
  std::size_t i = 0;
  while (i < line.size() && line[i] != ';' && line[i] != ':') ++i;
  out.name = line.substr(0, i);
  while (i < line.size() && line[i] == ';') {
    std::size_t start = ++i;
    bool quoted = false;
    // Inside quotes a semicolon or colon is plain text, so X;P="a:b":Day has the value Day. A
    // quote that is never closed runs to the end of the line, which then counts as having no
    // value.
    while (i < line.size() && (quoted || (line[i] != ';' && line[i] != ':'))) {
      if (line[i] == '"') quoted = !quoted;
      ++i;
    }
    std::string_view param = line.substr(start, i - start);
    std::size_t eq = param.find('=');
    // A parameter without "=" keeps its whole text as the name, with an empty value.
    out.params.emplace_back(param.substr(0, eq), eq == std::string_view::npos ? std::string_view() : param.substr(eq + 1));
  }
  if (i >= line.size() || line[i] != ':' || out.name.empty()) return std::nullopt;
  out.value = line.substr(i + 1);
  return out;
}

// The first parameter of that name wins, without its surrounding quotes. An absent parameter and
// an empty one both give an empty view.
std::string_view paramOf(const ContentLine& line, std::string_view name) {
  for (const auto& [key, value] : line.params)
    if (sameWord(key, name)) {
      std::string_view v = value;
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      return v;
    }
  return {};
}

// "20270101" as "2027-01-01", when it names a real day.
std::optional<std::string> dateOf(std::string_view value) {
  if (value.size() != 8) return std::nullopt;
  for (char c : value)
    if (c < '0' || c > '9') return std::nullopt;
  std::string date = std::string(value.substr(0, 4)) + "-" + std::string(value.substr(4, 2)) + "-" +
                     std::string(value.substr(6, 2));
  if (!isValidDate(date)) return std::nullopt;
  return date;
}

// TEXT values: \\ \; \, and \n (or \N) stand for themselves and a line break.
std::string unescaped(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Each backslash is consumed together with the character after it, so an escaped backslash
    // cannot start another escape. An escaped n becomes a space, which keeps the name on one line:
    // a\,b\nc reads "a,b c". A backslash at the very end is kept.
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      out += next == 'n' || next == 'N' ? ' ' : next;
    } else {
      out += value[i];
    }
  }
  const auto first = out.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(" \t") - first + 1);
}

// At most `limit` bytes, never ending inside a character.
std::string cut(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // Looks at the first byte to be dropped and steps back while it is a UTF-8 continuation byte.
  // With limit 200 and a two-byte character at 199 and 200, the cut moves to 199 and drops the
  // character whole.
  std::size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  text.resize(n);
  return text;
}

// The first FREQ part decides, wherever it stands in the rule; a rule without one is not yearly.
bool yearlyRule(std::string_view rule) {
  std::size_t i = 0;
  while (i <= rule.size()) {
    std::size_t end = rule.find(';', i);
    if (end == std::string_view::npos) end = rule.size();
    std::string_view part = rule.substr(i, end - i);
    const std::size_t eq = part.find('=');
    if (eq != std::string_view::npos && sameWord(part.substr(0, eq), "FREQ"))
      return sameWord(part.substr(eq + 1), "YEARLY");
    i = end + 1;
  }
  return false;
}

struct Event {
  std::optional<std::string> date;
  std::string name;
  bool yearly = false;
  bool cancelled = false;
};

}  // namespace

std::vector<CalendarHoliday> readCalendarHolidays(std::string_view text) {
  const std::vector<std::string> lines = unfoldedLines(text);
  if (lines.empty()) throw OpError("invalid", kNotCalendar);
  {
    auto first = parseLine(lines.front());
    if (!first || !sameWord(first->name, "BEGIN") || !sameWord(first->value, "VCALENDAR"))
      throw OpError("invalid", kNotCalendar);
  }
  std::vector<CalendarHoliday> out;
  // Keyed by date and repetition, not by name: of two single events on one date the first gives
  // the name, while a single and a yearly one on that date are both kept.
  std::set<std::pair<std::string, bool>> seen;
  std::vector<std::string> open;  // the components the reader is inside, outermost first
  std::optional<Event> event;
  for (const auto& raw : lines) {
    auto line = parseLine(raw);
    if (!line) continue;
    if (sameWord(line->name, "BEGIN")) {
      open.emplace_back(line->value);
      // Depth two means directly inside the calendar, so an event nested any deeper is not read.
      if (open.size() == 2 && sameWord(line->value, "VEVENT")) event.emplace();
      continue;
    }
    if (sameWord(line->name, "END")) {
      if (!open.empty()) open.pop_back();
      // The stack is popped first, so size one means that the event itself has closed; the end of
      // an alarm inside it leaves size two and the event stays open.
      if (open.size() == 1 && event) {
        if (event->date && !event->cancelled && seen.insert({*event->date, event->yearly}).second)
          out.push_back({*event->date, event->name.empty() ? "Holiday" : event->name, event->yearly});
        event.reset();
      }
      continue;
    }
    // Properties of the event itself, not of an alarm inside it.
    if (!event || open.size() != 2) continue;
    if (sameWord(line->name, "DTSTART")) {
      const std::string_view kind = paramOf(*line, "VALUE");
      // Without a VALUE parameter the length decides: "20270101" is taken, while "20270101T090000"
      // is not eight characters and leaves the event without a date, so it is dropped at its end.
      if (kind.empty() || sameWord(kind, "DATE")) event->date = dateOf(line->value);
    } else if (sameWord(line->name, "SUMMARY")) {
      event->name = cut(unescaped(line->value), 200);
    } else if (sameWord(line->name, "RRULE")) {
      event->yearly = yearlyRule(line->value);
    } else if (sameWord(line->name, "STATUS")) {
      event->cancelled = sameWord(line->value, "CANCELLED");
    }
  }
  if (out.empty()) throw OpError("invalid", kNoHolidays);
  return out;
}

}  // namespace sarn::work
