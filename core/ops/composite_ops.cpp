// Ops that run other ops or apply given changes: settings.set, manual.apply,
// agent.apply, view.bulk and view.bulkOnline.
#include <cmath>
#include <set>

#include "ops/args.h"
#include "ops/engine.h"
#include "ops/support.h"

namespace sarn::ops {

using util::member;
using util::stringMember;

namespace {

// Follows JavaScript truthiness: 0, NaN, empty text and null are false, while objects and arrays
// are true even when empty.
bool truthy(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0 && !std::isnan(v.get<double>());
  if (v.is_string()) return !v.get<std::string>().empty();
  return v.is_object() || v.is_array();
}

std::optional<Outcome> settingsSet(ExecContext& ctx, const Json& args) {
  // Only these paths can be written, which also bounds the splitting at the dot below: no path has
  // more than one.
  static const std::set<std::string> paths = {
      "business.name", "business.owner", "business.address", "business.email",
      "business.phone", "business.iban", "business.bic", "business.taxNo",
      "business.regNo", "vatNote", "paymentTerms", "ddv.threshold", "ddv.countRent",
      "touristTaxPayment.recipient", "touristTaxPayment.iban", "touristTaxPayment.reference",
      "touristTaxPayment.purpose", "templates", "categories", "reminders.lockScreenSafe"};
  const std::string path = argText(args, "path");
  if (!paths.count(path)) throw OpError("invalid", "Unknown setting " + path, "path");
  RecordPtr settings = ctx.must("settings:main", "settings");
  Json value = argValue(args, "value");
  if (path == "paymentTerms" || path == "ddv.threshold") {
    // Starting from NaN lets a value that is not a number fail the same check as an infinite one.
    // Numbers sent as text are refused too.
    double n = NAN;
    if (value.is_number()) n = value.get<double>();
    if (!std::isfinite(n) || n < 0) throw OpError("invalid", "Enter a number", "value");
    // Stored as a whole number, with halves rounded away from zero: 14.5 becomes 15.
    value = static_cast<std::int64_t>(std::llround(n));
  } else if (path == "ddv.countRent" || path == "reminders.lockScreenSafe") {
    value = truthy(value);
  } else if (path == "categories") {
    if (!value.is_array()) throw OpError("invalid", "Categories are names", "value");
    Json list = Json::array();
    std::set<std::string> seen;
    for (const auto& c : value) {
      // The collapsed form serves only to detect blank names; the stored name is made from the
      // original text.
      std::string name = c.is_string() ? util::collapseSpaces(c.get<std::string>()) : "";
      if (!c.is_string() || name.empty()) throw OpError("invalid", "Categories are names", "value");
      // Trim only: inner spacing is the user's.
      std::string trimmed = c.get<std::string>();
      auto b = trimmed.find_first_not_of(" \t\n\r\f\v");
      auto e = trimmed.find_last_not_of(" \t\n\r\f\v");
      trimmed = trimmed.substr(b, e - b + 1);
      // The first of equal names keeps its place, so "Food" and " Food " yield one entry.
      if (seen.insert(trimmed).second) list.push_back(trimmed);
    }
    value = list;
  }
  // A dotted path changes one member of a group. For business.name the whole business object is
  // copied, name is set in the copy, and the copy is written back, because patch replaces
  // top-level fields whole.
  auto dot = path.find('.');
  Json fields = Json::object();
  if (dot == std::string::npos) {
    fields[path] = value;
  } else {
    std::string group = path.substr(0, dot);
    Json inner = member(*settings, group).is_object() ? member(*settings, group) : Json::object();
    inner[path.substr(dot + 1)] = value;
    fields[group] = inner;
  }
  ctx.patch("settings:main", fields);
  // The log line names the setting and leaves out its value.
  ctx.log("settings", "settings:main", "Changed " + path);
  return std::nullopt;
}

// Applies record and body changes in the given order. A missing or mistyped list does nothing.
std::optional<Outcome> manualApply(ExecContext& ctx, const Json& args) {
  const Json& changes = argValue(args, "changes");
  if (!changes.is_array()) return std::nullopt;
  for (const auto& cj : changes) {
    Change c;
    try {
      // Malformed changes surface as an OpError like other bad input, not as a parsing exception.
      c = Change::fromJson(cj);
    } catch (const std::invalid_argument& e) {
      throw OpError("invalid", e.what(), "changes");
    }
    if (c.kind == Change::Kind::Rec) {
      if (c.after.is_object()) {
        if (stringMember(c.after, "id") != c.id)
          throw OpError("invalid", "A change's record must carry its id", "changes");
        // restore keeps the record's own timestamps and authors, where create and patch with
        // stamping would overwrite them.
        ctx.restore(c.after);
      } else if (ctx.get(c.id)) {
        ctx.remove(c.id);
      }
    } else {
      // Null deletes the body and text replaces it; a value of another kind is skipped.
      if (!c.after.is_string() && !c.after.is_null()) continue;
      ctx.setBody(c.id, c.after.is_string() ? std::optional<std::string>(c.after.get<std::string>())
                                            : std::nullopt);
    }
  }
  return std::nullopt;
}

std::string cutUtf16(const std::string& text, std::size_t max) {
  // Cuts to at most `max` UTF-16 units without splitting a character.
  std::string out;
  std::size_t units = 0, i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the character. Four-byte characters take two UTF-16 units,
    // the others one, and a stray byte counts as a single character.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    std::size_t w = len == 4 ? 2 : 1;
    // A character that would pass the limit is left out whole: with max 1, one emoji gives an
    // empty result.
    if (units + w > max) break;
    out.append(text, i, len);
    units += w;
    i += len;
  }
  return out;
}

// Checks every call before running the first, then runs them in order in the shared context. A
// call that throws while running ends the whole request, and execOp returns no state for it.
std::optional<Outcome> agentApply(ExecContext& ctx, const Json& args) {
  // The identity comes from the environment, not from the actor written in the request.
  const std::string who = stringMember(ctx.env.actor, "who");
  if (who != "agent/claude" && who != "agent/wiki")
    throw OpError("forbidden", "Only the agent intake applies agent submissions");
  const Json& calls = argValue(args, "calls");
  if (!calls.is_array() || calls.empty()) throw OpError("invalid", "Nothing to apply");
  const std::string role = who == "agent/wiki" ? "wiki-intake" : "agent-intake";
  for (const auto& call : calls) {
    std::string op = stringMember(call, "op");
    const OpDef* def = opDef(op);
    if (!def) throw OpError("invalid", "Unknown op " + op);
    // agent.apply is refused by name, so submissions can't nest.
    if (op == "agent.apply" || !def->hasRole(role)) throw OpError("forbidden", "Agents can't run " + op);
  }
  for (const auto& call : calls) nestedExec(ctx, stringMember(call, "op"), member(call, "args"));
  std::string summary = argText(args, "summary");
  if (summary.empty()) summary = "Agent change";
  return Outcome::toast(cutUtf16(summary, 200), true);
}

std::string bulkLabel(const std::string& label) {
  std::string clean;
  std::size_t i = 0;
  while (i < label.size()) {
    unsigned char c = static_cast<unsigned char>(label[i]);
    // Control characters are dropped byte by byte, since a label is shown on one toast line.
    if (c < 0x20 || c == 0x7F) {
      ++i;
      continue;
    }
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < label.size()) {
      unsigned char d = static_cast<unsigned char>(label[i + 1]);
      if (d >= 0x80 && d <= 0x9F) {
        i += 2;
        continue;
      }
    }
    clean += label[i++];
  }
  // 39 units plus the ellipsis make exactly 40, so a cut label is never longer than the longest
  // uncut one.
  if (util::utf16Length(clean) > 40) clean = cutUtf16(clean, 39) + "…";
  return clean;
}

