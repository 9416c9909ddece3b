// execOp, the working context, request rewriting and impactOf.
#include "ops/engine.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "ops/args.h"
#include "ops/support.h"
#include "records/resolve.h"
#include "text/textutil.h"

namespace sarn::ops {

using util::member;
using util::stringMember;

// Checks the outer shape and throws OpError naming the field at fault. Fields that are absent keep
// the defaults of a new Request, except op, which is required.
Request Request::fromJson(const Json& j) {
  if (!j.is_object()) throw OpError("invalid", "A request is an object");
  Request r;
  if (!j.contains("op") || !j["op"].is_string()) throw OpError("invalid", "A request needs an op", "op");
  r.op = j["op"].get<std::string>();
  if (j.contains("opId")) {
    if (!j["opId"].is_string()) throw OpError("invalid", "opId must be text", "opId");
    r.opId = j["opId"].get<std::string>();
  }
  // The kind of args is not checked here: absent args become null, and execOp later refuses
  // anything but null or an object.
  r.args = j.contains("args") ? j["args"] : Json();
  if (j.contains("at")) {
    if (!j["at"].is_string()) throw OpError("invalid", "at must be a local date-time", "at");
    r.at = j["at"].get<std::string>();
  }
  if (j.contains("actor")) {
    if (!j["actor"].is_object() || !j["actor"].contains("who") || !j["actor"]["who"].is_string())
      throw OpError("invalid", "actor needs who", "actor");
    r.actor = j["actor"];
  }
  return r;
}

Json Request::toJson() const {
  Json j = Json::object();
  j["opId"] = opId;
  j["op"] = op;
  if (!args.is_null()) j["args"] = args;
  j["at"] = at;
  j["actor"] = actor;
  return j;
}

// ---------------------------------------------------------------- context

ExecContext::ExecContext(StatePtr s, const Request& c, const Env& e)
    : state(s), call(c), env(e), who_(util::actorLabel(e.actor)), initial_(std::move(s)) {}

RecordPtr ExecContext::get(const std::string& id) const { return util::recordPtr(*state, id); }

// Throws not-found instead of returning null, so callers can dereference the result directly. An
// empty type accepts a record of any type; otherwise the type must match too, so the id of a stay
// is "invoice not found" when an invoice is asked for.
RecordPtr ExecContext::must(const std::string& id, const std::string& type) const {
  RecordPtr r = get(id);
  if (!r || (!type.empty() && util::recType(*r) != type))
    throw OpError("not-found", (type.empty() ? std::string("Record") : type) + " not found");
  return r;
}

// No body gives nullopt, which is different from a body that is the empty text.
std::optional<std::string> ExecContext::body(const std::string& id) const {
  const std::string* b = state->body(id);
  if (!b) return std::nullopt;
  return *b;
}

// Keeps the record as it was before this request first touched it; later touches return early, so
// the oldest value stays. Must run before `state` is replaced. Null stands for a record that did
// not exist, which is how changes() sees a creation.
void ExecContext::rememberRec(const std::string& id) {
  if (recSeen_.count(id)) return;
  recSeen_.emplace(id, recBefore_.size());
  const Json* r = state->record(id);
  recBefore_.emplace_back(id, r ? *r : Json());
}

void ExecContext::rememberBody(const std::string& id) {
  if (bodySeen_.count(id)) return;
  bodySeen_.emplace(id, bodyBefore_.size());
  const std::string* b = state->body(id);
  bodyBefore_.emplace_back(id, b ? Json(*b) : Json());
}

// Every write goes through here or its batch forms: remember the old value first, then swap in the
// new state. The revision passed is the current one, so the steps of a request don't raise it;
// execOp raises it once at the end.
void ExecContext::apply(const Change& change) {
  if (change.kind == Change::Kind::Rec)
    rememberRec(change.id);
  else
    rememberBody(change.id);
  state = applyChanges(state, {change}, state->rev());
}

// Same order as apply for a whole batch, with one new state instead of one per change.
void ExecContext::applyMany(const std::vector<Change>& changes) {
  if (changes.empty()) return;
  for (const auto& change : changes) {
    if (change.kind == Change::Kind::Rec)
      rememberRec(change.id);
    else
      rememberBody(change.id);
  }
  state = applyChanges(state, changes, state->rev());
}

namespace {
// Removes undefined members at the top level only, as nested values are copied untouched. Null
// members stay, because null is a stored value here.
Json dropUndefined(const Json& rec) {
  Json out = Json::object();
  for (auto it = rec.begin(); it != rec.end(); ++it)
    if (!util::isUndefined(it.value())) out[it.key()] = it.value();
  return out;
}

}  // namespace

// Tells whether a record now carries `id` as a former identifier. Touched records are judged by
// their present `ids`, untouched ones by the initial state, so an identifier that this request
// dropped from a record is free again.
bool ExecContext::formerIdTaken(const std::string& id) const {
  // Records this request has not touched are as they were when it began, so
  // their former identifiers come from that state's (memoised) index.
  for (const auto& [touched, before] : recBefore_) {
    RecordPtr now = get(touched);
    const Json& ids = now ? member(*now, "ids") : Json();
    if (ids.is_array())
      for (const auto& f : ids)
        if (f == id) return true;
  }
  // Taken in the initial state (the alias index the rewriting step already
  // built): still taken unless that record was touched since.
  const Json* owner = resolve(*initial_, id);
  // An owner whose own id equals `id` is the record itself, not a former identifier. An owner
  // touched by this request was already judged by its present list in the loop above, so the older
  // answer must not count.
  if (!owner) return false;
  const std::string ownerId = stringMember(*owner, "id");
  return ownerId != id && !recSeen_.count(ownerId);
}

// Undefined members go first, so an undefined `aliases` also gets its default. The two defaults
// fill gaps only, while the four stamps replace whatever the caller gave.
Json ExecContext::stampedNew(const Json& record) const {
  Json rec = dropUndefined(record);
  if (!rec.contains("aliases")) rec["aliases"] = Json::array();
  if (!rec.contains("archived")) rec["archived"] = nullptr;
  rec["created"] = now();
  rec["updated"] = now();
  rec["createdBy"] = who_;
  rec["updatedBy"] = who_;
  return rec;
}

// An id must be free in the present state and must not be a former identifier of another record,
// since old links that resolve through it would then reach the wrong one. Returns the record as
// stored, stamps included.
Json ExecContext::create(Json record) {
  std::string id = stringMember(record, "id");
  if (id.empty() || state->record(id) || formerIdTaken(id))
    throw OpError("invalid", id + " already exists");
  Json rec = stampedNew(record);
  apply(Change::rec(id, Json(), rec));
  return rec;
}

// Does what create does for many records with a single state swap. Nothing is applied until every
// record has passed, so a refusal midway leaves `state` as it was.
void ExecContext::createMany(std::vector<Json> records) {
  // Former identifiers of the records this request touched so far, once.
  std::unordered_set<std::string> formerOfTouched;
  for (const auto& [touched, before] : recBefore_) {
    RecordPtr now = get(touched);
    const Json& ids = now ? member(*now, "ids") : Json();
    if (ids.is_array())
      for (const auto& f : ids)
        if (f.is_string()) formerOfTouched.insert(f.get<std::string>());
  }
  // Ids accepted earlier in this batch. They are not in `state` until the end, so without this set
  // two records with the same id would both pass.
  std::unordered_set<std::string> fresh;
  std::vector<Change> batch;
  batch.reserve(records.size());
  for (auto& record : records) {
    std::string id = stringMember(record, "id");
    bool taken = id.empty() || state->record(id) || !fresh.insert(id).second || formerOfTouched.count(id);
    if (!taken) {
      const Json* owner = resolve(*initial_, id);
      taken = owner && stringMember(*owner, "id") != id && !recSeen_.count(stringMember(*owner, "id"));
    }
    if (taken) throw OpError("invalid", id + " already exists");
    Json rec = stampedNew(record);
    // Has to come before the next line, which moves `id` away.
    rememberRec(id);
    batch.push_back(Change::rec(std::move(id), Json(), std::move(rec)));
  }
  if (!batch.empty()) state = applyChanges(state, batch, state->rev());
}

// Merges `fields` at the top level: undefined erases the member, null is stored as null, and a
// nested object replaces the old one whole. So releasing an invoice's entries passes undefined to
// drop the `invoice` member. With `stamp` false the record keeps its last update time and author.
Json ExecContext::patch(const std::string& id, const Json& fields, bool stamp) {
  Json rec = *must(id);
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    if (util::isUndefined(it.value()))
      rec.erase(it.key());
    else
      rec[it.key()] = it.value();
  }
  if (stamp) {
    rec["updated"] = now();
    rec["updatedBy"] = who_;
  }
  apply(Change::rec(id, Json(), rec));
  return rec;
}

