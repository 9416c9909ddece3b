/*
 * Turns the grouped report into CSV text by appending to one string. summaryCsv writes the header,
 * then passes the groups, their subgroups and the total through the same row writer, which fixes
 * the cell order. The rounded flag must reach header and rows alike, since it adds two columns to
 * both. Numbers are made into text first and then quoted like names.
 */
#include "reports/summary_csv.h"

#include <cmath>
#include <cstdio>

#include "json/json.h"

namespace sarn::reports {
namespace {

// As the entries CSV: quoted, quotes doubled, and a text that a spreadsheet
// would read as a formula gets a leading quote.
void field(std::string& out, std::string_view text) {
  out += '"';
  if (!text.empty() && std::string_view("=+@-\t\r").find(text.front()) != std::string_view::npos) out += '\'';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Rounds to whole cents before printing, halves away from zero: 12.5 cents become 13 and print as
// 0.13, where printing 0.125 directly could give 0.12.
std::string euros(double cents) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.2f", std::round(cents) / 100);
  return buf;
}

// The share is already a percentage: 66.666 becomes 667 tenths and prints as 66.7.
std::string percent(double share) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", std::round(share * 10) / 10);
  return buf;
}

std::string columnTitle(Grouping g) {
  switch (g) {
    case Grouping::Project: return "Project";
    case Grouping::Tag: return "Tag";
    case Grouping::Description: return "Description";
    case Grouping::Day: return "Day";
    case Grouping::Week: return "Week";
    case Grouping::Month: return "Month";
  }
  return "";
}

// The text a group is written as: dates as dates, others by name.
std::string cell(Grouping g, const GroupNode& n) {
  return isTimeGrouping(g) ? n.key : n.name;
}

// Starts with the line break instead of ending with one, so the text ends without an empty line.
// `names` must hold one entry per grouping column, or the figures slide under the wrong titles.
void line(std::string& out, const std::vector<std::string>& names, const Figures& f, double share, bool rounded) {
  out += "\r\n";
  for (const auto& n : names) {
    field(out, n);
    out += ',';
  }
  field(out, numberText(f.minutes));
  out += ',';
  if (rounded) {
    field(out, numberText(f.billed));
    out += ',';
  }
  field(out, numberText(f.billable));
  out += ',';
  field(out, euros(f.amount));
  out += ',';
  if (rounded) {
    field(out, euros(f.billedAmount));
    out += ',';
  }
  field(out, percent(share));
  out += ',';
  field(out, std::to_string(f.count));
}

}  // namespace

std::string summaryCsv(const ReportGroups& r) {
  const auto& group = r.query.group;
  std::string out;
  for (Grouping g : group) out += columnTitle(g) + ",";
  // Under a rounding rule the billed minutes and amount stand beside the tracked ones.
  out += r.rounded ? "Minutes,Billed minutes,Billable minutes,Amount,Billed amount,Share,Entries"
                   : "Minutes,Billable minutes,Amount,Share,Entries";
  for (const auto& top : r.groups) {
    std::vector<std::string> names{cell(group[0], top)};
    // The empty second name keeps the figures in their columns: a group reads "Garden","" and its
    // subgroup "Garden","Design".
    if (group.size() > 1) names.emplace_back();
    line(out, names, top.figures, top.share, r.rounded);
    if (group.size() > 1)
      for (const auto& sub : top.groups) line(out, {cell(group[0], top), cell(group[1], sub)}, sub.figures, sub.share, r.rounded);
  }
  std::vector<std::string> total{"Total"};
  if (group.size() > 1) total.emplace_back();
  // Without minutes there is nothing to share out, so the total shows 0.0 instead of 100.0.
  line(out, total, r.total, r.total.minutes > 0 ? 100 : 0, r.rounded);
  return out;
}

std::string summaryCsvFileName(std::string_view from, std::string_view to) {
  return "time-summary-" + std::string(from) + "-" + std::string(to) + ".csv";
}

}  // namespace sarn::reports
