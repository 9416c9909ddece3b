// Items (todos, events and notes as facets of one record): item.create,
// item.rename, item.delete, item.addFacet, item.removeFacet, link.set.
#include <regex>
#include <set>

#include "ops/args.h"
#include "ops/engine.h"
#include "ops/rules.h"
#include "ops/support.h"

namespace sarn::ops {

using util::member;
using util::stringMember;

namespace {

// The facets an item may carry. The list is the check for names that come from a request, and
// itemCreate copies just these, so other members of its facets argument are ignored.
const std::vector<std::string> kFacetNames = {"task", "time", "body", "links", "reminders"};

bool isFacetName(const std::string& f) {
  for (const auto& n : kFacetNames)
    if (n == f) return true;
  return false;
}

// The item named by `id`; "{display title} isn't a todo, event or note" for anything else.
RecordPtr mustItem(ExecContext& ctx, const std::string& id) {
  RecordPtr rec = ctx.must(id);
  if (!util::isItem(*rec))
    throw OpError("invalid",
                  util::displayTitle(*ctx.state, rec.get(), ctx.today()) + " isn't a todo, event or note");
  return rec;
}

std::string itemTitle(const ExecContext& ctx, const Json& rec) {
  return util::displayTitle(*ctx.state, &rec, ctx.today());
}

std::optional<Outcome> itemCreate(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  // Allows four prefixes, yet the record is stored with type "item" whichever is used. After the
  // colon come 1 to 200 characters with no white space.
  static const std::regex shape(R"(^(item|todo|event|note):\S{1,200}$)");
  if (!std::regex_match(id, shape) || !util::isIdentifier(id)) throw OpError("invalid", "Bad id", "id");
  const std::string title = util::collapseSpaces(argText(args, "title"));
  if (title.empty()) throw OpError("invalid", "Name can't be empty", "title");
  const Json& facets = argValue(args, "facets");
  Json rec = Json::object();
  rec["id"] = id;
  rec["type"] = "item";
  // A null body counts as no body. An item with a body gets a unique slug from its title; one
  // without takes the key of its id.
  bool hasBody = facets.is_object() && facets.contains("body") && !facets["body"].is_null();
  rec["slug"] = hasBody ? util::uniqueSlug(*ctx.state, "item", util::slug(title)) : util::keyOf(id);
  rec["title"] = title;
  if (facets.is_object())
    for (const auto& name : kFacetNames) {
      if (!facets.contains(name) || facets[name].is_null()) continue;
      // Links are the one facet that is normalised, and left out when nothing remains; the others
      // are stored as given.
      if (name == "links") {
        Json links = rules::normaliseLinks(*ctx.state, Json(), facets[name]);
        if (!links.is_null()) rec["links"] = links;
      } else {
        rec[name] = facets[name];
      }
    }
  ctx.create(rec);
  // The text is stored apart from the record, so it follows ctx.create. Without a body argument it
  // starts as a heading: title Trip gives "# Trip" and an empty line.
  if (hasBody) ctx.setBody(id, hasArg(args, "body") ? argText(args, "body") : "# " + title + "\n\n");
  ctx.log("created", id, "Created " + title);
  return Outcome::toast("Created " + title);
}

// Returns nothing even after a change, so a rename carries no toast; it is the log line that
// records it.
std::optional<Outcome> itemRename(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustItem(ctx, id);
  if (util::isOutsideEvent(*rec))
    throw OpError("forbidden", "Events are read-only. Edit them in Google Calendar.", "title");
  const std::string title = util::collapseSpaces(argText(args, "title"));
  if (title.empty()) throw OpError("invalid", "Name can't be empty", "title");
  const std::string old = stringMember(*rec, "title");
  if (title == old) return std::nullopt;
  ctx.patch(id, Json{{"title", title}});
  ctx.log("renamed", id, "Renamed " + old + " to " + title);
  return std::nullopt;
}

// Trashes an item with a task, removes anything else (with its body).
void deleteItem(ExecContext& ctx, const Json& rec) {
  const std::string id = stringMember(rec, "id");
  // An item with a task keeps its record: archived gets the moment and deleted the day. Copying
  // the facet first keeps its other fields in the patch.
  if (util::hasFacet(rec, "task")) {
    Json task = rec["task"];
    task["deleted"] = ctx.today();
    ctx.patch(id, Json{{"archived", ctx.now()}, {"task", task}});
  } else {
    ctx.remove(id);
  }
}

std::optional<Outcome> itemDelete(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustItem(ctx, id);
  if (util::isOutsideEvent(*rec))
    throw OpError("forbidden", "Events from Google Calendar are changed there.");
  const std::string title = itemTitle(ctx, *rec);
  deleteItem(ctx, *rec);
  ctx.log("deleted", id, "Deleted " + title);
  return Outcome::toast("Deleted " + title);
}

std::optional<Outcome> itemAddFacet(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustItem(ctx, id);
  const std::string facet = argText(args, "facet");
  if (!isFacetName(facet)) throw OpError("invalid", facet + " is not a facet", "facet");
  // Only the time facet of an outside event is off limits; a note or task can still be added to
  // it.
  if (facet == "time" && util::isOutsideEvent(*rec))
    throw OpError("forbidden", "Events are read-only. Edit them in Google Calendar.");
  if (util::hasFacet(*rec, facet)) throw OpError("invalid", "It already has a " + facet, "facet");
  Json value = argValue(args, "value");
  if (facet == "links") value = rules::normaliseLinks(*ctx.state, Json(), value);
  Json fields = Json::object();
  fields[facet] = value.is_null() ? util::undefinedValue() : value;
  ctx.patch(id, fields);
  if (facet == "body" && !ctx.body(id)) ctx.setBody(id, argText(args, "body"));
  ctx.log("edited", id,
          facet == "body"   ? "Added a note"
          : facet == "task" ? "Added to Todos"
                            : "Added " + facet);
  return std::nullopt;
}

std::optional<Outcome> itemRemoveFacet(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustItem(ctx, id);
  const std::string facet = argText(args, "facet");
  // A facet that is unknown or not there is no error: nothing changes and nothing is logged.
  if (!isFacetName(facet) || !util::hasFacet(*rec, facet)) return std::nullopt;
  if (facet == "time" && util::isOutsideEvent(*rec))
    throw OpError("forbidden", "Events from Google Calendar are changed there.");
  // Tries the removal on a copy. If no living facet would be left, the whole record goes, by
  // ctx.remove, and not to the trash as deleteItem does for a task.
  Json without = *rec;
  without.erase(facet);
  if (!util::hasLivingFacet(without)) {
    const std::string title = itemTitle(ctx, *rec);
    ctx.remove(id);
    ctx.log("deleted", id, "Deleted " + title);
    return Outcome::toast("Deleted " + title);
  }
  const std::string noteTitle = util::noteTitle(*rec);
  ctx.patch(id, Json{{facet, util::undefinedValue()}});
  // The text is held apart from the facet and has to be dropped too.
  if (facet == "body") ctx.setBody(id, std::nullopt);
  ctx.log("edited", id, facet == "body" ? "Removed the note " + noteTitle : "Removed " + facet);
  return std::nullopt;
}

// Works on a copy of the links in two steps: the context argument first, then the links argument
// merged in by normaliseLinks. Patch and log happen only if the outcome differs from what is
// stored.
std::optional<Outcome> linkSet(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustItem(ctx, id);
  const Json current = member(*rec, "links");
  Json links = current.is_object() ? current : Json::object();
  // A missing context leaves project and place alone; a null one clears.
  if (args.is_object() && args.contains("context")) {
    const Json& context = args["context"];
    if (context.is_null()) {
      // Clears one level at a time. With both a place and a project set, the first null removes
      // the place and leaves the project, and a second removes the project.
      if (links.contains("place"))
        links.erase("place");
      else
        links.erase("project");
    } else {
      RecordPtr target =
          context.is_string() ? util::resolveRecord(*ctx.state, context.get<std::string>()) : nullptr;
      if (!target) throw OpError("invalid", "Linked record not found", "context");
      const std::string type = util::recType(*target);
      const std::string targetId = stringMember(*target, "id");
      if (type == "project") {
        links["project"] = targetId;
        links.erase("place");
      } else if (type == "place") {
        // A place picked for an item that has none replaces its project; changing one place for
        // another keeps the project. Project P with place A, then B, gives P and B, but P alone,
        // then B, gives B only.
        bool hadPlace = links.contains("place");
        links["place"] = targetId;
        if (!hadPlace) links.erase("project");
      } else {
        throw OpError("invalid", "A context is a project or a place", "context");
      }
    }
  }
  Json result = rules::normaliseLinks(*ctx.state, links, argValue(args, "links"));
  if (util::deepEqual(result, current)) return std::nullopt;
  // Empty links are taken off the record, not stored as null.
  ctx.patch(id, Json{{"links", result.is_null() ? util::undefinedValue() : result}});
  ctx.log("linked", id, "Changed links");
  return std::nullopt;
}

}  // namespace

void registerRecordOps(Registry& r) {
  const std::vector<std::string> webCli = {"web", "cli"};
  r.add({"item.create", "Create", Mode::Offline, true, false, webCli, false, {"id"}, itemCreate});
  r.add({"item.rename", "Rename", Mode::Offline, true, false, webCli, false, {}, itemRename});
  r.add({"item.delete", "Delete", Mode::Offline, true, false, webCli, false, {}, itemDelete});
  r.add({"item.addFacet", "Add", Mode::Offline, true, false, webCli, false, {}, itemAddFacet});
  r.add({"item.removeFacet", "Remove", Mode::Offline, true, false, webCli, false, {}, itemRemoveFacet});
  r.add({"link.set", "Link", Mode::Offline, true, false, {"web", "cli", "agent-intake", "import"}, false,
         {}, linkSet});
}

}  // namespace sarn::ops
