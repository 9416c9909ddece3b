/*
 * Brings the working state back within the vault's rules after a field-by-field merge, by patching
 * or removing records through the context. The touched ids are first boiled down to flags, which
 * decide what repairs run and whether they look at the touched entries alone or at the whole
 * vault. Five passes then run in a fixed order over the same state, so a later one meets what an
 * earlier one patched. Where records clash, a sort that ends in the id picks the one that stays,
 * and the sentences for the person gather in one shared list.
 */
#include "sync/repairs.h"

#include <algorithm>
#include <map>

#include "invoices/invoice_rules.h"
#include "ops/rules.h"
#include "ops/support.h"
#include "time/entry_rules.h"
#include "time/instant.h"

namespace sarn::sync {

namespace {

using time::fieldOf;
using time::has;
using time::textOf;

// The list is complete before the caller's loop starts, so the loop may patch or remove entries
// while it walks.
std::vector<RecordPtr> entries(const ops::ExecContext& ctx) {
  return recordsOfType(*ctx.state, std::string(time::kEntryType));
}

// What the merge touched. The vault kept every rule before the merge, so only
// these records can break one; a repair reads the whole vault only when a
// touched record can break a rule elsewhere (a removal, a running timer, an
// invoice or a name).
struct MergeTouched {
  std::vector<RecordPtr> entries;  // touched entries as they are now
  bool removed = false;            // some touched record is gone
  bool running = false;            // a touched entry runs
  bool invoices = false;
  bool names = false;
};

// Reads each id as it stands after the merge. A missing record has no type left to go by, so it
// counts as a possible project and makes the project repair read every entry. Flags are only ever
// raised here, so one id cannot undo what another set.
MergeTouched touchedByMerge(const ops::ExecContext& ctx, const std::vector<std::string>& ids) {
  MergeTouched t;
  for (const auto& id : ids) {
    RecordPtr r = ctx.get(id);
    if (!r) {
      t.removed = true;
      continue;
    }
    const std::string type = textOf(*r, "type");
    if (type == time::kEntryType) {
      t.entries.push_back(r);
      if (time::isRunning(*r)) t.running = true;
    } else if (type == invoices::kInvoiceType) {
      t.invoices = true;
    } else if (type == "project" || type == "place" || type == "person" || type == "org") {
      t.names = true;
      if (type == "project") t.removed = true;  // a project's type or presence may have changed under its entries
    } else {
      // Anything else (a record turned into another type, say): check everything.
      t.removed = t.running = t.invoices = t.names = true;
    }
  }
  return t;
}

std::string plural(std::size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void repairShapes(ops::ExecContext& ctx, const MergeTouched& touched, std::vector<std::string>& notes) {
  std::size_t reshaped = 0;
  std::vector<std::string> clipped;
  for (const auto& e : touched.entries) {
    const std::string id = textOf(*e, "id");
    // The start decides the shape. With one, the entry is timed and may hold no minutes, hours or
    // dateTo; without one, an end has nothing to close and is dropped.
    if (has(*e, "start")) {
      Json drop = Json::object();
      for (const char* key : {"minutes", "hours", "dateTo"})
        if (e->contains(key)) drop[key] = ops::util::undefinedValue();
      // Only an absent key is filled in: an end already there, even null, is left as it is.
      if (!e->contains("end")) drop["end"] = nullptr;
      if (!drop.empty()) {
        ctx.patch(id, drop, false);
        ++reshaped;
      }
      // Both times are read from the entry as the merge left it. The patch above does not touch
      // the start and sets an end only where there was none, so they still hold. If either gives
      // no moment, nothing is clipped.
      auto from = time::momentOf(textOf(*e, "start"));
      auto to = time::momentOf(textOf(*e, "end"));
      // Equal times count as well, since an entry must last some time. With a start of 09:30, an
      // end of 09:10 or of 09:30 becomes 09:31: 60000 ms is one minute.
      if (from && to && *to <= *from) {
        ctx.patch(id, Json{{"end", time::utcInstant(*from + 60000)}}, false);
        // Fetched again so that the label is built from the new end.
        clipped.push_back(time::timeLabel(*ctx.get(id), *ctx.state));
      }
    } else if (e->contains("end")) {
      ctx.patch(id, Json{{"end", ops::util::undefinedValue()}}, false);
      ++reshaped;
    }
  }
  if (reshaped) notes.push_back(plural(reshaped, "entry", "entries") + " had a start and a duration from two devices; kept the start");
  for (const auto& label : clipped)
    notes.push_back(label + " ended before it started; it now ends a minute after its start: check it");
}

void repairProjects(ops::ExecContext& ctx, const MergeTouched& touched, std::vector<std::string>& notes) {
  std::size_t orphaned = 0, unbilled = 0;
  // After a removal, an entry the merge never touched may still name the lost project, so all
  // entries are checked; otherwise the touched ones are enough.
  for (const auto& touchedEntry : touched.removed ? entries(ctx) : touched.entries) {
    const std::string id = textOf(*touchedEntry, "id");
    RecordPtr e = ctx.get(id);  // as the repairs before left it
    if (!e) continue;
    const std::string project = textOf(*e, "project");
    // An empty id, an id with no record and an id that now belongs to another type all count as
    // gone. An unset project does not; it falls to the billable check below.
    const bool gone = has(*e, "project") && (project.empty() || !ctx.get(project) ||
                                              textOf(*ctx.get(project), "type") != "project");
    const bool billable = time::isBillable(*e);
    if (gone) {
      Json fields{{"project", ops::util::undefinedValue()}};
      // Goes into the same patch, so the entry is counted as orphaned and not a second time as
      // unbilled.
      if (billable) fields["billable"] = false;
      ctx.patch(id, fields, false);
      ++orphaned;
    } else if (billable && !has(*e, "project")) {
      ctx.patch(id, Json{{"billable", false}}, false);
      ++unbilled;
    }
  }
  if (orphaned)
    notes.push_back(plural(orphaned, "entry", "entries") + " named a project removed on another device; kept " +
                    (orphaned == 1 ? "it" : "them") + " without a project");
  if (unbilled) notes.push_back(plural(unbilled, "entry", "entries") + " lost " + (unbilled == 1 ? "its" : "their") +
                                " project on another device; no longer billable");
}

void repairTimers(ops::ExecContext& ctx, const MergeTouched& touched, std::vector<std::string>& notes) {
  if (!touched.running) return;
  struct Running {
    std::int64_t start;
    std::string id;
  };
  std::vector<Running> running;
  // The other timer may be one the merge did not touch, so every entry is read. A timer whose
  // start gives no moment is left out, as it can be neither ordered nor used to end another.
  for (const auto& e : entries(ctx))
    if (time::isRunning(*e))
      if (auto s = time::momentOf(textOf(*e, "start"))) running.push_back({*s, textOf(*e, "id")});
  if (running.size() < 2) return;
  // Latest start first, then the greater id, so the front is the timer that keeps running. With a
  // at 09:00 and b and c at 10:00 the order is c, b, a: b is removed and a ends at 10:00.
  std::sort(running.begin(), running.end(),
            [](const Running& a, const Running& b) { return std::tie(a.start, a.id) > std::tie(b.start, b.id); });
  // Copied by value, because the loop changes other records while it still needs the keeper's
  // start and label.
  const Json keeper = *ctx.get(running.front().id);
  const std::string keptStart = textOf(keeper, "start");
  for (std::size_t i = 1; i < running.size(); ++i) {
    const Json entry = *ctx.get(running[i].id);
    const std::string label = time::timeLabel(entry, *ctx.state);
    // Ending this timer at the keeper's start would give an end equal to its start, which the
    // shape repair, already run, does not allow.
    if (running[i].start == running.front().start) {
      ctx.remove(running[i].id);
      notes.push_back("Two timers started at one moment; kept " + time::timeLabel(keeper, *ctx.state));
    } else {
      ctx.patch(running[i].id, Json{{"end", keptStart}}, false);
      notes.push_back("Two timers were running; stopped " + label + " at " + time::clockPart(keptStart) +
                      ", when " + time::timeLabel(keeper, *ctx.state) + " started");
    }
  }
}

void repairInvoiceNumbers(ops::ExecContext& ctx, const MergeTouched& touched, const Json& known, std::vector<std::string>& notes) {
  if (!touched.invoices) return;
  struct Numbered {
    std::string stamp;  // empty: numbered before sync (oldest)
    std::string id;
  };
  // Year and number form the key together, so number 7 of one year does not clash with number 7 of
  // the next. Invoices lacking an integer in either field take no part.
  std::map<std::pair<std::int64_t, std::int64_t>, std::vector<Numbered>> byNumber;
  for (const auto& inv : recordsOfType(*ctx.state, std::string(invoices::kInvoiceType))) {
    const Json* number = fieldOf(*inv, "number");
    const Json* year = fieldOf(*inv, "year");
    if (!number || !number->is_number_integer() || !year || !year->is_number_integer()) continue;
    const std::string id = textOf(*inv, "id");
    // Without a stamp in `known` the text stays empty and sorts before every other, so that
    // invoice keeps its number.
    std::string stamp = known.is_object() && known.contains(id) && known[id].is_string() ? known[id].get<std::string>()
                                                                                          : std::string();
    byNumber[{year->get<std::int64_t>(), number->get<std::int64_t>()}].push_back({stamp, id});
  }
  for (auto& [key, list] : byNumber) {
    if (list.size() < 2) continue;
    std::sort(list.begin(), list.end(),
              [](const Numbered& a, const Numbered& b) { return std::tie(a.stamp, a.id) < std::tie(b.stamp, b.id); });
    const std::string was = invoices::invoiceName(*ctx.get(list.front().id));
    for (std::size_t i = 1; i < list.size(); ++i) {
      // Asked again for each invoice, after the one before it was patched. If three share number
      // 7, the first keeps it, and the second must have its new number in the state before the
      // third asks, or both could get the same.
      const std::int64_t next = invoices::nextNumber(*ctx.state, key.first);
      ctx.patch(list[i].id, Json{{"number", next}}, false);
      notes.push_back("Two invoices had number " + was + "; the later one is now " +
                      invoices::invoiceName(*ctx.get(list[i].id)) + " (a PDF may already carry " + was + ")");
    }
  }
}

// Records made apart under one name share a slug, and a tag (projects and
// places share one set of tags) or a handle (people and organisations share
// one, in any case): the one created first (then the smaller id) keeps it,
// every other takes the next free one, so a #tag or @handle names one record again.
std::vector<RecordPtr> mergeCreatedOrder(const ops::ExecContext& ctx, std::initializer_list<const char*> types) {
  std::vector<RecordPtr> out;
  for (const char* type : types)
    for (const auto& r : recordsOfType(*ctx.state, type)) out.push_back(r);
  // The creation time is compared as text and the id settles equal times, so the order does not
  // depend on how the types were listed.
  std::sort(out.begin(), out.end(), [](const RecordPtr& a, const RecordPtr& b) {
    return std::make_pair(textOf(*a, "created"), textOf(*a, "id")) < std::make_pair(textOf(*b, "created"), textOf(*b, "id"));
  });
  return out;
}

std::string mergeRecordName(const Json& r) {
  for (const char* key : {"title", "name"})
    if (!textOf(r, key).empty()) return textOf(r, key);
  return textOf(r, "id");
}

// Whatever is not one of the first three is called an organisation, so pass only the four types
// that carry a tag or handle.
const char* mergeTwoOfKind(const std::string& type) {
  if (type == "project") return "Two projects";
  if (type == "place") return "Two places";
  if (type == "person") return "Two people";
  return "Two organisations";
}

void repairNames(ops::ExecContext& ctx, const MergeTouched& touched, std::vector<std::string>& notes) {
  if (!touched.names) return;
  for (const char* type : {"project", "place", "person", "org"}) {
    // Built anew for each type, because a project and a place may share a slug. New slugs add no
    // notice, unlike tags and handles.
    std::map<std::string, std::vector<std::string>> bySlug;
    for (const auto& r : mergeCreatedOrder(ctx, {type}))
      if (!textOf(*r, "slug").empty()) bySlug[textOf(*r, "slug")].push_back(textOf(*r, "id"));
    for (const auto& [value, ids] : bySlug)
      for (std::size_t i = 1; i < ids.size(); ++i)
        ctx.patch(ids[i], Json{{"slug", ops::util::uniqueSlug(*ctx.state, type, value, ids[i])}}, false);
  }
  struct Shared {
    const char* field;
    std::initializer_list<const char*> types;
    const char* mark;
    bool anyCase;
  };
  // Tags are compared as written, handles in lower case: "Ana" and "ana" clash as handles but
  // would both stand as tags.
  for (const Shared& shared : {Shared{"tag", {"project", "place"}, "#", false}, Shared{"handle", {"person", "org"}, "@", true}}) {
    std::map<std::string, std::vector<RecordPtr>> byValue;
    for (const auto& r : mergeCreatedOrder(ctx, shared.types)) {
      std::string value = textOf(*r, shared.field);
      if (value.empty()) continue;
      byValue[shared.anyCase ? ops::util::toLowerAscii(value) : value].push_back(r);
    }
    for (const auto& [value, records] : byValue) {
      for (std::size_t i = 1; i < records.size(); ++i) {
        const std::string id = textOf(*records[i], "id");
        // Keeps the old spelling for the notice; only the search for a free handle starts from the
        // lower-case form.
        const std::string was = textOf(*records[i], shared.field);
        const std::string next = ops::rules::uniqueHandleOrTag(*ctx.state, shared.field, shared.anyCase ? ops::util::toLowerAscii(was) : was, id);
        ctx.patch(id, Json{{shared.field, next}}, false);
        const std::string type = textOf(*records[i], "type");
        const std::string first = textOf(*records[0], "type");
        // A tag can clash between a project and a place, and then the wording for one kind would
        // be wrong.
        const std::string who = type == first ? mergeTwoOfKind(type) : std::string("Two records");
        notes.push_back(who + " had the " + shared.field + " " + shared.mark + was + "; " + mergeRecordName(*ctx.get(id)) +
                        " made later is now " + shared.mark + next);
      }
    }
  }
}

}  // namespace

// The flags are taken once, before any patch, so they describe the merge and not the repairs.
// Shapes come first because the timer repair relies on starts and ends being settled. Notices
// follow the order of the calls.
std::vector<std::string> repairMerge(ops::ExecContext& ctx, const Json& known, const std::vector<std::string>& touchedIds) {
  std::vector<std::string> notes;
  const MergeTouched touched = touchedByMerge(ctx, touchedIds);
  repairShapes(ctx, touched, notes);
  repairProjects(ctx, touched, notes);
  repairTimers(ctx, touched, notes);
  repairInvoiceNumbers(ctx, touched, known, notes);
  repairNames(ctx, touched, notes);
  return notes;
}

}  // namespace sarn::sync