// Takes the body away with the record, so no body is left without an owner. Returns the record as
// it was before removal.
Json ExecContext::remove(const std::string& id) {
  Json old = *must(id);
  apply(Change::rec(id, old, Json()));
  if (state->body(id)) apply(Change::body(id, Json(), Json()));
  return old;
}

// Puts a record back with its own stamps, unlike create, and without the check that the id is
// free. A missing `b` leaves the present body alone; it does not remove it.
void ExecContext::restore(const Json& record, const std::optional<std::string>& b) {
  std::string id = stringMember(record, "id");
  apply(Change::rec(id, Json(), dropUndefined(record)));
  if (b) setBody(id, b);
}

// Nullopt removes the body. Removing what isn't there or writing the same text returns early, so
// the body isn't marked as touched.
void ExecContext::setBody(const std::string& id, const std::optional<std::string>& text) {
  const std::string* current = state->body(id);
  if (!text && !current) return;
  if (text && current && *text == *current) return;
  apply(Change::body(id, Json(), text ? Json(*text) : Json()));
}

// Only collects the line; execOp adds the transaction, time and actor when the request ends.
void ExecContext::log(std::string verb, std::string subject, std::string text) {
  activity_.push_back({std::move(verb), std::move(subject), std::move(text)});
}

// The net effect of the request: the value at first touch against the value now, however many
// writes lay between. A record created and then removed has null on both sides and gives no
// change. Records come first, then bodies, each in the order they were first touched.
std::vector<Change> ExecContext::changes() const {
  std::vector<Change> out;
  for (const auto& [id, before] : recBefore_) {
    const Json* now = state->record(id);
    Json after = now ? *now : Json();
    if (!util::deepEqual(before, after)) out.push_back(Change::rec(id, before, after));
  }
  for (const auto& [id, before] : bodyBefore_) {
    const std::string* now = state->body(id);
    Json after = now ? Json(*now) : Json();
    if (before != after) out.push_back(Change::body(id, before, after));
  }
  return out;
}