// Validates all steps first, then executes them in order within one context, so they form a single
// transaction with one toast.
std::optional<Outcome> viewBulk(ExecContext& ctx, const Json& args, bool online) {
  static const std::set<std::string> excluded = {"view.bulk", "view.bulkOnline", "agent.apply",
                                                 "proposal.approve", "body.set", "undo", "redo"};
  const Json& steps = argValue(args, "steps");
  if (!steps.is_array() || steps.empty()) throw OpError("invalid", "Nothing selected");
  if (steps.size() > 1000) throw OpError("invalid", "Select at most 1.000");
  bool anyOnline = false;
  for (const auto& step : steps) {
    std::string op = stringMember(step, "op");
    const OpDef* def = opDef(op);
    if (!def) throw OpError("invalid", "Unknown op " + op);
    const Json& stepArgs = member(step, "args");
    // Ids an op takes from its caller must come with the step. An explicit null counts as missing.
    for (const auto& idArg : def->ids)
      if (!hasArg(stepArgs, idArg)) throw OpError("invalid", op + " needs " + idArg);
    if (!stepArgs.is_null() && !stepArgs.is_object())
      throw OpError("invalid", "Op arguments must be an object");
    for (const auto& rewritten : rewriteRequest(*ctx.state, op, stepArgs)) {
      const OpDef* rdef = opDef(rewritten.op);
      if (!rdef) throw OpError("invalid", "Unknown op " + rewritten.op);
      if (!rdef->bulk || !rdef->undoable || rdef->isProtected || excluded.count(rdef->name) ||
          !rdef->hasRole("web") || !rdef->hasRole("cli"))
        throw OpError("forbidden", rdef->label + " can't run on several at once");
      if (rdef->mode == Mode::Online) anyOnline = true;
    }
  }
  // The op must match the steps in both directions: one online step requires view.bulkOnline, and
  // a selection without any requires view.bulk.
  if (!online && anyOnline) throw OpError("invalid", "Use view.bulkOnline");
  if (online && !anyOnline) throw OpError("invalid", "Use view.bulk");
  for (const auto& step : steps) nestedExec(ctx, stringMember(step, "op"), member(step, "args"));
  std::string label = argText(args, "label");
  return Outcome::toast(bulkLabel(label), true);
}

}  // namespace

void registerCompositeOps(Registry& r) {
  r.add({"settings.set", "Change settings", Mode::Online, true, false, {"web", "cli"}, true, {},
         settingsSet});
  r.add({"manual.apply", "Edited outside Orra", Mode::Online, false, false, {"rule"}, false, {},
         manualApply});
  r.add({"agent.apply", "Agent change", Mode::Online, true, false, {"agent-intake", "wiki-intake"},
         false, {}, agentApply});
  // Both bulk ops share viewBulk; the lambda fixes the online flag.
  r.add({"view.bulk", "Change several", Mode::Offline, true, false, {"web", "cli"}, false, {},
         [](ExecContext& ctx, const Json& args) { return viewBulk(ctx, args, false); }});
  r.add({"view.bulkOnline", "Change several", Mode::Online, true, false, {"web", "cli"}, false, {},
         [](ExecContext& ctx, const Json& args) { return viewBulk(ctx, args, true); }});
}

}  // namespace sarn::ops
