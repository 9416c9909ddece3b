#include "reports/report_groups.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "billing/rounding.h"
#include "reports/entry_facts.h"
#include "reports/report_entries.h"
#include "text/dates.h"
#include "text/textutil.h"
#include "time/views.h"

namespace sarn::reports {
namespace {

// The keys an entry has under a grouping: one, except for tags (one per tag,
// or the empty "no tag" key).
void keysOf(Grouping g, const EntryFacts& f, std::vector<std::string>& out) {
  out.clear();
  switch (g) {
    case Grouping::Project: out.emplace_back(f.project); break;
    case Grouping::Tag:
      distinctTags(f.tags, out);
      if (out.empty()) out.emplace_back();
      break;
    case Grouping::Description: out.emplace_back(f.desc); break;
    case Grouping::Day: out.emplace_back(f.date); break;
    case Grouping::Week: out.push_back(weekStart(f.date)); break;
    case Grouping::Month: out.emplace_back(f.date.substr(0, 7)); break;
  }
}

struct Builder {
  GroupNode node;  // its `groups` stay empty until settled
  std::size_t firstSeen = 0;
  std::optional<std::size_t> stack;  // its stack in the chart, when its grouping stacks
  std::vector<Builder> children;
};

// An entry's billed minutes and billed amount, under the rules in force.
struct BilledFigures {
  double minutes = 0;
  double amount = 0;
};
using BilledMap = std::unordered_map<const Json*, BilledFigures>;

void addTo(Figures& f, double minutes, bool billable, double amount, const BilledFigures* billed) {
  f.minutes += minutes;
  if (billable) f.billable += minutes;
  f.amount += amount;
  ++f.count;
  if (billed) {
    f.billed += billed->minutes;
    f.billedAmount += billed->amount;
  }
}

// The child group of `key`, made on first sight. `index` finds children
// quickly while the report is built; without one they are searched in turn
// (a running entry added to a built report).
Builder& slot(Builder& parent, std::unordered_map<std::string, std::size_t>* index, Grouping g,
              const std::string& key, const Json& entry, const VaultState& state, std::string_view ref,
              std::size_t seen) {
  std::size_t at = parent.children.size();
  if (index) {
    at = index->try_emplace(key, parent.children.size()).first->second;
  } else {
    for (std::size_t i = 0; i < parent.children.size(); ++i)
      if (parent.children[i].node.key == key) {
        at = i;
        break;
      }
  }
  if (at == parent.children.size()) {
    Builder b;
    b.node.key = key;
    b.node.name = groupName(g, key, entry, state, ref);
    b.firstSeen = seen;
    parent.children.push_back(std::move(b));
  }
  return parent.children[at];
}

// Time groups run in time order; the others biggest first, ties in the order first seen.
std::vector<GroupNode> settled(const Builder& parent, const std::vector<Grouping>& group, std::size_t depth) {
  std::vector<const Builder*> kids;
  kids.reserve(parent.children.size());
  for (const auto& k : parent.children) kids.push_back(&k);
  if (isTimeGrouping(group[depth])) {
    std::sort(kids.begin(), kids.end(), [](const Builder* a, const Builder* b) { return a->node.key < b->node.key; });
  } else {
    std::sort(kids.begin(), kids.end(), [](const Builder* a, const Builder* b) {
      if (a->node.figures.minutes != b->node.figures.minutes)
        return a->node.figures.minutes > b->node.figures.minutes;
      return a->firstSeen < b->firstSeen;
    });
  }
  const double whole = parent.node.figures.minutes;
  std::vector<GroupNode> out;
  out.reserve(kids.size());
  for (const Builder* k : kids) {
    GroupNode n = k->node;
    // Percent to two decimals: enough for a bar, and short to write.
    n.share = whole == 0 ? 0.0 : textutil::jsRound(n.figures.minutes / whole * 10000) / 100;
    if (depth + 1 < group.size()) n.groups = settled(*k, group, depth + 1);
    out.push_back(std::move(n));
  }
  return out;
}

// The part of a report that does not move with the clock: every entry that
// is not running, counted once per state and query. Running entries are
// added on each call.
struct Walk {
  const VaultState& state;
  const FactsMap& facts;
  const std::vector<Grouping>& group;
  std::string_view ref;
  int stackLevel;
  bool tagged;
  std::vector<std::string> firstKeys, secondKeys;
  std::unordered_map<std::string, std::size_t> topIndex;
  std::vector<std::unordered_map<std::string, std::size_t>> subIndex;
  bool indexed = true;
  const BilledMap* billedMap = nullptr;