// ---------------------------------------------------------------- rewriting

namespace {

// False, 0 and an empty list are values, not empty.
bool isEmptyValue(const Json& v) {
  return v.is_null() || util::isUndefined(v) || (v.is_string() && v.get<std::string>().empty());
}

Json orNull(const Json& v) { return isEmptyValue(v) ? Json() : v; }

// Minutes since an arbitrary epoch of a local date-time "YYYY-MM-DDTHH:MM".
std::optional<long long> localMinutes(const std::string& t) {
  // Needs at least the 16 characters up to the minutes; anything after them is ignored.
  if (t.size() < 16) return std::nullopt;
  try {
    int y = std::stoi(t.substr(0, 4)), m = std::stoi(t.substr(5, 2)), d = std::stoi(t.substr(8, 2));
    int hh = std::stoi(t.substr(11, 2)), mm = std::stoi(t.substr(14, 2));
    // Years are counted from March, so a leap day is the last day of its year. 2024-02-29 counts
    // as year 2023, day 365, and 2024-03-01 as year 2024, day 0: within their 400-year era that
    // gives days 8765 and 8766, one apart as they should be.
    y -= m <= 2;
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yoe = y - era * 400;
    long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    long long days = era * 146097 + doe;
    return days * 1440 + hh * 60 + mm;
  } catch (...) {
    return std::nullopt;
  }
}

// The clock part of a timed item, "09:30" from "2026-03-04T09:30". Null for an all-day item or one
// without a usable start.
Json clockTimeOf(const Json& item) {
  const Json& time = member(item, "time");
  if (time.is_object() && member(time, "allDay") != Json(true)) {
    std::string start = stringMember(time, "start");
    if (start.size() >= 16) return start.substr(11, 5);
  }
  return Json();
}

// A duration set on the task wins over the span of its time. Otherwise 09:00 to 10:30 on one day
// gives 90, and an end that isn't after the start gives null.
Json durationOf(const Json& item) {
  const Json& d = member(member(item, "task"), "duration");
  if (d.is_number()) return d;
  const Json& time = member(item, "time");
  if (time.is_object()) {
    auto s = localMinutes(stringMember(time, "start"));
    auto e = localMinutes(stringMember(time, "end"));
    if (s && e && *e > *s) return *e - *s;
  }
  return Json();
}

std::string dayOf(const Json& item) {
  std::string day = stringMember(member(item, "task"), "day");
  if (!day.empty()) return day;
  std::string start = stringMember(member(item, "time"), "start");
  return start.size() >= 10 ? start.substr(0, 10) : std::string();
}

// A null time is sent on purpose, while a null duration is left out of the arguments altogether.
Json planArgs(const std::string& id, const Json& day, const Json& time, const Json& duration) {
  Json a = Json::object();
  a["id"] = id;
  a["day"] = day;
  a["time"] = time;
  if (!duration.is_null()) a["duration"] = duration;
  return a;
}

// Turns a field edit on an item into the op that owns that field. An empty result means there is
// nothing to do; a key not handled here stays a plain prop.set.
std::vector<Step> rewriteItemProp(const VaultState& state, const Json& item, const Json& args) {
  const std::string id = stringMember(item, "id");
  const std::string key = stringMember(args, "key");
  const Json& value = member(args, "value");
  if (util::isOutsideEvent(item) &&
      (key == "title" || key == "location" || key == "start" || key == "end"))
    throw OpError("forbidden", "Events are read-only. Edit them in Google Calendar.", key);
  auto one = [](std::string op, Json a) { return std::vector<Step>{{std::move(op), std::move(a)}}; };
  if (key == "text") return one("todo.edit", Json{{"id", id}, {"text", value}});
  if (key == "day") {
    if (isEmptyValue(value)) return one("todo.unplan", Json{{"id", id}});
    return one("todo.plan", planArgs(id, value, clockTimeOf(item), durationOf(item)));
  }
  if (key == "time") {
    std::string day = dayOf(item);
    if (day.empty()) throw OpError("invalid", "Set a day first", "time");
    return one("todo.plan", planArgs(id, day, orNull(value), durationOf(item)));
  }
  if (key == "duration") {
    Json clock = clockTimeOf(item);
    if (!clock.is_null() && !isEmptyValue(value)) {
      Json n = value;
      if (value.is_string()) {
        try {
          n = std::stod(value.get<std::string>());
        } catch (...) {
          // Text that isn't a number becomes null, which planArgs then leaves out.
          n = Json();
        }
      }
      return one("todo.plan", planArgs(id, dayOf(item), clock, n));
    }
    return one("task.set", Json{{"id", id}, {"duration", orNull(value)}});
  }
  if (key == "deadline" || key == "repeat") return one("task.set", Json{{"id", id}, {key, orNull(value)}});
  if (key == "context") return one("link.set", Json{{"id", id}, {"context", orNull(value)}});
  if (key == "people" || key == "about")
    return one("link.set", Json{{"id", id}, {"links", Json{{key, orNull(value)}}}});
  if (key == "event")
    return one("link.set", Json{{"id", id}, {"links", Json{{"about", orNull(value)}}}});
  if (key == "notes") {
    std::string text = value.is_string() ? value.get<std::string>() : std::string();
    bool hasBody = util::hasFacet(item, "body");
    // Text of spaces alone counts as no notes, but real text is stored as given, not collapsed. It
    // sets the body if the item has one, else adds a body facet filed in the inbox folder, or with
    // a null folder when there is none.
    if (!util::collapseSpaces(text).empty()) {
      if (hasBody) return one("body.set", Json{{"id", id}, {"body", text}});
      RecordPtr inbox = util::folderByRole(state, "inbox");
      Json folder = inbox ? Json(stringMember(*inbox, "id")) : Json();
      return one("item.addFacet", Json{{"id", id},
                                       {"facet", "body"},
                                       {"value", Json{{"folder", folder}}},
                                       {"body", text}});
    }
    if (hasBody) return one("item.removeFacet", Json{{"id", id}, {"facet", "body"}});
    return {};
  }
  return one("prop.set", args);
}

// Turns link and unlink on an item into link.set, which takes the new value of a field: linking
// sends the target and unlinking sends null. Relations not handled here pass through with their op
// unchanged.
std::vector<Step> rewriteItemLink(const Json& item, const std::string& op, const Json& args) {
  const std::string id = stringMember(item, "id");
  const std::string rel = stringMember(args, "rel");
  const bool linking = op == "link";
  const Json& to = member(args, "to");
  const Json& links = member(item, "links");
  auto one = [](Json a) { return std::vector<Step>{{"link.set", std::move(a)}}; };
  if (rel == "context") return one(Json{{"id", id}, {"context", linking ? to : Json()}});
  if (rel == "people") {
    Json list = member(links, "people").is_array() ? member(links, "people") : Json::array();
    // Stays null when unlinking without a `to`, which clears the whole list. With one, only the
    // equal entries go: [a, b, c] without b is sent as [a, c].
    Json value;
    if (linking) {
      list.push_back(to);
      value = list;
    } else if (!to.is_null()) {
      Json kept = Json::array();
      for (const auto& p : list)
        if (p != to) kept.push_back(p);
      value = kept;
    }
    return one(Json{{"id", id}, {"links", Json{{"people", value}}}});
  }
  if (rel == "project" && linking) {
    const Json& project = member(links, "project");
    // Refuses a second, different project only when the item has no place link; linking the same
    // project again passes.
    if (!project.is_null() && member(links, "place").is_null() && project != to)
      throw OpError("invalid",
                    "A todo has one project, and its context is another one. Change the context "
                    "instead.",
                    "project");
  }
  if (rel == "about" || rel == "event" || rel == "project") {
    std::string field = rel == "event" ? "about" : rel;
    return one(Json{{"id", id}, {"links", Json{{field, linking ? to : Json()}}}});
  }
  return {{op, args}};
}

}  // namespace

