#include "reports/report_groups.h"

#include <algorithm>
#include <unordered_map>

#include "reports/report_entries.h"
#include "text/dates.h"
#include "time/views.h"

namespace sarn::reports {
namespace {

// The keys an entry has under a grouping: one, except for tags (one per tag,
// or the empty "no tag" key).
void keysOf(Grouping g, const Json& entry, std::vector<std::string>& out) {
  out.clear();
  switch (g) {
    case Grouping::Project: out.push_back(time::textOf(entry, "project")); break;
    case Grouping::Tag:
      out = distinctTags(entry);
      if (out.empty()) out.emplace_back();
      break;
    case Grouping::Description: out.push_back(time::textOf(entry, "desc")); break;
    case Grouping::Day: out.push_back(time::textOf(entry, "date")); break;
    case Grouping::Week: out.push_back(weekStart(time::viewOf(entry, "date"))); break;
    case Grouping::Month: out.emplace_back(time::viewOf(entry, "date").substr(0, 7)); break;
  }
}

struct Builder {
  GroupNode node;
  std::size_t firstSeen = 0;
  std::unordered_map<std::string, std::size_t> index;
  std::vector<Builder> children;
};

void addTo(Figures& f, double minutes, bool billable, double amount) {
  f.minutes += minutes;
  if (billable) f.billable += minutes;
  f.amount += amount;
  ++f.count;
}

Builder& slot(Builder& parent, Grouping g, const std::string& key, const Json& entry, const VaultState& state,
              std::string_view ref, std::size_t seen) {
  auto [it, fresh] = parent.index.try_emplace(key, parent.children.size());
  if (fresh) {
    Builder b;
    b.node.key = key;
    b.node.name = groupName(g, key, entry, state, ref);
    b.firstSeen = seen;
    parent.children.push_back(std::move(b));
  }
  return parent.children[it->second];
}

// Time groups run in time order; the others biggest first, ties in the order first seen.
void settle(Builder& parent, const std::vector<Grouping>& group, std::size_t depth) {
  auto& kids = parent.children;
  if (isTimeGrouping(group[depth])) {
    std::sort(kids.begin(), kids.end(), [](const Builder& a, const Builder& b) { return a.node.key < b.node.key; });
  } else {
    std::sort(kids.begin(), kids.end(), [](const Builder& a, const Builder& b) {
      if (a.node.figures.minutes != b.node.figures.minutes) return a.node.figures.minutes > b.node.figures.minutes;
      return a.firstSeen < b.firstSeen;
    });
  }
  const double whole = parent.node.figures.minutes;
  for (auto& k : kids) {
    k.node.share = whole == 0 ? 0.0 : k.node.figures.minutes / whole * 100;
    if (depth + 1 < group.size()) settle(k, group, depth + 1);
    parent.node.groups.push_back(std::move(k.node));
  }
  kids.clear();
}

}  // namespace

std::string groupName(Grouping g, const std::string& key, const Json& entry, const VaultState& state,
                      std::string_view ref) {
  switch (g) {
    case Grouping::Project: return time::projectName(entry, state, time::NamePlace::Report);
    case Grouping::Tag: return key.empty() ? "No tag" : key;
    case Grouping::Description: return key.empty() ? "No description" : key;
    case Grouping::Day: return weekdayDate(key, ref);
    case Grouping::Week: return "Week of " + shortDate(key, ref);
    case Grouping::Month: return monthLabel(key + "-01", ref);
  }
  return key;
}

ReportGroups reportGroups(const VaultState& state, const ReportQuery& query, time::Now now) {
  ReportGroups r;
  r.query = query;
  if (query.from > query.to) {
    r.alert = std::string(kBackwardsRange);
    return r;
  }
  const std::vector<RecordPtr> rows = reportEntries(state, query, now);
  const std::vector<Grouping>& group = query.group;
  const std::string_view ref = query.to;

  // The chart stacks by the first grouping that is not a time.
  int stackLevel = -1;
  for (std::size_t i = 0; i < group.size(); ++i)
    if (!isTimeGrouping(group[i])) {
      stackLevel = static_cast<int>(i);
      break;
    }
  SeriesBuilder series(query.from, query.to);
  const bool tagged = std::find(group.begin(), group.end(), Grouping::Tag) != group.end();

  Builder root;
  std::vector<std::string> firstKeys, secondKeys;
  std::unordered_map<std::string, std::string> stackNames;
  std::size_t seen = 0;
  for (const auto& e : rows) {
    const Json& entry = *e;
    const double minutes = time::entryMinutes(entry, now);
    const bool billable = time::isBillable(entry);
    const double amount = time::billableAmount(entry, state, now);
    addTo(root.node.figures, minutes, billable, amount);
    keysOf(group[0], entry, firstKeys);
    if (group.size() > 1) keysOf(group[1], entry, secondKeys);
    if (tagged && (group[0] == Grouping::Tag ? firstKeys : secondKeys).size() > 1) ++r.multiTagged;
    for (const auto& k1 : firstKeys) {
      Builder& top = slot(root, group[0], k1, entry, state, ref, seen);
      addTo(top.node.figures, minutes, billable, amount);
      if (group.size() > 1)
        for (const auto& k2 : secondKeys)
          addTo(slot(top, group[1], k2, entry, state, ref, seen).node.figures, minutes, billable, amount);
    }
    const int period = series.periodOf(time::viewOf(entry, "date"));
    series.addTotal(period, minutes);
    if (stackLevel >= 0) {
      const auto& keys = stackLevel == 0 ? firstKeys : secondKeys;
      for (const auto& k : keys) {
        auto [it, fresh] = stackNames.try_emplace(k);
        if (fresh) it->second = groupName(group[static_cast<std::size_t>(stackLevel)], k, entry, state, ref);
        series.addPart(period, k, it->second, minutes);
      }
    }
    ++seen;
  }
  r.total = root.node.figures;
  settle(root, group, 0);
  r.groups = std::move(root.node.groups);
  if (r.multiTagged > 0) r.note = std::string(kMultiTagNote);

  // The stacks follow the stacking grouping's order over the whole report.
  std::vector<std::string> order;
  if (stackLevel == 0) {
    for (const auto& g : r.groups) order.push_back(g.key);
  } else if (stackLevel == 1) {
    std::unordered_map<std::string, std::pair<double, std::size_t>> sums;
    for (const auto& g : r.groups)
      for (const auto& s : g.groups) {
        auto [it, fresh] = sums.try_emplace(s.key, 0.0, sums.size());
        it->second.first += s.figures.minutes;
      }
    for (const auto& [k, _] : sums) order.push_back(k);
    std::sort(order.begin(), order.end(), [&sums](const std::string& a, const std::string& b) {
      const auto& x = sums.at(a);
      const auto& y = sums.at(b);
      return x.first != y.first ? x.first > y.first : x.second < y.second;
    });
  }
  r.series = std::move(series).finish(order, stackLevel >= 0);
  return r;
}

Json figuresJson(const Figures& f) {
  return Json::object({{"minutes", f.minutes}, {"billable", f.billable}, {"amount", f.amount}, {"count", f.count}});
}

namespace {
Json groupsJson(const std::vector<GroupNode>& list) {
  Json out = Json::array();
  for (const auto& g : list) {
    Json j = Json::object({{"key", g.key},
                           {"name", g.name},
                           {"minutes", g.figures.minutes},
                           {"billable", g.figures.billable},
                           {"amount", g.figures.amount},
                           {"count", g.figures.count},
                           {"share", g.share}});
    if (!g.groups.empty()) j["groups"] = groupsJson(g.groups);
    out.push_back(std::move(j));
  }
  return out;
}
}  // namespace

Json reportGroupsJson(const ReportGroups& r) {
  Json j = Json::object();
  j["query"] = queryJson(r.query);
  j["alert"] = r.alert.empty() ? Json() : Json(r.alert);
  j["total"] = figuresJson(r.total);
  j["groups"] = groupsJson(r.groups);
  j["multiTagged"] = r.multiTagged;
  j["note"] = r.note.empty() ? Json() : Json(r.note);
  j["series"] = seriesJson(r.series);
  return j;
}

}  // namespace sarn::reports
