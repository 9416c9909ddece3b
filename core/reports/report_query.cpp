/*
 * Turns a caller's JSON into a checked ReportQuery and writes one back out. readQuery settles the
 * dates first, through namedRange or from the given pair, then reads the filters and groupings;
 * the first bad value throws, so a half-read query never gets out. groupingName holds the one
 * table of grouping names: groupingOf searches it and queryJson writes from it, so reading and
 * writing agree. Absent and null fields count as the same thing throughout.
 */
#include "reports/report_query.h"

#include <algorithm>
#include <cmath>

#include "records/op_error.h"
#include "text/dates.h"

namespace sarn::reports {
namespace {

[[noreturn]] void bad(const std::string& field, const std::string& message) {
  throw OpError("invalid", message, field);
}

// A missing or null field comes back as "", so callers can't tell it from an empty text; any other
// type throws and names the field.
std::string textField(const Json& q, const char* key) {
  auto it = q.find(key);
  if (it == q.end() || it->is_null()) return "";
  if (!it->is_string()) bad(key, std::string("The report's ") + key + " must be text");
  return it->get<std::string>();
}

// Keeps the first occurrence of each text in the order given, so ["a", "b", "a"] becomes a, b. An
// empty string is kept as a value of its own.
std::vector<std::string> textList(const Json& q, const char* key) {
  std::vector<std::string> out;
  auto it = q.find(key);
  if (it == q.end() || it->is_null()) return out;
  if (!it->is_array()) bad(key, std::string("The report's ") + key + " must be a list of text");
  for (const auto& v : *it) {
    if (!v.is_string()) bad(key, std::string("The report's ") + key + " must be a list of text");
    std::string s = v.get<std::string>();
    if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(std::move(s));
  }
  return out;
}

// Steps from the first of the month to the next first and one day back, which leaves month lengths
// and leap years to the date helpers: 2024-02-10 goes to 2024-02-01, 2024-03-01, then 2024-02-29.
std::string lastDayOfMonth(std::string_view date) {
  return addDays(addMonths(std::string(date.substr(0, 8)) + "01", 1), -1);
}

}  // namespace

std::optional<DateRange> namedRange(std::string_view name, std::string_view today) {
  // The lines below cut the date by position, so it has to be valid. The answer is the same as for
  // an unknown name; readQuery works out which of the two it was.
  if (!isValidDate(today)) return std::nullopt;
  const std::string monday = weekStart(today);
  const std::string firstOfMonth = std::string(today.substr(0, 8)) + "01";
  const std::string year(today.substr(0, 4));
  if (name == "This week") return DateRange{monday, addDays(monday, 6)};
  if (name == "Last week") return DateRange{addDays(monday, -7), addDays(monday, -1)};
  if (name == "This month") return DateRange{firstOfMonth, lastDayOfMonth(firstOfMonth)};
  if (name == "Last month") {
    const std::string first = addMonths(firstOfMonth, -1);
    return DateRange{first, lastDayOfMonth(first)};
  }
  if (name == "This year") return DateRange{year + "-01-01", year + "-12-31"};
  if (name == "Last year") {
    // The day before 1 January always lies in the previous year: 2024-01-01 gives 2023-12-31, and
    // its first four characters give 2023.
    const std::string last = addDays(year + "-01-01", -1).substr(0, 4);
    return DateRange{last + "-01-01", last + "-12-31"};
  }
  return std::nullopt;
}

std::string_view groupingName(Grouping g) {
  switch (g) {
    case Grouping::Project: return "project";
    case Grouping::Tag: return "tag";
    case Grouping::Description: return "description";
    case Grouping::Day: return "day";
    case Grouping::Week: return "week";
    case Grouping::Month: return "month";
  }
  return "";
}

// The match is exact, case included. A new grouping has to join this list as well as the switch in
// groupingName, or it could be written but not read back.
std::optional<Grouping> groupingOf(std::string_view name) {
  for (Grouping g : {Grouping::Project, Grouping::Tag, Grouping::Description, Grouping::Day, Grouping::Week,
                     Grouping::Month})
    if (groupingName(g) == name) return g;
  return std::nullopt;
}

bool isTimeGrouping(Grouping g) { return g == Grouping::Day || g == Grouping::Week || g == Grouping::Month; }

ReportQuery readQuery(const Json& q, std::string_view today) {
  if (!q.is_object()) throw OpError("invalid", "A report query must be an object");
  ReportQuery out;
  // The parameter wins over the query's own date. The text is kept in a local because `today`
  // becomes a view of it and is used further down.
  const std::string ownToday = today.empty() ? textField(q, "today") : std::string(today);
  today = ownToday;
  out.range = textField(q, "range");
  // "Custom" is stored as no name, so queryJson later writes just the dates for it.
  if (out.range == "Custom") out.range.clear();
  if (!out.range.empty()) {
    auto r = namedRange(out.range, today);
    if (!r) {
      // A known name can only have failed for want of a valid date, so that gets its own message;
      // an unknown name gets the list of choices even when the date is bad too.
      if (!isValidDate(today) &&
          std::find(std::begin(kRangeNames), std::end(kRangeNames), out.range) != std::end(kRangeNames))
        bad("range", "A named range needs today's date");
      bad("range",
          "Choose a range: This week, Last week, This month, Last month, This year, Last year or Custom");
    }
    out.from = r->from;
    out.to = r->to;
  } else {
    out.from = textField(q, "from");
    out.to = textField(q, "to");
    // Each date is checked alone. A range that runs backwards passes here and is left for the
    // report to answer with an alert.
    if (!isValidDate(out.from)) bad("from", "Choose a valid start date");
    if (!isValidDate(out.to)) bad("to", "Choose a valid end date");
  }
  out.projects = textList(q, "projects");
  out.tags = textList(q, "tags");
  const std::string mode = textField(q, "tagMode");
  if (mode == "all") out.tagMode = TagMode::All;
  else if (!mode.empty() && mode != "any") bad("tagMode", "Match any or all of the tags");
  const std::string billable = textField(q, "billable");
  if (billable == "yes") out.billable = BillableFilter::Yes;
  else if (billable == "no") out.billable = BillableFilter::No;
  else if (!billable.empty() && billable != "all") bad("billable", "Show all, billable or not billable time");
  out.text = textField(q, "text");
  if (auto it = q.find("group"); it != q.end() && !it->is_null()) {
    // A single name counts as a list of one, so "tag" reads the same as ["tag"].
    const Json list = it->is_string() ? Json::array({*it}) : *it;
    if (!list.is_array() || list.empty() || list.size() > 2)
      bad("group", "Group by one or two of project, tag, description, day, week or month");
    // The default already holds Project; without clearing it, ["tag"] would end up as project,
    // then tag.
    out.group.clear();
    for (const auto& v : list) {
      auto g = v.is_string() ? groupingOf(v.get<std::string>()) : std::nullopt;
      if (!g) bad("group", "Group by one or two of project, tag, description, day, week or month");
      if (std::find(out.group.begin(), out.group.end(), *g) != out.group.end())
        bad("group", "Group by two different things");
      out.group.push_back(*g);
    }
  }
  return out;
}

// Below 2^53 in size every whole double is exact and fits the integer type, so 90.0 is written as
// 90 and -0.0 as 0. Fractions, larger values and non-finite ones stay doubles.
Json figureJson(double value) {
  if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 9007199254740992.0)
    return Json(static_cast<std::int64_t>(value));
  return Json(value);
}

// The dates are written even beside a range name, but readQuery ignores them when there is one and
// resolves the name again, so a saved "Last month" moves on with today's date.
Json queryJson(const ReportQuery& q) {
  Json j = Json::object();
  if (!q.range.empty()) j["range"] = q.range;
  j["from"] = q.from;
  j["to"] = q.to;
  j["projects"] = q.projects;
  j["tags"] = q.tags;
  j["tagMode"] = q.tagMode == TagMode::All ? "all" : "any";
  j["billable"] = q.billable == BillableFilter::Yes ? "yes" : q.billable == BillableFilter::No ? "no" : "all";
  j["text"] = q.text;
  Json group = Json::array();
  for (Grouping g : q.group) group.push_back(std::string(groupingName(g)));
  j["group"] = group;
  return j;
}

}  // namespace sarn::reports