// Translates a request into the steps that are run. Former identifiers must be resolved first,
// because the later parts look records up by their present id only. Non-object arguments count as
// empty.
std::vector<Step> rewriteRequest(const VaultState& state, const std::string& op, const Json& given) {
  Json args = given.is_object() ? given : Json::object();
  // 1. Former identifiers resolve to the record that carries them now.
  auto resolveArg = [&state](Json& v) {
    // An id that a present record holds is never redirected. One that resolves to nothing is left
    // as it is, for the op itself to refuse.
    if (!v.is_string() || state.record(v.get<std::string>())) return;
    if (RecordPtr r = util::resolveRecord(state, v.get<std::string>())) v = stringMember(*r, "id");
  };
  for (const char* k : {"id", "from", "to", "todo", "eventId"})
    if (args.contains(k)) resolveArg(args[k]);
  if (args.contains("ids") && args["ids"].is_array())
    for (auto& v : args["ids"]) resolveArg(v);

  // 2. Firing a reminder by its record.
  if (op == "reminder.fire" && args.contains("todo")) {
    std::string id = args["todo"].is_string() ? args["todo"].get<std::string>() : "";
    RecordPtr rec = util::recordPtr(state, id);
    std::string key = "r1";
    if (rec) {
      const Json& reminders = member(*rec, "reminders");
      // A record without reminders gives no steps, so firing it does nothing.
      if (!reminders.is_array() || reminders.empty()) return {};
      key.clear();
      // Picks the first reminder not yet handled; if all are handled, the line after the loop
      // falls back to the first one. With r1 handled and r2 open, the key is "r2".
      for (const auto& r : reminders)
        if (member(r, "handled").is_null() && key.empty()) key = stringMember(r, "key");
      if (key.empty()) key = stringMember(reminders[0], "key");
    }
    Json a = args;
    a.erase("todo");
    a["id"] = id;
    a["key"] = key;
    return {{op, a}};
  }

  // 3. Contact fields of people go through their lists.
  if (op == "prop.set") {
    std::string key = stringMember(args, "key");
    RecordPtr rec = util::recordPtr(state, stringMember(args, "id"));
    std::string type = rec ? util::recType(*rec) : "";
    if (rec && (type == "person" || type == "org") &&
        (key == "email" || key == "phone" || key == "address")) {
      std::string listKey = key == "email" ? "emails" : key == "phone" ? "phones" : "addresses";
      Json list = member(*rec, listKey).is_array() ? member(*rec, listKey) : Json::array();
      // The entry marked `pref` is the one edited; without a mark it is the first.
      std::size_t pick = 0;
      for (std::size_t i = 0; i < list.size(); ++i)
        if (member(list[i], "pref") == Json(true)) {
          pick = i;
          break;
        }
      const Json& value = member(args, "value");
      // Trimmed only: inner spaces are part of an address or a phone number.
      std::string text = value.is_string() ? std::string(textutil::trim(value.get<std::string>())) : "";
      if (!text.empty()) {
        if (list.empty())
          list.push_back(Json{{"pref", true}, {"value", text}});
        else
          list[pick]["value"] = text;
      } else if (!list.empty()) {
        // An emptied field removes just the picked entry. The other entries stay, and the list is
        // sent whole.
        list.erase(list.begin() + static_cast<long>(pick));
      }
      return {{"people.field.set", Json{{"id", stringMember(*rec, "id")}, {"key", listKey}, {"value", list}}}};
    }
  }

  // 4. Requests on anything but a living item pass unchanged.
  std::string target = stringMember(args, "id");
  if (!args.contains("id")) target = args.contains("from") ? stringMember(args, "from") : stringMember(args, "todo");
  RecordPtr item = util::recordPtr(state, target);
  // Items without a living facet, other record types and unknown ids keep their op as given.
  if (!item || !util::isItem(*item) || !util::hasLivingFacet(*item)) return {{op, args}};

  // 5 and 6. Item fields and links go through the item's own ops.
  if (op == "prop.set") return rewriteItemProp(state, *item, args);
  if (op == "link" || op == "unlink") return rewriteItemLink(*item, op, args);
  return {{op, args}};
}

