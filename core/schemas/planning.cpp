/*
 * Checks planning data and reads repeat rules. Two shapes, one for a task's planning fields and
 * one for the planning configuration, are built on first use and shared by later checks;
 * firstProblem runs one of them and turns the first recorded issue into a message. Repeat rules
 * take another path: parseRepeatRule reads a preset or a prefixed JSON object by hand and throws
 * at the first bad part, and repeatRuleProblem turns that exception into an optional message. The
 * task shape takes `repeat` as plain text, so a caller that wants the rule itself checked must
 * also call repeatRuleProblem.
 */
#include "schemas/planning.h"

#include <stdexcept>
#include <unordered_set>

#include "schemas/shape.h"
#include "schemas/text_rules.h"
#include "unicode/text_services.h"

namespace sarn {
namespace {

using namespace schema;
using namespace sarn::textrule;

// Lower case as the web view writes it; plain ASCII needs no text service.
std::string foldCase(std::string_view s) {
  // Folds the copy in place, so "Home" becomes "home". At the first non-ASCII byte the half-folded
  // copy is dropped and the whole input goes to the text service.
  std::string out(s);
  for (char& c : out) {
    // The cast matters where char is signed: a UTF-8 byte would be negative there and the
    // comparison could not hold.
    if (static_cast<unsigned char>(c) >= 0x80) return unicode::toLower(s);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Named arrays, because a string literal can't be a template argument and `distinct` takes its
// message as one.
constexpr char kDuplicateTag[] = "Each tag should appear once";
constexpr char kDuplicatePrerequisite[] = "Duplicate prerequisite";
constexpr char kDuplicateStep[] = "Duplicate checklist step";
constexpr char kDuplicateArea[] = "Duplicate area ID";
constexpr char kDuplicateHeading[] = "Duplicate heading ID";
constexpr char kDuplicateProject[] = "Duplicate project configuration";

// A list whose entries (or their `id`) are distinct.
template <const char* Message, bool ById>
void distinct(const Json& list, Issues& issues) {
  // Holds views into the strings of `list`, without copies. That is sound because the list is
  // const and outlives the call.
  std::unordered_set<std::string_view> seen;
  for (const auto& e : list) {
    const Json* v = &e;
    if (ById) {
      auto it = e.find("id");
      // An entry without an id is passed over, so two such entries don't count as duplicates; the
      // `req("id", …)` of the entry's own shape covers the missing key.
      if (it == e.end()) continue;
      v = &*it;
    }
    if (!v->is_string()) continue;
    // insert reports false for a value already held. The comparison is exact, so "a" and "A"
    // differ, and the return keeps it to one issue a list: ["a","b","a","b"] stops at the third
    // entry.
    if (!seen.insert(v->get_ref<const std::string&>()).second) {
      issues.add(Message, true);
      return;
    }
  }
}

// Tags are compared trimmed and in lower case, so " Home" and "home" clash. The set owns its
// strings, unlike the one in `distinct`, because each folded text is a temporary that a view would
// outlive.
void distinctTags(const Json& list, Issues& issues) {
  std::unordered_set<std::string> seen;
  for (const auto& e : list) {
    if (!e.is_string()) continue;
    if (!seen.insert(foldCase(trimJs(e.get_ref<const std::string&>()))).second) {
      issues.add(kDuplicateTag, true);
      return;
    }
  }
}

bool isTaskId(std::string_view s) { return isIdentifierOf(s, "item", "todo"); }
bool isProjectId(std::string_view s) { return isIdentifierOf(s, "project"); }

// Members are set in declaration order, and `task` and `config` use the ones above them, so a
// shared shape must stay above its users.
struct Shapes {
  const Shape* realDate = str().namedRule(isRealDate, "Enter a real date");
  const Shape* key = str().rule(isPlanningKey, "Use letters, digits, _ and - (at most 80)");
  const Shape* tags = listOf(str().trimmed().len(1, 40)).items(0, 30).refine(distinctTags);
  const Shape* estimate = integer().range(1, 1440);
  const Shape* checklist = listOf(object({
                                      req("id", str().len(1, 80)),
                                      req("text", str().trimmed().len(1, 500)),
                                      req("done", boolean()),
                                  }))
                               .items(0, 100)
                               .refine(distinct<kDuplicateStep, true>);
  // Each field may be left out, but a `heading` that is present needs both its project and its id.
  const Shape* task = object({
      opt("someday", boolean()),
      opt("evening", realDate),
      opt("area", key),
      opt("tags", tags),
      opt("heading", object({req("project", str().rule(isProjectId, "Invalid project identifier")),
                             req("id", key)})),
      opt("inbox", boolean()),
      opt("blockedBy", listOf(str().rule(isTaskId, "Invalid task identifier"))
                           .items(0, 100)
                           .refine(distinct<kDuplicatePrerequisite, false>)),
      opt("available", realDate),
      opt("estimate", estimate),
      opt("priority", oneOf({"high", "normal", "low"})),
      opt("checklist", checklist),
      opt("deleted", realDate),
      opt("repeatNext", str().rule(isTaskId, "Invalid task identifier")),
      opt("repeat", str()),
  });
  // Heading ids are distinct within one project only, since the refinement sits on that project's
  // own list: two projects can both have a heading "a". Templates and views have no such check on
  // their ids.
  const Shape* config = object({
      opt("areas", listOf(object({
                              req("id", key),
                              req("name", str().trimmed().len(1, 100)),
                              opt("tags", tags),
                          }))
                       .items(0, 100)
                       .refine(distinct<kDuplicateArea, true>)),
      opt("projects", listOf(object({
                                 req("id", str().rule(isProjectId, "Invalid project identifier")),
                                 opt("area", key),
                                 opt("tags", tags),
                                 opt("headings", listOf(object({
                                                            req("id", key),
                                                            req("title", str().trimmed().len(1, 100)),
                                                        }))
                                                     .items(0, 100)
                                                     .refine(distinct<kDuplicateHeading, true>)),
                             }))
                          .items(0, 2000)
                          .refine(distinct<kDuplicateProject, true>)),
      opt("templates", listOf(object({
                                  req("id", str().len(1, 80)),
                                  req("name", str().trimmed().len(1, 100)),
                                  req("tasks", listOf(object({
                                                          req("text", str().trimmed().len(1, 2000)),
                                                          opt("notes", str().maxLen(10000)),
                                                          opt("tags", tags),
                                                          opt("estimate", estimate),
                                                          opt("checklist", checklist),
                                                      }))
                                                   .items(1, 100)),
                              }))
                           .items(0, 50)),
      opt("views", listOf(object({
                              req("id", str().len(1, 80)),
                              req("name", str().trimmed().len(1, 80)),
                              req("href", str().maxLen(2000).namedRule(isTodoViewHref, "Choose a task view")),
                          }))
                       .items(0, 50)),
      opt("reviewed", realDate),
      opt("notifications", boolean()),
  });
};

// Built at the first call rather than at program start, so it doesn't depend on the order in which
// other files set up their globals.
const Shapes& S() {
  static const Shapes s;
  return s;
}

// The root is pushed before the check so that paths start with it. An issue marked as a rule is
// already a full sentence and is given without its path; others go through text().
std::optional<std::string> firstProblem(const Shape& shape, const Json& value, std::string_view root) {
  Issues issues(1);
  issues.push(root);
  check(shape, value, issues);
  if (issues.empty()) return std::nullopt;
  const Issue& first = issues.list().front();
  return first.rule ? first.message : first.text();
}

// A preset added here also needs its own arm in parseRepeatRule, whose chain of conditions ends in
// "weekdays" for whatever it doesn't name.
constexpr const char* kPresets[] = {"daily", "weekly", "monthly", "yearly", "weekdays"};

}  // namespace

bool isTodoViewHref(std::string_view href) {
  constexpr std::string_view head = "#/todos";
  if (href.size() < head.size() || href.substr(0, head.size()) != head) return false;
  std::string_view rest = href.substr(head.size());
  std::size_t q = rest.find('?');
  // Without a '?' q is npos, and substr then takes the whole rest.
  std::string_view seg = rest.substr(0, q);
  if (q != std::string_view::npos && rest.find('#', q) != std::string_view::npos) return false;
  if (seg.empty()) return true;
  if (seg[0] != '/') return false;
  seg.remove_prefix(1);
  for (std::string_view word : {"inbox", "today", "evening", "upcoming", "anytime", "someday", "done"})
    if (seg == word) return true;
  for (std::string_view prefix : {"p/", "at/"}) {
    // The size must exceed the prefix, so "p/" without a name fails. The query was cut off before,
    // so the name can't hold a '?' and only '#' and '/' are left to look for.
    if (seg.size() > prefix.size() && seg.substr(0, prefix.size()) == prefix) {
      std::string_view name = seg.substr(prefix.size());
      return name.find_first_of("#/") == std::string_view::npos;
    }
  }
  return false;
}

// A preset returns early with interval 1 and no end, count or anchor. For the JSON form, unit,
// interval and basis are required and share one message, while the optional parts have their own
// and treat null like a missing key.
RepeatRule parseRepeatRule(std::string_view rule) {
  RepeatRule out;
  for (const char* preset : kPresets) {
    if (rule == preset) {
      out.unit = rule == "daily" ? "day" : rule == "weekly" ? "week" : rule == "monthly" ? "month"
                 : rule == "yearly" ? "year" : "weekdays";
      out.basis = "schedule";
      return out;
    }
  }
  constexpr std::string_view prefix = "velto:";
  if (rule.substr(0, prefix.size()) != prefix) throw std::invalid_argument("Choose a supported repeat rule");
  const std::invalid_argument invalid("Invalid repeat rule");
  Json j;
  try {
    j = parseJson(rule.substr(prefix.size()));
  } catch (const JsonParseError&) {
    // Turns the parser's exception into the one type callers expect; repeatRuleProblem catches
    // nothing else.
    throw invalid;
  }
  if (!j.is_object()) throw invalid;
  auto unit = j.find("unit");
  auto interval = j.find("interval");
  auto basis = j.find("basis");
  if (unit == j.end() || !unit->is_string()) throw invalid;
  out.unit = unit->get<std::string>();
  if (out.unit != "day" && out.unit != "week" && out.unit != "month" && out.unit != "year" &&
      out.unit != "weekdays")
    throw invalid;
  if (interval == j.end() || !isIntegral(*interval)) throw invalid;
  // Compared as a double, so a number too large for an int is refused before the cast. The same
  // holds for `remaining` below.
  double n = interval->get<double>();
  if (n < 1 || n > 365) throw invalid;
  out.interval = static_cast<int>(n);
  if (basis == j.end() || !basis->is_string()) throw invalid;
  out.basis = basis->get<std::string>();
  if (out.basis != "schedule" && out.basis != "completion") throw invalid;

  auto until = j.find("until");
  if (until != j.end() && !until->is_null()) {
    if (!until->is_string() || !isRealDate(until->get_ref<const std::string&>()))
      throw std::invalid_argument("Invalid repeat end date");
    out.until = until->get<std::string>();
  }
  auto remaining = j.find("remaining");
  if (remaining != j.end() && !remaining->is_null()) {
    if (!isIntegral(*remaining) || remaining->get<double>() < 1 || remaining->get<double>() > 10000)
      throw std::invalid_argument("Repeat count must be between 1 and 10000");
    out.remaining = static_cast<int>(remaining->get<double>());
  }
  // Sets at most one of anchorLast and anchorDay: "last" sets the flag, 31 sets the day, 32
  // throws. The unit isn't consulted.
  auto anchor = j.find("anchor");
  if (anchor != j.end() && !anchor->is_null()) {
    if (anchor->is_string() && *anchor == "last") {
      out.anchorLast = true;
    } else if (isIntegral(*anchor) && anchor->get<double>() >= 1 && anchor->get<double>() <= 31) {
      out.anchorDay = static_cast<int>(anchor->get<double>());
    } else {
      throw std::invalid_argument("Invalid monthly day");
    }
  }
  return out;
}

std::optional<std::string> repeatRuleProblem(std::string_view rule) {
  try {
    parseRepeatRule(rule);
    return std::nullopt;
  } catch (const std::invalid_argument& e) {
    return std::string(e.what());
  }
}

std::optional<std::string> taskPlanningProblem(const Json& task) {
  return firstProblem(*S().task, task, "task");
}

std::optional<std::string> planningConfigProblem(const Json& config) {
  return firstProblem(*S().config, config, "veltoTodo");
}

}  // namespace sarn
