/*
 * Opens or creates the note of a day or an event, and moves a note between folders. Each op reads
 * its arguments as text, checks them and the folder involved, then writes through the ExecContext,
 * so nothing is kept here between calls. daily and meeting look for an existing note first and
 * only navigate to it, so repeating them opens the same note instead of making a second one.
 * Failures leave as OpError before the first write of the op.
 */
#include "notes/note_ops.h"

#include <algorithm>

#include "ops/args.h"
#include "ops/op_text.h"
#include "ops/rules.h"
#include "ops/support.h"
#include "records/facets.h"
#include "text/dates.h"
#include "todo/toast_text.h"

namespace sarn::notes {

using ops::argText;
using ops::Outcome;
using ops::util::member;
using ops::util::stringMember;

namespace {

// An outcome with navigation alone: no toast is shown, because nothing was changed.
Outcome navigateTo(std::string route) {
  Outcome o;
  o.nav = std::move(route);
  return o;
}

// Whether another page or note (other than `ignoreId`) already has the title.
bool titleTaken(const VaultState& state, const std::string& title, const std::string& folderId,
                const std::string& ignoreId) {
  // The title rule reports by throwing, so this turns it into a yes or no. Only the
  // duplicate-title code means taken; other OpError codes read as not taken.
  try {
    ops::rules::titleRule(state, "item", title, folderId, ignoreId);
    return false;
  } catch (const OpError& e) {
    return e.code == "duplicate-title";
  }
}

// Items keep their folder inside the body facet, other records at the top level. file has to read
// and write the same place.
std::string folderOfNote(const Json& rec) {
  return ops::util::isItem(rec) ? stringMember(member(rec, "body"), "folder") : stringMember(rec, "folder");
}

}  // namespace

namespace exec {

std::optional<Outcome> daily(ops::ExecContext& ctx, const Json& args) {
  const std::string date = argText(args, "date");
  if (!isValidDate(date)) throw OpError("invalid", "Bad date", "date");
  RecordPtr folder = ops::util::folderByRole(*ctx.state, "daily");
  if (!folder) throw OpError("invalid", "The Daily folder is missing");
  // The id follows from the date, 2025-03-04 giving note:2025-03-04, so a day can't get two notes
  // under this scheme.
  const std::string id = "note:" + date;
  // A live record with this id has the date as its slug. The second lookup catches a record that
  // only answers to the id as a former one, whose route has to be worked out.
  if (ctx.get(id)) return navigateTo("#/notes/" + date);
  if (RecordPtr owner = ops::util::resolveRecord(*ctx.state, id))
    return navigateTo(ops::util::routeOf(*ctx.state, owner.get()));

  const std::string folderId = stringMember(*folder, "id");
  std::string title = weekdayDate(date, date);
  if (titleTaken(*ctx.state, title, folderId, "")) title = weekdayDate(date);
  Json rec = Json::object();
  rec["id"] = id;
  rec["type"] = "item";
  rec["slug"] = date;
  rec["title"] = title;
  rec["body"] = Json{{"folder", folderId}, {"date", date}};
  ctx.create(rec);
  // The text is stored apart from the record, so a new note takes two calls.
  ctx.setBody(id, "# " + longDate(date) + "\n\n");
  return navigateTo("#/notes/" + date);
}

std::optional<Outcome> meeting(ops::ExecContext& ctx, const Json& args) {
  const std::string eventId = argText(args, "eventId");
  RecordPtr event = ctx.get(eventId);
  if (!event || !ops::util::isItem(*event) || !ops::util::hasFacet(*event, "time"))
    throw OpError("not-found", "Event not found");
  // A dedicated meetings folder is preferred, and the inbox serves when there is none.
  RecordPtr folder = ops::util::folderByRole(*ctx.state, "meetings");
  if (!folder) folder = ops::util::folderByRole(*ctx.state, "inbox");
  if (!folder) throw OpError("invalid", "No folder for meeting notes");

  // The event's own note, or a note about it, is where the meeting's notes are.
  if (ops::util::hasFacet(*event, "body")) return navigateTo(ops::util::routeOf(*ctx.state, event.get()));
  for (const auto& note : recordsWithFacet(*ctx.state, Facet::Body))
    if (stringMember(member(*note, "links"), "about") == eventId)
      return navigateTo(ops::util::routeOf(*ctx.state, note.get()));

  const std::string folderId = stringMember(*folder, "id");
  // The first ten characters are the date: 2025-03-04T09:00 gives 2025-03-04.
  const std::string day = stringMember((*event)["time"], "start").substr(0, 10);
  const std::string eventTitle = stringMember(*event, "title");
  std::string title = eventTitle + " \u00b7 " + shortDate(day, day);
  // The event itself is ignored in the check, since it may be the record that becomes the note.
  if (titleTaken(*ctx.state, title, folderId, eventId)) title = eventTitle + " \u00b7 " + shortDate(day);
  const std::string slug = ops::util::uniqueSlug(*ctx.state, "item", ops::util::slug(title));
  const std::string id = argText(args, "id");
  const std::string description = ops::text::trimmed(stringMember((*event)["time"], "description"));

  // The id is required in this branch, as it names a new record. In the other branch it may be
  // empty.
  if (!description.empty()) {
    // The event keeps its description; the meeting's notes go in a note about it.
    if (!ops::util::isIdentifier(id) || ops::util::typeOfId(id) != "item") throw OpError("invalid", "Bad id", "id");
    Json rec = Json::object();
    rec["id"] = id;
    rec["type"] = "item";
    rec["slug"] = slug;
    rec["title"] = title;
    rec["body"] = Json{{"folder", folderId}};
    rec["links"] = Json{{"about", eventId}};
    ctx.create(rec);
    ctx.setBody(id, "# " + title + "\n\n");
  } else {
    Json patch = Json::object();
    patch["body"] = Json{{"folder", folderId}, {"title", title}, {"slug", slug}};
    // No record is created here, so a given id is added to the event's own identifiers and leads
    // to the event from then on. It must not belong to another record, live or former.
    if (!id.empty()) {
      if (!ops::util::isIdentifier(id) || ops::util::typeOfId(id) != "item")
        throw OpError("invalid", "Bad id", "id");
      if (ctx.get(id) || ops::util::resolveRecord(*ctx.state, id)) throw OpError("invalid", id + " already exists");
      Json ids = member(*event, "ids").is_array() ? (*event)["ids"] : Json::array();
      ids.push_back(id);
      patch["ids"] = ids;
    }
    // patch replaces whole top-level fields, so the existing aliases are copied before the title
    // is added, and it is added only once.
    Json aliases = member(*event, "aliases").is_array() ? (*event)["aliases"] : Json::array();
    if (std::find(aliases.begin(), aliases.end(), Json(title)) == aliases.end()) aliases.push_back(title);
    patch["aliases"] = aliases;
    ctx.patch(eventId, patch);
    ctx.setBody(eventId, "# " + title + "\n\n");
  }
  ctx.log("created", description.empty() ? eventId : id, "Created " + todo::shortTitle(title));
  return Outcome::toast("Created " + title).withNav("#/notes/" + slug);
}

std::optional<Outcome> file(ops::ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = ctx.must(id);
  const bool item = ops::util::isItem(*rec);
  if (!(item && ops::util::hasFacet(*rec, "body")) && ops::util::recType(*rec) != "note")
    throw OpError("invalid", "Only notes are filed in folders");
  const std::string folderId = argText(args, "folder");
  RecordPtr folder = ctx.get(folderId);
  if (!folder || ops::util::recType(*folder) != "folder" || stringMember(*folder, "tree") != "notes")
    throw OpError("invalid", "Pick a Notes folder", "folder");
  // Already in that folder: no write, no log line and no toast.
  if (folderOfNote(*rec) == folderId) return std::nullopt;
  if (item) {
    // The whole body facet is copied because patch would otherwise drop its other members, such as
    // the date of a daily note.
    Json body = (*rec)["body"];
    body["folder"] = folderId;
    ctx.patch(id, Json{{"body", body}});
  } else {
    ctx.patch(id, Json{{"folder", folderId}});
  }
  const std::string text = "Moved to " + stringMember(*folder, "title");
  ctx.log("moved", id, text);
  return Outcome::toast(text);
}

}  // namespace exec

void registerNoteOps(ops::Registry& r) {
  using ops::Mode;
  r.add({"note.daily", "Today's note", Mode::Offline, true, false, {"web", "cli", "agent-intake"}, false, {},
         exec::daily});
  r.add({"note.meeting", "Meeting note", Mode::Offline, true, false, {"web", "cli"}, false, {"id"}, exec::meeting});
  r.add({"body.file", "Move", Mode::Offline, true, false, {"web", "cli", "agent-intake"}, false, {}, exec::file});
}

}  // namespace sarn::notes