// ---------------------------------------------------------------- execution

namespace {
// All steps are worked out from the state before the first one runs, and they are not rewritten
// again. The last step that returns an outcome decides the toast and navigation.
std::optional<Outcome> runSteps(ExecContext& ctx, const std::string& op, const Json& args) {
  std::optional<Outcome> outcome;
  for (const auto& step : rewriteRequest(*ctx.state, op, args)) {
    const OpDef* def = opDef(step.op);
    if (!def) throw OpError("invalid", "Unknown op " + step.op);
    if (auto o = def->exec(ctx, step.args)) outcome = std::move(o);
  }
  return outcome;
}
}  // namespace

// Runs another op inside the same context, so its changes and activity join the outer request and
// share its transaction. Whether the whole can be undone still depends on the outer op.
std::optional<Outcome> nestedExec(ExecContext& ctx, const std::string& op, const Json& args) {
  if (!opDef(op)) throw OpError("invalid", "Unknown op " + op);
  if (!args.is_null() && !args.is_object()) throw OpError("invalid", "Op arguments must be an object");
  return runSteps(ctx, op, args);
}

// Runs a request on a working context and answers the new state, the result and the changes. The
// state passed in is never replaced here, so when an op or a check throws, the caller still holds
// the old one.
ExecResult execOp(const StatePtr& state, const Request& request, const Env& env) {
  const OpDef* def = opDef(request.op);
  if (!def) throw OpError("invalid", "Unknown op " + request.op);
  if (!request.args.is_null() && !request.args.is_object())
    throw OpError("invalid", "Op arguments must be an object");
  Json args = request.args.is_object() ? request.args : Json::object();

  ExecContext ctx(state, request, env);
  std::optional<Outcome> outcome = runSteps(ctx, request.op, args);

  markOutside(ctx);
  // Gathered after markOutside, so that what it writes through the context is included. The checks
  // below then see the final list.
  std::vector<Change> changes = ctx.changes();
  checkItems(ctx, changes);
  checkIdNumbers(changes);
  checkWiki(ctx, changes);

  const std::string label = ctx.who();
  Json activity = Json::array();
  for (const auto& line : ctx.activity()) {
    Json a = Json::object();
    a["verb"] = line.verb;
    a["subject"] = line.subject;
    a["text"] = line.text;
    a["tx"] = request.opId;
    a["at"] = request.at;
    a["actor"] = label;
    activity.push_back(std::move(a));
  }
  // An op that changed nothing has nothing to undo, even if its definition allows it. The toast
  // offers undo only when the outcome asks for it as well.
  const bool undoable = def->undoable && !changes.empty();
  Json result = Json::object();
  result["txId"] = request.opId;
  result["op"] = request.op;
  result["actor"] = request.actor;
  result["at"] = request.at;
  Json list = Json::array();
  for (const auto& c : changes) list.push_back(c.toJson());
  result["changes"] = std::move(list);
  result["undoable"] = undoable;
  result["activity"] = std::move(activity);
  if (outcome && outcome->toastText) {
    Json toast = Json::object();
    toast["text"] = *outcome->toastText;
    toast["undo"] = outcome->toastUndo && undoable;
    if (outcome->toastName) toast["name"] = *outcome->toastName;
    result["toast"] = std::move(toast);
  }
  if (outcome && outcome->nav) result["nav"] = *outcome->nav;
  if (outcome && !outcome->regenerate.empty()) result["regenerate"] = outcome->regenerate;

  ExecResult out;
  // Without net changes the caller gets the same state and revision back. Otherwise the revision
  // is one above the starting one, no matter how many steps or writes the request took.
  out.state = changes.empty() ? state : applyChanges(ctx.state, {}, state->rev() + 1);
  out.result = std::move(result);
  out.changes = std::move(changes);
  return out;
}

