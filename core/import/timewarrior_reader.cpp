// Timewarrior's `timew export`: a JSON array of intervals
// {id, start, end?, tags?, annotation?}, with instants in the compact UTC form
// 20261019T070000Z. An interval without `end` is still running.
#include <algorithm>
#include <string>

#include "import/import_rules.h"
#include "json/json.h"
#include "records/op_error.h"
#include "text/textutil.h"
#include "time/instant.h"

namespace sarn::imports {
namespace {

// Parses an export once, then turns its intervals into import rows on demand. The constructor
// refuses a whole file that is not JSON, not a list or too long, and notes the line of each
// element; after that, a bad interval costs only its own error. ImportCheck asks for the tag
// counts first, to settle which tags mean projects or billing, and then reads intervals by
// position.
constexpr std::string_view kNotJson =
    "This is not a Timewarrior export: the file is not readable JSON. Choose what timew export writes "
    "(a JSON list of intervals) or a CSV file with start and end dates and times";

// The file line on which each element of the top-level array begins.
std::vector<std::size_t> elementLines(std::string_view text) {
  std::vector<std::size_t> lines;
  // Scans for brackets, strings and commas only, as the text has already parsed as JSON. For "[",
  // "{…}," and "{…}]" on three lines it answers 2 and 3.
  std::size_t line = 1;
  int depth = 0;
  bool inString = false, escaped = false, expectValue = false;
  for (const char c : text) {
    if (c == '\n') ++line;
    if (inString) {
      // An escaped quote must not end the string, or brackets and commas in an annotation would
      // count as structure.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    // Tested before the depth changes, so that an element's own opening bracket is still seen at
    // depth 1. The "]" of an empty list starts no element.
    if (depth == 1 && expectValue && c != ']') {
      lines.push_back(line);
      expectValue = false;
    }
    if (c == '"') inString = true;
    if (c == '[' || c == '{') {
      ++depth;
      if (depth == 1) expectValue = true;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 1) {
      expectValue = true;
    }
  }
  return lines;
}

// "20261019T070000Z" → epoch milliseconds.
std::optional<std::int64_t> compactUtc(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& s = value.get_ref<const std::string&>();
  // Only the shape is checked here: 16 characters, digits except for the T at 8 and the Z at 15.
  // The text then becomes 2026-10-19T07:00:00Z for momentOf.
  if (s.size() != 16 || s[8] != 'T' || s[15] != 'Z') return std::nullopt;
  for (std::size_t i = 0; i < 15; ++i)
    if (i != 8 && !textutil::isDigit(s[i])) return std::nullopt;
  const std::string iso = s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) + "T" + s.substr(9, 2) +
                          ":" + s.substr(11, 2) + ":" + s.substr(13, 2) + "Z";
  return time::momentOf(iso);
}

}  // namespace

TimewarriorFile::TimewarriorFile(std::string_view text) {
  try {
    doc_ = parseJson(text);
  } catch (const JsonParseError&) {
    // Where the parser stopped means nothing to a person choosing a file.
    throw OpError("invalid", std::string(kNotJson));
  }
  if (!doc_.is_array()) throw OpError("invalid", "This is not a Timewarrior export: it should be a list of intervals");
  if (doc_.size() > kMaxImportRows)
    throw OpError("invalid", "The file has more than " + std::to_string(kMaxImportRows) +
                                 " rows; split it and import the parts");
  // Comes after the checks above because the scan relies on well-formed text; entry i then belongs
  // to doc_[i].
  lines_ = elementLines(text);
}

std::size_t TimewarriorFile::size() const { return doc_.size(); }

// Adds either one row or one error. The row is built aside and appended last, so a refusal halfway
// leaves nothing of it in `out`.
void TimewarriorFile::read(std::size_t i, ReadResult& out) const {
  const Json& interval = doc_[i];
  const std::size_t line = i < lines_.size() ? lines_[i] : 0;
  auto refuse = [&](std::string message) { out.errors.push_back({line, std::move(message)}); };
  if (!interval.is_object()) return refuse("Not an interval");
  const auto start = interval.contains("start") ? compactUtc(interval["start"]) : std::nullopt;
  if (!start) return refuse("An interval needs a start like 20261019T070000Z");
  // An `end` of null counts as running, just like a missing one.
  if (!interval.contains("end") || interval["end"].is_null())
    return refuse("Still running: stop it in Timewarrior and export again");
  const auto end = compactUtc(interval["end"]);
  if (!end) return refuse("The end is not a time like 20261019T070000Z");
  ImportRow row;
  row.line = line;
  // Start and end each get the offset of their own moment. No date is set, so the check takes it
  // from the local start: 20261019T233000Z at +02:00 is filed under 2026-10-20.
  row.start = localInstant(*start);
  row.end = localInstant(*end);
  if (interval.contains("annotation")) {
    if (!interval["annotation"].is_string()) return refuse("The annotation is not text");
    row.desc = interval["annotation"].get<std::string>();
  }
  if (interval.contains("tags")) {
    const Json& tags = interval["tags"];
    bool good = tags.is_array();
    if (good)
      for (const auto& t : tags) {
        if (!t.is_string()) {
          good = false;
          break;
        }
        row.tags.push_back(t.get<std::string>());
      }
    if (!good) return refuse("Tags are not a list of words");
  }
  // Leaves the project and billable flag unset here; ImportCheck derives both from the tags.
  row.projectFromTags = true;
  out.rows.push_back(std::move(row));
}

std::map<std::string, std::size_t> TimewarriorFile::tagCounts() const {
  std::map<std::string, std::size_t> counts;
  for (const auto& interval : doc_) {
    if (!interval.is_object() || !interval.contains("tags") || !interval["tags"].is_array()) continue;
    std::vector<std::string> seen;
    for (const auto& t : interval["tags"]) {
      if (!t.is_string()) continue;
      const std::string& tag = t.get_ref<const std::string&>();
      // A tag repeated within one interval counts once: ["a", "a", "b"] adds one to a and one to
      // b.
      if (std::find(seen.begin(), seen.end(), tag) != seen.end()) continue;
      seen.push_back(tag);
      ++counts[tag];
    }
  }
  return counts;
}

ReadResult readTimewarrior(std::string_view text) {
  const TimewarriorFile file(text);
  ReadResult out;
  out.kind = "timewarrior";
  for (std::size_t i = 0; i < file.size(); ++i) file.read(i, out);
  return out;
}

}  // namespace sarn::imports
