// time.tag.rename, and the registration of the tag ops.
#include "reports/tag_ops.h"

#include <algorithm>

#include "ops/args.h"
#include "schemas/text_rules.h"
#include "text/textutil.h"
#include "time/entry_rules.h"

namespace sarn::reports {
namespace {

using time::textOf;

std::string entriesText(std::size_t n) { return n == 1 ? "1 entry" : std::to_string(n) + " entries"; }

bool holds(const Json& tags, const std::string& tag) {
  return std::any_of(tags.begin(), tags.end(),
                     [&tag](const Json& t) { return t.is_string() && t.get_ref<const std::string&>() == tag; });
}

// The tags with `from` replaced by `to` where it first stood, each tag once.
Json renamed(const Json& tags, const std::string& from, const std::string& to) {
  // Comparing with what is already in the result also drops repeats the entry held before.
  // Renaming a to c turns [a, b, c] into [c, b], and [c, b, a] into [c, b] as well.
  Json out = Json::array();
  for (const auto& t : tags) {
    const Json value = t.is_string() && t.get_ref<const std::string&>() == from ? Json(to) : t;
    if (std::find(out.begin(), out.end(), value) == out.end()) out.push_back(value);
  }
  return out;
}

// Works in two passes: the first finds the entries that hold the tag, the second builds the
// changed records, which are applied in one go at the end. The arguments are checked before any
// entry is read.
std::optional<ops::Outcome> renameTag(ops::ExecContext& ctx, const Json& args) {
  const Json& fromArg = ops::argValue(args, "from");
  if (!fromArg.is_string() || textutil::trim(fromArg.get_ref<const std::string&>()).empty())
    throw OpError("invalid", "Name the tag to rename", "from");
  // Trimming serves the blank check alone. The tag is matched as given, so a stored tag with outer
  // spaces can be named, and " work" to "work" counts as a rename.
  const std::string from = fromArg.get<std::string>();
  const std::string to = checkTag(ops::argValue(args, "to"), "to");
  if (to == from) throw OpError("invalid", "The tag already has that name", "to");

  std::vector<RecordPtr> holding;
  bool merge = false;
  for (const auto& e : recordsOfType(*ctx.state, std::string(time::kEntryType))) {
    const Json* tags = time::fieldOf(*e, "tags");
    if (!tags || !tags->is_array()) continue;
    // An entry holding both tags is left to the second pass, so a locked one does not by itself
    // make this a merge. An entry with `to` but not `from` does, locked or not.
    if (holds(*tags, from)) holding.push_back(e);
    else if (!merge && holds(*tags, to)) merge = true;
  }
  if (holding.empty()) throw OpError("not-found", "No entry has the tag " + from, "from");

  std::size_t changed = 0, locked = 0;
  std::string first;
  std::vector<Change> patches;
  patches.reserve(holding.size());
  for (const auto& e : holding) {
    if (time::billingState(*e, *ctx.state) == time::BillingState::Locked) {
      ++locked;
      continue;
    }
    // Entries got into `holding` only with a tags array, so the pointer can be followed without a
    // check.
    const Json& tags = *time::fieldOf(*e, "tags");
    if (holds(tags, to)) merge = true;
    // Patched as ctx.patch would, but applied together below: the working
    // state is then copied once, not once per entry.
    Json rec = *e;
    rec["tags"] = renamed(tags, from, to);
    rec["updated"] = ctx.now();
    rec["updatedBy"] = ctx.who();
    patches.push_back(Change::rec(textOf(*e, "id"), Json(), std::move(rec)));
    if (first.empty()) first = textOf(*e, "id");
    ++changed;
  }
  ctx.applyMany(patches);
  // When every holder is locked this can read "Renamed a to b on 0 entries. 3 entries on invoices
  // were left as they are", and nothing is logged.
  std::string text = (merge ? "Merged " + from + " into " + to : "Renamed " + from + " to " + to) + " on " +
                     entriesText(changed);
  if (locked)
    text += locked == 1 ? ". 1 entry on an invoice was left as it is"
                        : ". " + std::to_string(locked) + " entries on invoices were left as they are";
  if (changed) ctx.log("time", first, text);
  return ops::Outcome::toast(text, changed > 0);
}

}  // namespace

// The checks run on the trimmed text, so outer spaces do not count towards the 80 characters, and
// the caller gets the trimmed text back to store.
std::string checkTag(const Json& value, const std::string& field) {
  if (!value.is_string()) throw OpError("invalid", "Name the tag", field);
  const std::string tag(textutil::trim(value.get_ref<const std::string&>()));
  if (tag.empty()) throw OpError("invalid", "Name the tag", field);
  if (tag.find_first_of(",\r\n") != std::string::npos)
    throw OpError("invalid", "Keep a tag to one line without commas", field);
  if (!textrule::lengthWithin(tag, 1, 80)) throw OpError("invalid", "Keep a tag to 80 characters", field);
  return tag;
}

// renameTag is local to this file, so this registration is the way to reach it.
void registerTagOps(ops::Registry& r) {
  ops::OpDef d;
  d.name = "time.tag.rename";
  d.label = "Rename tag";
  d.mode = ops::Mode::Offline;
  d.undoable = true;
  d.bulk = true;
  d.roles = {"web", "cli"};
  d.exec = renameTag;
  r.add(std::move(d));
}

}  // namespace sarn::reports