// ---------------------------------------------------------------- impactOf

namespace {
struct RelationField {
  const char* from;
  const char* field;  // dotted: links.x or shares.person
};
// Which fields of which record types count as links for impactOf. A link field missing from this
// table is not counted there.
const RelationField kRelations[] = {
    {"person", "org"},          {"project", "client"},       {"invoice", "billTo"},
    {"invoice", "project"},     {"invoice", "place"},        {"invoice", "stay"},
    {"bill", "place"},          {"bill", "issuer"},          {"bill", "shares.person"},
    {"stay", "place"},          {"stay", "guest"},           {"stay", "guests"},
    {"stay", "billedTo"},       {"item", "links.people"},    {"item", "links.project"},
    {"item", "links.place"},    {"item", "links.about"},     {"org", "related"},
    {"topic", "sources"},
};

// Accepts one id or a list of ids, and skips anything that isn't text. With a dotted field the
// head may be an object or a list of objects: shares.person over [{person: "a"}, {person: "b"}]
// gives a and b.
void collectTargets(const Json& rec, const std::string& field, std::vector<std::string>& out) {
  auto dot = field.find('.');
  auto add = [&out](const Json& v) {
    if (v.is_string()) out.push_back(v.get<std::string>());
    if (v.is_array())
      for (const auto& e : v)
        if (e.is_string()) out.push_back(e.get<std::string>());
  };
  if (dot == std::string::npos) {
    add(member(rec, field));
    return;
  }
  std::string head = field.substr(0, dot), tail = field.substr(dot + 1);
  const Json& inner = member(rec, head);
  if (inner.is_array()) {
    for (const auto& e : inner) add(member(e, tail));
  } else {
    add(member(inner, tail));
  }
}
}  // namespace