  void add(Builder& root, SeriesBuilder& series,
           std::size_t& multiTagged, const Json& entry, time::Now now, std::size_t seen) {
    auto found = facts.find(&entry);
    EntryFacts own;
    const EntryFacts& f = found != facts.end() ? found->second : factsOf(state, entry, own);
    const double minutes = f.running ? time::entryMinutes(entry, now) : f.minutes;
    const bool billable = f.billable;
    const double amount = f.running ? time::billableAmount(entry, state, now) : f.amount;
    const BilledFigures* billed = nullptr;
    if (billedMap) {
      auto it = billedMap->find(&entry);
      if (it != billedMap->end()) billed = &it->second;
    }
    addTo(root.node.figures, minutes, billable, amount, billed);
    keysOf(group[0], f, firstKeys);
    if (group.size() > 1) keysOf(group[1], f, secondKeys);
    if (tagged && (group[0] == Grouping::Tag ? firstKeys : secondKeys).size() > 1) ++multiTagged;
    const int period = series.periodOf(f.date);
    series.addTotal(period, minutes);
    // Each group of the stacking grouping keeps its stack's number. Under a
    // second-level stacking the same key has one stack for all its groups; an
    // entry counts once in a stack even when several of its groups share it.
    auto stackOf = [&](Builder& b) {
      if (!b.stack) b.stack = series.stackOf(b.node.key, b.node.name);
      return *b.stack;
    };
    for (std::size_t i = 0; i < firstKeys.size(); ++i) {
      const std::string& k1 = firstKeys[i];
      const std::size_t before = root.children.size();
      Builder& top = slot(root, indexed ? &topIndex : nullptr, group[0], k1, entry, state, ref, seen);
      addTo(top.node.figures, minutes, billable, amount, billed);
      if (stackLevel == 0) series.addPart(period, stackOf(top), minutes);
      if (group.size() > 1) {
        const std::size_t at = static_cast<std::size_t>(&top - root.children.data());
        if (indexed && root.children.size() > before) subIndex.emplace_back();
        for (const auto& k2 : secondKeys) {
          Builder& sub = slot(top, indexed ? &subIndex[at] : nullptr, group[1], k2, entry, state, ref, seen);
          addTo(sub.node.figures, minutes, billable, amount, billed);
          if (stackLevel == 1 && i == 0) series.addPart(period, stackOf(sub), minutes);
        }
      }
    }
  }
};

struct Base {
  Builder root;
  SeriesBuilder series;
  std::size_t multiTagged = 0;
  std::vector<std::pair<RecordPtr, std::size_t>> running;  // with their place among the rows
  // Whether a rounding rule bills some entry of the report otherwise than tracked.
  bool rounds = false;
};

int stackLevelOf(const std::vector<Grouping>& group) {
  for (std::size_t i = 0; i < group.size(); ++i)
    if (!isTimeGrouping(group[i])) return static_cast<int>(i);
  return -1;
}

// The groups, the note and the chart of a counted report.
void finishReport(ReportGroups& r, const Base& b, const std::vector<Grouping>& group, int stackLevel) {
  r.total = b.root.node.figures;
  r.groups = settled(b.root, group, 0);
  r.multiTagged = b.multiTagged;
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
  SeriesBuilder series = b.series;
  r.series = std::move(series).finish(order, stackLevel >= 0);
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
  const std::vector<Grouping>& group = query.group;
  const std::string_view ref = query.to;
  const int stackLevel = stackLevelOf(group);
  const bool tagged = std::find(group.begin(), group.end(), Grouping::Tag) != group.end();

  ReportQuery plain = query;
  plain.range.clear();
  const std::string memoKey = stringify(queryJson(plain));
  // The entries are listed once, and only when a memo below is new.
  std::optional<std::vector<RecordPtr>> listed;
  auto entriesOf = [&]() -> const std::vector<RecordPtr>& {
    if (!listed) listed = reportEntries(state, query);
    return *listed;
  };
  const Base& base = state.memo<Base>("reports.groups\x1f" + memoKey, [&]() {
    Base b{Builder{}, SeriesBuilder(query.from, query.to), 0, {}};
    const FactsMap& facts = entryFacts(state);
    Walk walk{state, facts, group, ref, stackLevel, tagged, {}, {}, {}, {}, true};
    std::size_t seen = 0;
    // The projects of the entries, each asked once for its rounding rule.
    std::unordered_set<std::string_view> projects;
    const bool anyRule = anyRoundingRule(state);
    for (const auto& e : entriesOf()) {
      const EntryFacts& f = facts.at(e.get());
      if (anyRule && !b.rounds && projects.insert(f.project).second)
        b.rounds = billing::ruleFor(state, std::string(f.project)).applies();
      if (f.running) b.running.emplace_back(e, seen);
      else walk.add(b.root, b.series, b.multiTagged, *e, std::nullopt, seen);
      ++seen;
    }
    return b;
  });

  // Under a rounding rule the billed minutes of an entry can hang on the
  // other entries of its day (and on a running one), so such a report is
  // counted afresh, every entry with its billed figures.
  if (base.rounds) {
    const std::vector<RecordPtr>& entries = entriesOf();
    {
      BilledMap billedMap;
      billedMap.reserve(entries.size());
      const auto billed = billing::billedOf(state, entries, now);
      for (std::size_t i = 0; i < entries.size(); ++i) {
        const Json& e = *entries[i];
        const double cents =
            time::isBillable(e) ? time::roundHalfUp(billed[i].billed / 60.0 * time::effectiveRate(e, state)) : 0;
        billedMap[&e] = BilledFigures{billed[i].billed, cents};
      }
      Base b{Builder{}, SeriesBuilder(query.from, query.to), 0, {}};
      Walk walk{state, entryFacts(state), group, ref, stackLevel, tagged, {}, {}, {}, {}, true, &billedMap};
      for (std::size_t i = 0; i < entries.size(); ++i) walk.add(b.root, b.series, b.multiTagged, *entries[i], now, i);
      r.rounded = true;
      finishReport(r, b, group, stackLevel);
      return r;
    }
  }

  // Running entries count to now, on a copy of the base (only when there are any).
  std::optional<Base> grown;
  if (!base.running.empty()) {
    grown.emplace(base);
    Walk walk{state, entryFacts(state), group, ref, stackLevel, tagged, {}, {}, {}, {}, false};
    for (const auto& [e, seen] : grown->running)
      walk.add(grown->root, grown->series, grown->multiTagged, *e, now, seen);
  }
  finishReport(r, grown ? *grown : base, group, stackLevel);
  return r;
}

Json figuresJson(const Figures& f, bool rounded) {
  Json j = Json::object({{"minutes", figureJson(f.minutes)},
                         {"billable", figureJson(f.billable)},
                         {"amount", figureJson(f.amount)},
                         {"count", f.count}});
  if (rounded) {
    j["billed"] = figureJson(f.billed);
    j["billedAmount"] = figureJson(f.billedAmount);
  }
  return j;
}

namespace {
// Built member by member: an initializer list makes and copies a pair of
// values per member, which counts when a report has thousands of groups.
void groupsJson(const std::vector<GroupNode>& list, Json& out, bool rounded) {
  auto& items = out.get_ref<Json::array_t&>();
  items.reserve(list.size());
  for (const auto& g : list) {
    items.emplace_back(Json::value_t::object);
    auto& o = items.back().get_ref<Json::object_t&>();
    o.emplace("key", g.key);
    o.emplace("name", g.name);
    o.emplace("minutes", figureJson(g.figures.minutes));
    o.emplace("billable", figureJson(g.figures.billable));
    o.emplace("amount", figureJson(g.figures.amount));
    o.emplace("count", g.figures.count);
    o.emplace("share", figureJson(g.share));
    if (rounded) {
      o.emplace("billed", figureJson(g.figures.billed));
      o.emplace("billedAmount", figureJson(g.figures.billedAmount));
    }
    if (!g.groups.empty()) groupsJson(g.groups, o.emplace("groups", Json::array()).first->second, rounded);
  }
}
}  // namespace

Json reportGroupsJson(const ReportGroups& r) {
  Json j = Json::object();
  j["query"] = queryJson(r.query);
  j["alert"] = r.alert.empty() ? Json() : Json(r.alert);
  j["total"] = figuresJson(r.total, r.rounded);
  groupsJson(r.groups, j["groups"] = Json::array(), r.rounded);
  j["multiTagged"] = r.multiTagged;
  j["note"] = r.note.empty() ? Json() : Json(r.note);
  j["series"] = seriesJson(r.series);
  j["rounded"] = r.rounded;
  return j;
}

}  // namespace sarn::reports
