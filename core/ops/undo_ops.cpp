// undo and redo: the inverse of a journaled result, merged field by field with
// whatever changed since, so later edits by anyone are kept.
#include "ops/undo_merge.h"

#include "ops/args.h"
#include "ops/engine.h"
#include "ops/support.h"

namespace sarn::ops {

using util::deepEqual;
using util::member;

namespace {

// Returns a reference into `object` or to the caller's `absent`, never a copy, so `absent` has to
// outlive the result. The callers pass a function-level static for that reason. A missing key
// therefore compares as a value of its own, which lets the merge treat "field added" and "field
// removed" like other edits.
const Json& fieldOr(const Json& object, const std::string& key, const Json& absent) {
  if (!object.is_object()) return absent;
  auto it = object.find(key);
  return it == object.end() ? absent : *it;
}

// Merges the sub-fields of one object-valued field. Returns the merged object
// and whether anything changed; counts skipped sub-fields.
bool mergeObject(const Json& from, const Json& to, Json& current, int& skipped) {
  static const Json absent = util::undefinedValue();
  bool changed = false;
  std::vector<std::string> keys;
  for (auto it = from.begin(); it != from.end(); ++it) keys.push_back(it.key());
  for (auto it = to.begin(); it != to.end(); ++it)
    if (!from.contains(it.key())) keys.push_back(it.key());
  // Three-way rule per sub-field: equal in `from` and `to` means the op didn't touch it; a current
  // value that differs from `from` means somebody edited it later, so it stays and is counted.
  // With `from` {a:2}, `to` {a:1} and current {a:3}, `a` stays 3 and `skipped` grows by one.
  for (const auto& k : keys) {
    const Json& f = fieldOr(from, k, absent);
    const Json& t = fieldOr(to, k, absent);
    if (deepEqual(f, t)) continue;
    const Json& c = fieldOr(current, k, absent);
    if (!deepEqual(c, f)) {
      ++skipped;
      continue;
    }
    // An undefined target means the key didn't exist on that side, so it is erased rather than
    // stored as a placeholder.
    if (util::isUndefined(t))
      current.erase(k);
    else
      current[k] = t;
    changed = true;
  }
  return changed;
}

// The pointer leads into `list` and goes stale once that list grows or shrinks. With duplicate
// keys the first entry wins.
const Json* entryByKey(const Json& list, const std::string& key) {
  if (!list.is_array()) return nullptr;
  for (const auto& e : list)
    if (util::stringMember(e, "key") == key) return &e;
  return nullptr;
}

// Matches reminders by their "key" instead of by position, so reordering alone changes nothing.
// Works on a copy and writes `current` only when something was merged.
bool mergeReminders(const Json& from, const Json& to, Json& current, int& skipped) {
  static const Json empty = Json::array();
  const Json& f = from.is_array() ? from : empty;
  const Json& t = to.is_array() ? to : empty;
  Json result = current.is_array() ? current : Json::array();
  bool changed = false;
  std::vector<std::string> keys;
  for (const auto& e : f) keys.push_back(util::stringMember(e, "key"));
  for (const auto& e : t)
    if (!entryByKey(f, util::stringMember(e, "key"))) keys.push_back(util::stringMember(e, "key"));
  for (const auto& k : keys) {
    const Json* fe = entryByKey(f, k);
    const Json* te = entryByKey(t, k);
    const Json* ce = entryByKey(result, k);
    if (fe && te && deepEqual(*fe, *te)) continue;
    // The key exists on one side only. Undoing an added reminder has `fe` but no `te`: it is
    // removed only if the current entry still equals `fe`. Undoing a removal has `te` but no `fe`:
    // it is put back, at the end of the list, only if no entry with that key exists now.
    if (!fe || !te) {
      // Added or removed: only when the current entry is still as "from" left it.
      bool stillFrom = fe ? (ce && deepEqual(*ce, *fe)) : ce == nullptr;
      if (!stillFrom) {
        ++skipped;
        continue;
      }
      if (te) {
        result.push_back(*te);
      } else {
        for (auto it = result.begin(); it != result.end(); ++it)
          if (util::stringMember(*it, "key") == k) {
            // Erasing invalidates the iterator, so the loop has to stop here.
            result.erase(it);
            break;
          }
      }
      changed = true;
      continue;
    }
    // Both sides have the reminder but it was deleted since; the deletion stands.
    if (!ce) {
      ++skipped;
      continue;
    }
    // Changed on both sides: objects merge sub-field by sub-field, so a later edit to one part of
    // a reminder doesn't block the rest. Other values are swapped whole, and only if still equal
    // to `from`.
    for (auto& entry : result)
      if (util::stringMember(entry, "key") == k) {
        if (fe->is_object() && te->is_object() && entry.is_object()) {
          if (mergeObject(*fe, *te, entry, skipped)) changed = true;
        } else if (deepEqual(entry, *fe)) {
          entry = *te;
          changed = true;
        } else {
          ++skipped;
        }
        break;
      }
  }
  if (changed) current = result;
  return changed;
}

}  // namespace

UndoMerge undoMerge(const Json& journaled, const VaultState& state, const std::string& now,
                    const std::string& who, bool undo) {
  static const Json absent = util::undefinedValue();
  UndoMerge out;
  const Json& changes = member(journaled, "changes");
  if (!changes.is_array()) return out;
  for (const auto& cj : changes) {
    Change c = Change::fromJson(cj);
    // `from` is the state the op's step left behind and `to` the one to reach. Undo goes from
    // after to before, redo the other way; the rest of the loop doesn't look at the direction.
    const Json& from = undo ? c.after : c.before;
    const Json& to = undo ? c.before : c.after;
    if (c.kind == Change::Kind::Body) {
      // Body text is compared as a whole, not merged: a single later edit keeps the entire current
      // text and counts as one skip. A missing body is represented by null.
      const std::string* cur = state.body(c.id);
      Json current = cur ? Json(*cur) : Json();
      if (current == from)
        out.changes.push_back(Change::body(c.id, current, to));
      else
        ++out.skipped;
      continue;
    }
    const Json* cur = state.record(c.id);
    // Covers undoing a deletion: the old record comes back only if its id is still free, otherwise
    // the present record stays and counts as skipped.
    if (from.is_null()) {
      if (!to.is_null() && !cur)
        out.changes.push_back(Change::rec(c.id, Json(), to));
      else if (to.is_null() && cur)
        out.changes.push_back(Change::rec(c.id, *cur, Json()));
      else if (!to.is_null() && cur)
        ++out.skipped;
      continue;
    }
    if (to.is_null()) {
      if (cur) out.changes.push_back(Change::rec(c.id, *cur, Json()));
      continue;
    }
    // The record was deleted since, so its fields have nowhere to go; this counts once, however
    // many fields changed.
    if (!cur) {
      ++out.skipped;
      continue;
    }
    Json merged = *cur;
    bool changed = false;
    std::vector<std::string> keys;
    for (auto it = from.begin(); it != from.end(); ++it) keys.push_back(it.key());
    for (auto it = to.begin(); it != to.end(); ++it)
      if (!from.contains(it.key())) keys.push_back(it.key());
    for (const auto& k : keys) {
      // These stamps move with later edits and would be reported as conflicts. They are set afresh
      // below when something merges.
      if (k == "updated" || k == "updatedBy") continue;
      const Json& f = fieldOr(from, k, absent);
      const Json& t = fieldOr(to, k, absent);
      if (deepEqual(f, t)) continue;
      const Json& currentValue = fieldOr(*cur, k, absent);
      // Needs objects on all three sides. If the op added or removed the whole facet, the plain
      // comparison further down handles it.
      if ((k == "task" || k == "time" || k == "body" || k == "links") && f.is_object() &&
          t.is_object() && currentValue.is_object()) {
        Json sub = currentValue;
        if (mergeObject(f, t, sub, out.skipped)) {
          merged[k] = sub;
          changed = true;
        }
        continue;
      }
      // A missing reminders field counts as an empty list here, so adding the first reminder can
      // be undone entry by entry.
      if (k == "reminders" && (f.is_array() || util::isUndefined(f)) &&
          (t.is_array() || util::isUndefined(t)) &&
          (currentValue.is_array() || util::isUndefined(currentValue))) {
        Json list = util::isUndefined(currentValue) ? Json::array() : currentValue;
        if (mergeReminders(f, t, list, out.skipped)) {
          // An emptied list drops the key instead of leaving [] in the record.
          if (list.empty())
            merged.erase(k);
          else
            merged[k] = list;
          changed = true;
        }
        continue;
      }
      if (!deepEqual(currentValue, f)) {
        ++out.skipped;
        continue;
      }
      if (util::isUndefined(t))
        merged.erase(k);
      else
        merged[k] = t;
      changed = true;
    }
    // If every field was kept, no change is emitted and the stamps stay as they were.
    if (changed) {
      merged["updated"] = now;
      merged["updatedBy"] = who;
      out.changes.push_back(Change::rec(c.id, *cur, merged));
    }
  }
  return out;
}

namespace {

std::optional<Outcome> runUndo(ExecContext& ctx, const Json& args, bool undo) {
  const std::string txId = argText(args, "txId");
  std::optional<Json> journaled;
  if (ctx.env.journal && !txId.empty()) journaled = ctx.env.journal(txId);
  if (!journaled) throw OpError("not-found", "Undo is no longer available");

  // The whole merge is computed against the state before any of its changes is applied.
  UndoMerge merge = undoMerge(*journaled, *ctx.state, ctx.now(), ctx.who(), undo);
  for (const auto& c : merge.changes) {
    if (c.kind == Change::Kind::Body) {
      ctx.setBody(c.id, c.after.is_string() ? std::optional<std::string>(c.after.get<std::string>())
                                            : std::nullopt);
    } else if (c.after.is_object()) {
      ctx.restore(c.after);
    } else if (ctx.get(c.id)) {
      ctx.remove(c.id);
    }
  }

  const Json& jToast = member(*journaled, "toast");
  const std::string toastText = util::stringMember(jToast, "text");
  // Only undo writes a log entry. Its subject is the id of the first journaled change, or the
  // settings record when there are none.
  if (undo) {
    const Json& changes = member(*journaled, "changes");
    std::string subject = changes.is_array() && !changes.empty()
                              ? util::stringMember(changes[0], "id")
                              : std::string("settings:main");
    ctx.log("undid", subject,
            "Undid " + (toastText.empty() ? util::stringMember(*journaled, "op") : toastText));
  }
  std::string text = undo ? "Undone" : "Redone";
  if (!toastText.empty()) text += ": " + toastText;
  // Two kept fields give "Undone: ... · 2 fields changed since; kept". The count also includes
  // whole bodies and records.
  if (merge.skipped > 0)
    text += " · " + std::to_string(merge.skipped) + " field" + (merge.skipped == 1 ? "" : "s") +
            " changed since; kept";
  Outcome o = Outcome::toast(text, false);
  const Json& nav = member(*journaled, "nav");
  if (nav.is_string()) o.nav = nav.get<std::string>();
  return o;
}

}  // namespace

void registerUndoOps(Registry& r) {
  r.add({"undo", "Undo", Mode::Offline, false, false, {"web", "cli"}, false, {},
         [](ExecContext& ctx, const Json& args) { return runUndo(ctx, args, true); }});
  r.add({"redo", "Redo", Mode::Offline, false, false, {"web", "cli"}, false, {},
         [](ExecContext& ctx, const Json& args) { return runUndo(ctx, args, false); }});
}

}  // namespace sarn::ops
