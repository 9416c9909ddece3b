// One history on several devices, in the function table: clock stamps, the
// stamped changes of an op result, the merge, the device log and its
// compaction. Times are epoch milliseconds; a clock is {device, last?}.
#include <optional>
#include <stdexcept>

#include "bindings/state_arg.h"
#include "bindings/table.h"
#include "records/op_error.h"
#include "sync/changes.h"
#include "sync/clock.h"
#include "sync/log_format.h"
#include "sync/merge.h"
#include "sync/stamps.h"

namespace sarn::bindings {
namespace {

using namespace sarn::sync;

sync::Clock clockArg(const Json& args, size_t index) {
  const Json& c = argObject(args, index);
  const std::string device = c.value("device", "");
  if (!validDeviceId(device)) throw ArgumentError("argument " + std::to_string(index + 1) + ": bad device id");
  if (c.contains("last") && c["last"].is_string()) {
    auto last = Stamp::parse(c["last"].get<std::string>());
    if (!last) throw ArgumentError("argument " + std::to_string(index + 1) + ": bad stamp");
    return sync::Clock(device, *last);
  }
  return sync::Clock(device);
}

Json clockJson(const sync::Clock& c) { return Json{{"device", c.last().device}, {"last", c.last().text()}}; }

std::vector<FieldChange> changesArg(const Json& args, size_t index) {
  try {
    return changesFromJson(argArray(args, index));
  } catch (const std::invalid_argument& e) {
    throw OpError("invalid", std::string("Changes from another device are damaged: ") + e.what(), "changes");
  }
}

StampTable stampsArg(const Json& args, size_t index) {
  try {
    return StampTable::fromJson(argObject(args, index));
  } catch (const std::invalid_argument& e) {
    throw OpError("invalid", std::string("The sync stamps are damaged: ") + e.what());
  }
}

Json readJson(const LogRead& r) {
  Json j{{"changes", toJson(r.changes)}, {"notices", r.notices}, {"incomplete", r.incomplete},
         {"consumed", r.consumed}};
  if (r.error) j["error"] = *r.error;
  return j;
}

// The stamp table of the open vault, held here between ops so the page never
// carries it as JSON but to store it; and the table a planned merge leaves,
// until that merge is stored.
struct HeldStamps {
  StampTable table;
  std::optional<StampTable> planned;
};

HeldStamps& heldStamps() {
  static HeldStamps h;
  return h;
}

}  // namespace

void bindSync(Table& t) {
  // syncStampsHold(stamps | text | null): holds the stamp table (an object, its
  // JSON text, or nothing for an empty table), dropping any planned merge.
  t.add("syncStampsHold", 1, 1, [](const Json& args) -> Json {
    HeldStamps& h = heldStamps();
    h.planned.reset();
    const Json& a = arg(args, 0);
    if (a.is_null()) {
      h.table = StampTable();
    } else if (a.is_string()) {
      Json parsed = Json::parse(a.get_ref<const std::string&>(), nullptr, false);
      if (parsed.is_discarded()) throw OpError("invalid", "The sync stamps are damaged: not JSON");
      h.table = stampsArg(Json::array({std::move(parsed)}), 0);
    } else {
      h.table = stampsArg(args, 0);
    }
    return Json(static_cast<std::int64_t>(h.table.records().size()));
  });
  // syncStampsRecord(changes): takes this device's own changes into the held table.
  t.add("syncStampsRecord", 1, 1, [](const Json& args) -> Json {
    HeldStamps& h = heldStamps();
    auto changes = changesArg(args, 0);
    h.table.recordOwn(changes);
    if (h.planned) {
      // The planned part holds only the records the merge names; the others stay in the held table.
      std::vector<FieldChange> named;
      for (const auto& c : changes)
        if (h.planned->find(c.id)) named.push_back(c);
      h.planned->recordOwn(named);
    }
    return Json();
  });
  // syncStampsText() → the held table as JSON text (read it with callCoreText).
  t.add("syncStampsText", 0, 0, [](const Json&) -> Json { return Json(heldStamps().table.toText()); });
  // syncMergeHeld(document, changes) → {request, latest}: syncMerge against the
  // held table. The table the merge leaves is kept apart: syncStampsAdopt once
  // the request is stored (at once when there is none: the held changes may
  // still have moved); another plan, a hold or an adopt replaces it.
  t.add("syncMergeHeld", 2, 2, [](const Json& args) {
    HeldStamps& h = heldStamps();
    h.planned.reset();
    MergePlan plan = planMergeOver(*stateArg(args, 0), h.table, changesArg(args, 1));
    Json request = mergeRequest(plan);
    if (request.is_null()) h.table.take(std::move(plan.stamps));
    else h.planned = std::move(plan.stamps);
    return Json{{"request", std::move(request)}, {"latest", plan.latest ? Json(plan.latest->text()) : Json()}};
  });
  // syncStampsAdopt() → true when a planned merge's table became the held one.
  t.add("syncStampsAdopt", 0, 0, [](const Json&) -> Json {
    HeldStamps& h = heldStamps();
    if (!h.planned) return false;
    h.table.take(std::move(*h.planned));
    h.planned.reset();
    return true;
  });
  // syncClockTick(clock, now) → {clock, stamp}: a stamp for a local event.
  t.add("syncClockTick", 2, 2, [](const Json& args) {
    sync::Clock c = clockArg(args, 0);
    Stamp s = c.tick(argInt(args, 1));
    return Json{{"clock", clockJson(c)}, {"stamp", s.text()}};
  });
  // syncClockReceive(clock, stamp, now) → clock moved past a received stamp.
  t.add("syncClockReceive", 3, 3, [](const Json& args) {
    sync::Clock c = clockArg(args, 0);
    auto seen = Stamp::parse(argString(args, 1));
    if (!seen) throw ArgumentError("argument 2: bad stamp");
    c.receive(*seen, argInt(args, 2));
    return clockJson(c);
  });
  // syncChangesOf(result, clock, now, applied?) → {changes, clock}: the stamped
  // changes of an op result; `applied` are a sync.apply request's changes.
  t.add("syncChangesOf", 3, 4, [](const Json& args) {
    sync::Clock c = clockArg(args, 1);
    std::vector<FieldChange> applied;
    if (args.size() > 3 && !args[3].is_null()) applied = changesArg(args, 3);
    auto out = syncChangesOf(argObject(args, 0), c, argInt(args, 2), applied);
    return Json{{"changes", toJson(out)}, {"clock", clockJson(c)}};
  });
  // syncMerge(document, changes, stamps?) → {request, stamps, latest}: the op
  // request that applies another device's changes (null when nothing wins or
  // changes anything), and the stamp table to keep from now on (it may have
  // changed even when request is null). No stamps: an empty table.
  t.add("syncMerge", 2, 3, [](const Json& args) {
    StampTable stamps = args.size() > 2 && !args[2].is_null() ? stampsArg(args, 2) : StampTable();
    MergePlan plan = planMerge(*stateArg(args, 0), std::move(stamps), changesArg(args, 1));
    return Json{{"request", mergeRequest(plan)},
                {"stamps", plan.stamps.toJson()},
                {"latest", plan.latest ? Json(plan.latest->text()) : Json()}};
  });
  // syncRecordOwn(stamps, changes) → stamps with this device's own changes taken in.
  t.add("syncRecordOwn", 2, 2, [](const Json& args) {
    StampTable stamps = stampsArg(args, 0);
    stamps.recordOwn(changesArg(args, 1));
    return stamps.toJson();
  });
  // syncLogHeader() → the first line of a new log.
  t.add("syncLogHeader", 0, 0, [](const Json&) { return Json(logHeader()); });
  // syncLogRecords(changes) → the record lines to append to a log.
  t.add("syncLogRecords", 1, 1, [](const Json& args) {
    std::string out;
    for (const auto& c : changesArg(args, 0)) appendRecord(out, c);
    return Json(out);
  });
  // syncLogRead(text, from?) → {changes, notices, incomplete, consumed, error?}.
  t.add("syncLogRead", 1, 2, [](const Json& args) {
    std::size_t from = args.size() > 1 && !args[1].is_null() ? static_cast<std::size_t>(argInt(args, 1)) : 0;
    return readJson(readLog(argString(args, 0), from));
  });
  // syncCompactLog(text) → the log as the latest value of each field it wrote.
  t.add("syncCompactLog", 1, 1, [](const Json& args) { return Json(compactLog(argString(args, 0))); });
}

}  // namespace sarn::bindings
