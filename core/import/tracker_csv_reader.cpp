// The CSV shape hosted trackers export: one row per session with start and end
// dates and clock times in local wall time, a description, a project, tags
// and a billable flag. Columns are found by their header names, in any order;
// the ones no rule knows are listed back to the person.
#include <map>

#include "import/csv_reader.h"
#include "records/op_error.h"
#include "text/dates.h"
#include "text/instants.h"
#include "text/textutil.h"
#include "time/instant.h"

namespace sarn::imports {
namespace {

// What a column means, whatever its header says. Several header names can lead to the same value.
enum class Column { StartDate, StartTime, EndDate, EndTime, Description, Project, Tags, Billable };

// Header names, lower-cased with every run of other characters as one space.
const std::map<std::string, Column>& columnNames() {
  static const std::map<std::string, Column> names = {
      {"start date", Column::StartDate}, {"startdate", Column::StartDate}, {"date", Column::StartDate},
      {"start time", Column::StartTime}, {"starttime", Column::StartTime}, {"start", Column::StartTime},
      {"end date", Column::EndDate},     {"enddate", Column::EndDate},     {"stop date", Column::EndDate},
      {"end time", Column::EndTime},     {"endtime", Column::EndTime},     {"end", Column::EndTime},
      {"stop time", Column::EndTime},    {"stop", Column::EndTime},        {"description", Column::Description},
      {"note", Column::Description},     {"notes", Column::Description},   {"project", Column::Project},
      {"project name", Column::Project}, {"tags", Column::Tags},           {"tag", Column::Tags},
      {"billable", Column::Billable},
  };
  return names;
}

std::string headerKey(std::string_view name) {
  std::string out;
  bool gap = false;
  for (const char c : name) {
    const bool word = textutil::isLatin(c) || textutil::isDigit(c);
    if (!word) {
      // A gap is only remembered, and written when another letter or digit follows, so the key
      // neither begins nor ends with a space. "Start_Time " becomes "start time".
      gap = !out.empty();
      continue;
    }
    if (gap) out.push_back(' ');
    gap = false;
    out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  }
  return out;
}

// YYYY-MM-DD or DD.MM.YYYY.
std::optional<std::string> dateOf(std::string_view text) {
  const std::string t(textutil::trim(text));
  // The ISO form is tried first and returned as it stands; text that fails here can still match
  // the dotted form.
  if (t.size() == 10 && t[4] == '-' && isValidDate(t)) return t;
  const auto dot1 = t.find('.');
  const auto dot2 = dot1 == std::string::npos ? std::string::npos : t.find('.', dot1 + 1);
  if (dot2 != std::string::npos) {
    // The day comes first: "5.3.2026" splits into 5, 3 and 2026 and becomes 2026-03-05. A third
    // dot would land in the year part and be refused there.
    const std::string d = t.substr(0, dot1), m = t.substr(dot1 + 1, dot2 - dot1 - 1), y = t.substr(dot2 + 1);
    if (!d.empty() && d.size() <= 2 && !m.empty() && m.size() <= 2 && y.size() == 4 && textutil::allDigits(d) &&
        textutil::allDigits(m) && textutil::allDigits(y)) {
      const std::string iso = y + "-" + (m.size() == 1 ? "0" : "") + m + "-" + (d.size() == 1 ? "0" : "") + d;
      // The digits alone don't make a date: 31.2.2026 has the right shape but is turned away here.
      if (isValidDate(iso)) return iso;
    }
  }
  return std::nullopt;
}

// H:MM, HH:MM or HH:MM:SS, with an optional AM or PM; answers HH:MM:SS.
std::optional<std::string> clockOf(std::string_view text) {
  std::string t(textutil::trim(text));
  int addHours = 0;
  bool twelve = false;
  if (t.size() > 2) {
    // The suffix is cut off before the split on colons, with or without a space in front of it, so
    // "2:30PM" and "2:30 pm" both leave "2:30".
    std::string suffix = textutil::lower(t.substr(t.size() - 2));
    if (suffix == "am" || suffix == "pm") {
      twelve = true;
      addHours = suffix == "pm" ? 12 : 0;
      t = std::string(textutil::trim(t.substr(0, t.size() - 2)));
    }
  }
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (true) {
    const auto colon = t.find(':', from);
    parts.push_back(t.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  // At least hours and minutes are needed. Missing seconds stay 0 from the array below.
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  int values[3] = {0, 0, 0};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    // Only the hour may have a single digit. The limit of two digits also keeps std::stoi within
    // range.
    if (p.empty() || p.size() > 2 || (i > 0 && p.size() != 2) || !textutil::allDigits(p)) return std::nullopt;
    values[i] = std::stoi(p);
  }
  int h = values[0];
  if (twelve) {
    if (h < 1 || h > 12) return std::nullopt;
    // The remainder turns 12 into 0 before the half day is added: 12:05 AM is 00:05, 12:05 PM is
    // 12:05 and 2:30 PM is 14:30.
    h = h % 12 + addHours;
  }
  if (h > 23 || values[1] > 59 || values[2] > 59) return std::nullopt;
  char buf[40];
  // Zero padding gives each clock the same width, so comparing two of them as text compares them
  // as times. The end date rule in readTrackerCsv depends on that.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, values[1], values[2]);
  return std::string(buf);
}

std::optional<bool> flagOf(std::string_view text) {
  // Answers nothing for any other word, and for empty text too, so the caller tests for an empty
  // cell before asking.
  const std::string t = textutil::lower(textutil::trim(text));
  if (t == "yes" || t == "true" || t == "1" || t == "y") return true;
  if (t == "no" || t == "false" || t == "0" || t == "n") return false;
  return std::nullopt;
}

}  // namespace

ReadResult readTrackerCsv(const std::vector<CsvRecord>& records) {
  ReadResult out;
  out.kind = "tracker-csv";
  std::map<Column, std::size_t> at;
  // `records` must hold at least the header, since front() on an empty list is undefined. A
  // missing column throws and refuses the whole file, while a bad row only adds an error.
  const std::vector<std::string>& header = records.front().fields;
  for (std::size_t i = 0; i < header.size(); ++i) {
    auto it = columnNames().find(headerKey(header[i]));
    // When two headers mean the same column, such as "Date" and "Start date", the first one is
    // used and the later one is listed as unrecognised. Blank headers are passed over silently.
    if (it == columnNames().end() || at.count(it->second)) {
      if (!textutil::trim(header[i]).empty()) out.unrecognised.push_back(std::string(textutil::trim(header[i])));
      continue;
    }
    at[it->second] = i;
  }
  // Only these three are required. A missing end date is worked out per row, and the other columns
  // may be absent.
  for (auto [column, name] : {std::pair{Column::StartDate, "Start date"}, std::pair{Column::StartTime, "Start time"},
                              std::pair{Column::EndTime, "End time"}})
    if (!at.count(column))
      throw OpError("invalid", std::string("This CSV has no \u201c") + name +
                                   "\u201d column. Export with start and end dates and times, or use a Timewarrior "
                                   "or Sarn Time file");

  for (std::size_t r = 1; r < records.size(); ++r) {
    const CsvRecord& rec = records[r];
    auto field = [&](Column c) -> std::string {
      auto it = at.find(c);
      // A column the file lacks and a row too short to reach it both read as empty text, so the
      // checks below deal with both in the same way.
      return it != at.end() && it->second < rec.fields.size() ? rec.fields[it->second] : std::string();
    };
    auto refuse = [&](std::string message) { out.errors.push_back({rec.line, std::move(message)}); };
    const auto startDate = dateOf(field(Column::StartDate));
    if (!startDate) {
      refuse("Write the start date as YYYY-MM-DD");
      continue;
    }
    const auto startClock = clockOf(field(Column::StartTime));
    if (!startClock) {
      refuse("Write the start time as HH:MM or HH:MM:SS");
      continue;
    }
    // Tested before clockOf, which would refuse empty text as well; this way a running timer gets
    // its own message.
    if (textutil::trim(field(Column::EndTime)).empty()) {
      refuse("Still running: stop the timer and export again");
      continue;
    }
    const auto endClock = clockOf(field(Column::EndTime));
    if (!endClock) {
      refuse("Write the end time as HH:MM or HH:MM:SS");
      continue;
    }
    // With no end date given, 22:00:00 to 01:30:00 ends on the following day, and equal clocks
    // make a full day. A given end date is used as written, without comparing it to the start.
    std::string endDate = *startDate;
    if (!textutil::trim(field(Column::EndDate)).empty()) {
      const auto given = dateOf(field(Column::EndDate));
      if (!given) {
        refuse("Write the end date as YYYY-MM-DD");
        continue;
      }
      endDate = *given;
    } else if (*endClock <= *startClock) {
      // Without an end date, an end earlier in the day is on the next day.
      endDate = addDays(*startDate, 1);
    }
    ImportRow row;
    row.line = rec.line;
    // The offset is looked up separately for the start and the end, because the clocks may change
    // between them. offsetAt gets the time as HH:MM, without the seconds.
    row.start = *startDate + "T" + *startClock + offsetAt(*startDate, startClock->substr(0, 5));
    row.end = endDate + "T" + *endClock + offsetAt(endDate, endClock->substr(0, 5));
    row.desc = field(Column::Description);
    const std::string project(textutil::trim(field(Column::Project)));
    if (!project.empty()) row.projectNames.push_back(project);
    row.tags = splitTags(field(Column::Tags), ',', ';');
    // With no column or a blank cell, billable stays unset, which differs from false: the preview
    // can then go by the project's rate.
    if (at.count(Column::Billable) && !textutil::trim(field(Column::Billable)).empty()) {
      row.billable = flagOf(field(Column::Billable));
      if (!row.billable) {
        refuse("Billable is Yes or No");
        continue;
      }
    }
    out.rows.push_back(std::move(row));
  }
  return out;
}

std::vector<std::string> splitTags(std::string_view field, char separator, char also) {
  std::vector<std::string> tags;
  std::string current;
  // Trims and adds the piece gathered so far. Blank pieces are dropped, so "a, b;;c" gives a, b
  // and c; repeated tags are kept.
  auto flush = [&] {
    std::string t(textutil::trim(current));
    if (!t.empty()) tags.push_back(std::move(t));
    current.clear();
  };
  for (const char c : field) {
    // A zero `also` means there is no second separator.
    if (c == separator || (also && c == also)) flush();
    else current.push_back(c);
  }
  // The last piece has no separator after it, so it is added here.
  flush();
  return tags;
}

}  // namespace sarn::imports