// Finds the records that link to `id`, grouped by type, and counts the notes in its folder. A
// former identifier is resolved first; an unknown id is still searched for as plain text.
Json impactOf(const VaultState& state, const std::string& id) {
  std::vector<std::string> invoices, stays, todos, bills, projects, people;
  std::set<std::string> seen;
  RecordPtr target = util::resolveRecord(state, id);
  const std::string targetId = target ? stringMember(*target, "id") : id;
  for (const auto& [sourceId, rec] : state.recs()) {
    if (sourceId == targetId || seen.count(sourceId)) continue;
    const std::string type = util::recType(*rec);
    bool links = false;
    for (const auto& rel : kRelations) {
      if (type != rel.from) continue;
      std::vector<std::string> targets;
      collectTargets(*rec, rel.field, targets);
      for (const auto& t : targets) {
        RecordPtr r = util::resolveRecord(state, t);
        // Both sides are resolved before comparing, so a link that still holds a former identifier
        // counts. A target that resolves to nothing is compared as written.
        if ((r ? stringMember(*r, "id") : t) == targetId) links = true;
      }
    }
    if (!links) continue;
    seen.insert(sourceId);
    // Each source lands in at most one list, however many of its fields link to the target. An
    // org, a topic or an item without a task facet is in none of them.
    if (type == "invoice") invoices.push_back(sourceId);
    else if (type == "stay") stays.push_back(sourceId);
    else if (type == "item" && util::hasFacet(*rec, "task")) todos.push_back(sourceId);
    else if (type == "bill") bills.push_back(sourceId);
    else if (type == "project") projects.push_back(sourceId);
    else if (type == "person") people.push_back(sourceId);
  }
  int notes = 0;
  for (const auto& f : recordsOfType(state, "folder")) {
    if (stringMember(*f, "bind") != targetId) continue;
    const std::string folderId = stringMember(*f, "id");
    // Counts a record once whether the folder is named on the record or in its body. Only the
    // first folder bound to the target is looked at, as the loop ends after it.
    for (const auto& [rid, rec] : state.recs()) {
      if (stringMember(*rec, "folder") == folderId ||
          (util::hasFacet(*rec, "body") && stringMember((*rec)["body"], "folder") == folderId))
        ++notes;
    }
    break;
  }
  Json j = Json::object();
  j["invoices"] = invoices;
  j["stays"] = stays;
  j["todos"] = todos;
  j["bills"] = bills;
  j["projects"] = projects;
  j["people"] = people;
  j["notes"] = notes;
  // The notes are reported on their own and are not part of this total.
  j["total"] = invoices.size() + stays.size() + todos.size() + bills.size() + projects.size() +
               people.size();
  return j;
}

}  // namespace sarn::ops
