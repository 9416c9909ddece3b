// calendar.replace: the sync rule that makes the events of one outside
// calendar match the list it read. Events the user added something to are
// never removed: they keep their time, marked gone.
#include <set>

#include "calendar/calendar_ops.h"
#include "ops/args.h"
#include "ops/support.h"
#include "records/facets.h"

namespace sarn::calendar::exec {

using ops::argText;
using ops::argValue;
using ops::util::member;
using ops::util::stringMember;

namespace {

bool nonEmptyList(const Json& v) { return v.is_array() && !v.empty(); }

// Whether a synced item holds something of the user's: a todo, a note,
// reminders, former identifiers, or (unless the seed made it) links.
bool carriesOwnData(const Json& item, bool fromSeed) {
  return ops::util::hasFacet(item, "task") || ops::util::hasFacet(item, "body") ||
         nonEmptyList(member(item, "reminders")) || nonEmptyList(member(item, "ids")) ||
         (!fromSeed && ops::util::hasFacet(item, "links"));
}

struct Incoming {
  std::string id;
  std::string slug;
  std::string title;
  Json fields;  // the optional time fields the calendar gave
  EventTimes times;
};

Incoming readIncoming(const Json& event) {
  if (!event.is_object()) throw OpError("invalid", "Bad event id", "events");
  Incoming in;
  in.id = stringMember(event, "id");
  if (!ops::util::isIdentifier(in.id) || ops::util::typeOfId(in.id) != "item")
    throw OpError("invalid", "Bad event id", "events");
  in.title = ops::util::collapseSpaces(stringMember(event, "title"));
  if (in.title.empty()) throw OpError("invalid", "An event needs a title", "events");
  const std::string slug = stringMember(event, "slug");
  in.slug = slug.empty() ? ops::util::keyOf(in.id) : slug;
  in.times = checkEventTimes(member(event, "start"), member(event, "end"), member(event, "allDay") == Json(true));
  in.fields = Json::object();
  for (const char* key : {"calendar", "location", "description", "uid"}) {
    const Json& v = member(event, key);
    if (v.is_string() && !v.get<std::string>().empty()) in.fields[key] = v;
  }
  return in;
}

Json syncedTime(const Json& current, const Incoming& in, const std::string& source) {
  Json time = current.is_object() ? current : Json::object();
  time["start"] = in.times.start;
  time["end"] = in.times.end;
  time["allDay"] = in.times.allDay;
  for (auto it = in.fields.begin(); it != in.fields.end(); ++it) time[it.key()] = it.value();
  time["source"] = source;
  time.erase("gone");
  return time;
}

}  // namespace

std::optional<ops::Outcome> replace(ops::ExecContext& ctx, const Json& args) {
  const std::string source = argText(args, "source");
  // The user's own events are never a sync's to replace, and a missing list
  // must not read as an emptied calendar.
  if (source != "google" && source != "ical" && source != "seed")
    throw OpError("invalid", "Pick the calendar to sync", "source");
  const Json& events = argValue(args, "events");
  if (!events.is_array()) throw OpError("invalid", "Calendar sync needs the list of events", "events");
  std::vector<Incoming> incoming;
  std::set<std::string> listed;
  for (const auto& e : events) {
    incoming.push_back(readIncoming(e));
    listed.insert(incoming.back().id);
  }

  std::vector<RecordPtr> synced;
  for (const auto& item : recordsWithFacet(*ctx.state, Facet::Time)) {
    const std::string from = stringMember((*item)["time"], "source");
    if ((from == source || from == "seed") && !listed.count(stringMember(*item, "id"))) synced.push_back(item);
  }
  for (const auto& item : synced) {
    const std::string id = stringMember(*item, "id");
    const bool fromSeed = stringMember((*item)["time"], "source") == "seed";
    if (!carriesOwnData(*item, fromSeed)) {
      ctx.remove(id);
      continue;
    }
    if (!member((*item)["time"], "gone").is_null()) continue;
    Json time = (*item)["time"];
    time["gone"] = ctx.now();
    ctx.patch(id, Json{{"time", time}}, false);
  }

  for (const auto& in : incoming) {
    RecordPtr existing = ctx.get(in.id);
    if (existing) {
      if (!ops::util::isItem(*existing)) throw OpError("invalid", in.id + " already exists", "events");
      Json patch = Json::object();
      if (stringMember(*existing, "title") != in.title) patch["title"] = in.title;
      const Json time = syncedTime(member(*existing, "time"), in, source);
      if (!ops::util::deepEqual(time, member(*existing, "time"))) patch["time"] = time;
      if (!patch.empty()) ctx.patch(in.id, patch, false);
      continue;
    }
    Json rec = Json::object();
    rec["id"] = in.id;
    rec["type"] = "item";
    rec["slug"] = in.slug;
    rec["title"] = in.title;
    rec["time"] = syncedTime(Json(), in, source);
    ctx.create(rec);
  }
  return std::nullopt;
}

}  // namespace sarn::calendar::exec
