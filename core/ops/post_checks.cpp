// The checks every request passes after its op ran: the outside mark, the item
// invariant, the ID-number guard and the wiki guard.
#include <set>

#include "ops/engine.h"
#include "ops/id_numbers.h"
#include "ops/support.h"

namespace sarn::ops {

using util::member;
using util::stringMember;

// An earlier mark is kept: if body.outside was true before the op and is gone now, it is put back
// whoever the actor is. Otherwise a record gains the mark when the actor is neither "ollen" nor
// "manual" and the request gave it a body facet or changed its text.
void markOutside(ExecContext& ctx) {
  const std::string who = util::stringMember(ctx.env.actor, "who");
  const bool outsider = who != "ollen" && who != "manual";
  // Copy: patching below extends recBefore only for records already in it.
  const auto touched = ctx.recBefore();
  for (const auto& [id, before] : touched) {
    RecordPtr now = ctx.get(id);
    if (!now || !util::hasFacet(*now, "body")) continue;
    if (member((*now)["body"], "outside") == Json(true)) continue;
    bool mark = member(member(before, "body"), "outside") == Json(true);
    if (!mark && outsider) {
      bool facetAdded = !util::hasFacet(before, "body");
      bool textChanged = false;
      for (const auto& [bid, bbefore] : ctx.bodyBefore()) {
        // Without an entry for this id in bodyBefore, textChanged stays false, so an outsider who
        // edits just other fields of a note doesn't mark it.
        if (bid != id) continue;
        auto current = ctx.body(id);
        Json after = current ? Json(*current) : Json();
        textChanged = bbefore != after;
      }
      mark = facetAdded || textChanged;
    }
    if (mark) {
      // The whole facet is copied and sent back with one key set, so its other keys go along in
      // the patch.
      Json body = (*now)["body"];
      body["outside"] = true;
      ctx.patch(id, Json{{"body", body}}, false);
    }
  }
}

// Judges the state after the op, so deletions pass because their after is not an object. The first
// violation throws.
void checkItems(const ExecContext& ctx, const std::vector<Change>& changes) {
  (void)ctx;
  for (const auto& c : changes) {
    if (c.kind != Change::Kind::Rec || !c.after.is_object() || !util::isItem(c.after)) continue;
    const Json& title = member(c.after, "title");
    if (!title.is_string() || title.get<std::string>().empty())
      throw OpError("invalid", "An item needs a title", "title");
    if (!util::hasLivingFacet(c.after))
      throw OpError("invalid",
                    c.id + " needs a body, task, time or reminder; remove it with item.delete");
    // A time facet and a task day exclude each other; a task with a null day may sit beside a
    // time.
    if (util::hasFacet(c.after, "time") && !member(member(c.after, "task"), "day").is_null())
      throw OpError("invalid", c.id + " has a time, so its task can't also hold a day", "day");
  }
}

namespace {
// Searches nested arrays and objects depth first. Iterating an object yields its values, so keys
// are not tested.
bool hitsIn(const Json& value) {
  if (value.is_string()) return idNumberIn(value.get<std::string>());
  if (value.is_array() || value.is_object())
    for (const auto& v : value)
      if (hitsIn(v)) return true;
  return false;
}
}  // namespace

// Tests all top-level fields of the record as it is now, not just the changed ones, so an edit
// elsewhere in the record also fails on a hit that was already there.
void checkIdNumbers(const std::vector<Change>& changes) {
  for (const auto& c : changes) {
    if (c.kind != Change::Kind::Rec || !c.after.is_object()) continue;
    const std::string type = util::recType(c.after);
    if (type != "person" && type != "org") continue;
    for (auto it = c.after.begin(); it != c.after.end(); ++it) {
      // The exemption is tied to the org type; a field called taxId on a person is still tested.
      if (type == "org" && it.key() == "taxId") continue;
      if (hitsIn(it.value())) throw OpError("invalid", "ID numbers aren't stored in Orra", it.key());
    }
  }
}

namespace {
bool isWikiOwnerType(const std::string& type) {
  return type == "person" || type == "org" || type == "place" || type == "project";
}

// The record as it is now or, when deleted, as it was.
std::string changeType(const Change& c) {
  if (c.after.is_object()) return util::recType(c.after);
  if (c.before.is_object()) return util::recType(c.before);
  return util::typeOfId(c.id);
}

// A body change is judged by the record's type, or by its id once the record is gone. For records,
// topics count in any case and folders count if either side was in the wiki tree, so moving one
// out counts too. Owner types count just when seeded flips while there is text.
bool isWikiWrite(const ExecContext& ctx, const Change& c) {
  if (c.kind == Change::Kind::Body) {
    RecordPtr rec = ctx.get(c.id);
    std::string type = rec ? util::recType(*rec) : util::typeOfId(c.id);
    return util::isWikiType(type);
  }
  const std::string type = changeType(c);
  if (type == "topic") return true;
  if (type == "folder") {
    return stringMember(c.after, "tree") == "wiki" || stringMember(c.before, "tree") == "wiki";
  }
  if (isWikiOwnerType(type)) {
    bool seededBefore = member(c.before, "seeded") == Json(true);
    bool seededAfter = member(c.after, "seeded") == Json(true);
    if (seededBefore == seededAfter) return false;
    auto body = ctx.body(c.id);
    return body && !body->empty();
  }
  return false;
}

// Needs both sides, so a creation or deletion never qualifies. A change from {title: A, updated:
// 1} to {title: A, updated: 2} does, since the copies are equal once the stamps are erased.
bool differsOnlyInStamps(const Change& c) {
  if (!c.before.is_object() || !c.after.is_object()) return false;
  Json a = c.before, b = c.after;
  for (const char* k : {"updated", "updatedBy", "seeded"}) {
    a.erase(k);
    b.erase(k);
  }
  return util::deepEqual(a, b);
}
}  // namespace

void checkWiki(const ExecContext& ctx, const std::vector<Change>& changes) {
  const std::string who = stringMember(ctx.env.actor, "who");
  if (who == "agent/wiki") {
    for (const auto& c : changes) {
      if (isWikiWrite(ctx, c)) continue;
      // Lets the agent flip seeded on an owner record with empty text, which isWikiWrite doesn't
      // count as a wiki write.
      if (c.kind == Change::Kind::Rec && isWikiOwnerType(changeType(c)) && differsOnlyInStamps(c))
        continue;
      throw OpError("forbidden", "The wiki agent writes only the wiki, not " + c.id);
    }
    return;
  }
  const std::string& op = ctx.call.op;
  if (op == "wiki.schema.set" || op == "wiki.hide" || op == "wiki.regenerate" || op == "wiki.correct")
    return;
  // Undoing or redoing a journaled agent.apply may touch wiki text again. If no entry is found,
  // the normal check below applies.
  if ((op == "undo" || op == "redo") && ctx.env.journal) {
    std::string tx = stringMember(ctx.call.args, "txId");
    if (auto journaled = ctx.env.journal(tx))
      if (stringMember(*journaled, "op") == "agent.apply") return;
  }
  // Records of owner types that this request creates or deletes may carry their wiki text.
  std::set<std::string> createdOrDeleted;
  // Collected in a pass of its own because a record and its text are separate changes. For a new
  // person with text, the Rec change has a null before, so the Body change with the same id is let
  // through whichever comes first.
  for (const auto& c : changes)
    if (c.kind == Change::Kind::Rec && (c.before.is_null() || c.after.is_null()) &&
        isWikiOwnerType(changeType(c)))
      createdOrDeleted.insert(c.id);
  for (const auto& c : changes) {
    if (!isWikiWrite(ctx, c)) continue;
    if (createdOrDeleted.count(c.id)) continue;
    throw OpError("forbidden", "Wiki text is written by the wiki agent. Write a note instead.");
  }
}

}  // namespace sarn::ops
