// Pages and records in general: page.create, prop.set, page.rename,
// key.change, page.archive, page.restore, delete, link, unlink, body.set.
#include <regex>
#include <set>
#include <tuple>

#include "invoices/invoice_ops.h"
#include "ops/args.h"
#include "ops/engine.h"
#include "ops/rules.h"
#include "ops/support.h"
#include "ops/text_rewrite.h"
#include "records/display.h"
#include "records/relations.h"

namespace sarn::ops {

using util::member;
using util::stringMember;

namespace {

// Fields no generic edit may touch. pageCreate skips them quietly when they come among the props,
// while propSet refuses them with an error.
const std::set<std::string>& protectedKeys() {
  static const std::set<std::string> keys = {"id",      "type",    "title",     "handle", "tag",
                                             "slug",    "folder",  "parent",    "archived",
                                             "created", "createdBy", "updated", "updatedBy",
                                             "aliases"};
  return keys;
}

std::string title(const ExecContext& ctx, const Json& rec) {
  return util::displayTitle(*ctx.state, &rec, ctx.today());
}

// ---------------------------------------------------------------- page.create

// The legal-form words an organisation's handle leaves out. A form ending in
// "." has no word boundary after it, so the end is a lookahead for a non-word
// character: "Acme d.o.o." gives "acme", not "acme-d-o-o".
std::string orgHandleBase(const std::string& title) {
  static const std::regex legal(R"(\b(d\.o\.o\.|s\.p\.|d\.d\.|llc|ltd|inc)(?!\w))", std::regex::icase);
  return std::regex_replace(title, legal, " ");
}

std::string firstWord(const std::string& title) {
  std::string t = util::collapseSpaces(title);
  auto space = t.find(' ');
  return space == std::string::npos ? t : t.substr(0, space);
}

// The default tag of a project or place: the slug of the title's first word.
// A tag must start with a letter (so that #tag can name it), so a word that
// starts otherwise ("2025 review", "3D print", "#1 client") gets the type in
// front: "project-2025", "project-3d", "project-1".
std::string defaultTag(const std::string& type, const std::string& title) {
  std::string base = util::slug(firstWord(title));
  if (!base.empty() && !(base[0] >= 'a' && base[0] <= 'z')) base = type + "-" + base;
  return base;
}

// Builds either an item with a body facet, for type note, or a typed page, and for a place or
// project a folder bound to it as well. Folder, placement, title and slug are settled first and
// shared by both paths.
std::optional<Outcome> pageCreate(ExecContext& ctx, const Json& args) {
  const std::string type = argText(args, "type");
  if (!util::isPageType(type)) throw OpError("invalid", type + " is not a page type", "type");
  const std::string id = argText(args, "id");
  // The id has to start with the requested type and a colon and go on after it: "topic:" has 6
  // characters, 5 + 1, and is refused.
  if (id.rfind(type + ":", 0) != 0 || id.size() == type.size() + 1) throw OpError("invalid", "Bad id", "id");

  std::string folderId = argText(args, "folder");
  // A given folder wins, then the home folder of the type. A topic may also fall back on the first
  // wiki folder that isn't locked; if nothing is found the request is refused.
  if (folderId.empty()) {
    if (RecordPtr home = util::homeFolder(*ctx.state, type)) folderId = stringMember(*home, "id");
  }
  if (folderId.empty() && type == "topic") {
    for (const auto& f : recordsOfType(*ctx.state, "folder"))
      if (stringMember(*f, "tree") == "wiki" && member(*f, "locked") != Json(true)) {
        folderId = stringMember(*f, "id");
        break;
      }
  }
  if (folderId.empty()) throw OpError("invalid", "No folder to put it in", "folder");
  if (auto problem = rules::placementProblem(*ctx.state, type, folderId))
    throw OpError("invalid", *problem, "folder");

  const std::string name = rules::titleRule(*ctx.state, type, argText(args, "title"), folderId, "");
  std::string slug = argText(args, "slug");
  if (slug.empty()) slug = util::slug(name);
  // Notes are stored as items, so their slug has to be unique among items.
  slug = util::uniqueSlug(*ctx.state, type == "note" ? "item" : type, slug);
  const Json& date = argValue(args, "date");

  if (type == "note") {
    Json rec = Json::object();
    rec["id"] = id;
    rec["type"] = "item";
    rec["slug"] = slug;
    rec["title"] = name;
    Json body = Json::object();
    body["folder"] = folderId;
    if (!date.is_null()) body["date"] = date;
    rec["body"] = body;
    // Of the props, a note uses only event, and an event that can't be resolved leaves the note
    // unlinked without an error.
    const Json& event = member(argValue(args, "props"), "event");
    if (event.is_string())
      if (RecordPtr about = util::resolveRecord(*ctx.state, event.get<std::string>()))
        rec["links"] = Json{{"about", stringMember(*about, "id")}};
    ctx.create(rec);
    std::string text = hasArg(args, "body") ? argText(args, "body") : "# " + name + "\n\n";
    ctx.setBody(id, text);
  } else {
    Json props = Json::object();
    const Json& given = argValue(args, "props");
    if (given.is_object())
      for (auto it = given.begin(); it != given.end(); ++it) {
        if (protectedKeys().count(it.key())) continue;
        Json v = rules::parseValue(*ctx.state, type, it.key(), it.value(), ctx.today());
        // A value parsed to undefined is left out, so the default set below for that field stands.
        if (!util::isUndefined(v)) props[it.key()] = v;
      }
    Json rec = Json::object();
    rec["id"] = id;
    rec["type"] = type;
    rec["slug"] = slug;
    rec["title"] = name;
    rec["folder"] = folderId;
    // Handles and tags are derived here and made unique, since a caller can't supply them: both
    // are protected keys.
    if (type == "person") {
      rec["handle"] = rules::uniqueHandleOrTag(*ctx.state, "handle", util::slug(firstWord(name)), "");
      rec["tags"] = Json::array();
    } else if (type == "org") {
      rec["handle"] = rules::uniqueHandleOrTag(*ctx.state, "handle", util::slug(orgHandleBase(name)), "");
    } else if (type == "place") {
      rec["tag"] = rules::uniqueHandleOrTag(*ctx.state, "tag", defaultTag(type, name), "");
      rec["kind"] = "Other";
      rec["address"] = "";
      rec["color"] = "gray";
      rec["sharedMeters"] = false;
      rec["units"] = Json::array();
      rec["readings"] = Json::array();
      rec["utilitiesToTenant"] = false;
      rec["monthlyBills"] = Json::array();
    } else if (type == "project") {
      rec["tag"] = rules::uniqueHandleOrTag(*ctx.state, "tag", defaultTag(type, name), "");
      rec["status"] = "Active";
      rec["color"] = rules::projectColour(*ctx.state);
    } else if (type == "topic") {
      rec["sources"] = Json::array();
    }
    // Comes after the defaults so that given values replace them: a project with a status among
    // its props doesn't start as Active. The date argument follows and wins over a date among the
    // props.
    for (auto it = props.begin(); it != props.end(); ++it) rec[it.key()] = it.value();
    if (!date.is_null()) rec["date"] = date;

    // Everything that reads the vault's indexes is settled before the first
    // change, so the indexes are built once, on the state the request began with.
    Json boundFolder;
    if (type == "place" || type == "project") {
      // The folder is made only if the vault has one for this role, and only then is boundFolderId
      // required.
      if (RecordPtr roleFolder = util::folderByRole(*ctx.state, type == "place" ? "places" : "projects")) {
        const std::string boundId = argText(args, "boundFolderId");
        if (boundId.empty()) throw OpError("invalid", "boundFolderId required", "boundFolderId");
        const std::string parent = stringMember(*roleFolder, "id");
        boundFolder = Json::object();
        boundFolder["id"] = boundId;
        boundFolder["type"] = "folder";
        boundFolder["slug"] = util::keyOf(boundId);
        boundFolder["title"] = name;
        boundFolder["tree"] = "notes";
        boundFolder["parent"] = parent;
        boundFolder["dir"] = rules::uniqueDir(*ctx.state, parent, "notes", name, "");
        boundFolder["locked"] = false;
        // The binding is what makes folderBlocks refuse direct renames and moves, and what
        // pageRename and deleteRecord look for to carry the folder along.
        boundFolder["bind"] = id;
      }
    }
    // The page is created before its text and its bound folder, so the folder's bind names a
    // record that exists.
    ctx.create(rec);
    std::string text = hasArg(args, "body") ? argText(args, "body")
                       : type == "topic"    ? "# " + name + "\n\n"
                                            : "";
    if (!text.empty()) ctx.setBody(id, text);
    if (!boundFolder.is_null()) ctx.create(boundFolder);
  }
  ctx.log("created", id, "Created " + name);
  Outcome o = Outcome::toast(type == "project" ? "Created project " + name : "Created " + name);
  o.nav = util::routeOf(*ctx.state, ctx.get(id).get());
  return o;
}

// ---------------------------------------------------------------- prop.set

std::optional<Outcome> propSet(ExecContext& ctx, const Json& args) {
  // Sets one field. Protected keys and locks are refused first; then an invoice may supply its own
  // fields and label, and otherwise the field definition decides how the value is parsed.
  const std::string id = argText(args, "id");
  const std::string key = argText(args, "key");
  RecordPtr rec = ctx.must(id);
  const std::string type = util::recType(*rec);
  if (protectedKeys().count(key) ||
      (type == "invoice" && (key == "status" || key == "number" || key == "payments")))
    throw OpError("forbidden", key + " changes only through its own action", key);
  if (util::isOutsideEvent(*rec))
    throw OpError("forbidden", "Events are read-only. Edit them in Google Calendar.", key);
  if (auto reason = lockedReason(rec.get(), *ctx.state, key, ctx.today()))
    throw OpError("locked", *reason, key);
  const Json& value = argValue(args, "value");
  Json fields = Json::object();
  std::string label;
  std::optional<std::pair<Json, std::string>> invoiceEdit;
  if (type == "invoice") invoiceEdit = invoices::invoiceFields(ctx, *rec, key, value);
  // invoiceFields returns a whole set of fields with their label. When it returns nothing the
  // general path below applies, for invoices too.
  if (invoiceEdit) {
    std::tie(fields, label) = *invoiceEdit;
  } else {
    std::optional<Json> desc = fieldDef(type, key);
    if (!desc) throw OpError("invalid", "Unknown property " + key, key);
    label = stringMember(*desc, "label");
    if (stringMember(*desc, "kind") == "computed" || member(*desc, "readonly") == Json(true))
      throw OpError("forbidden", label + " can't be edited", key);
    Json parsed = rules::parseValue(*ctx.state, type, key, value, ctx.today());
    // The new date is compared with the stored one at the other end. Year-first dates sort as
    // text, so 2030-05-02 follows 2030-05-01; equal dates are refused. If either end is empty or
    // the new value is cleared, there is nothing to compare.
    if (type == "stay" && (key == "start" || key == "end") && parsed.is_string()) {
      std::string start = key == "start" ? parsed.get<std::string>() : stringMember(*rec, "start");
      std::string end = key == "end" ? parsed.get<std::string>() : stringMember(*rec, "end");
      if (!start.empty() && !end.empty() && end <= start)
        throw OpError("invalid", key == "end" ? "Check-out must be after check-in"
                                              : "Check-in must be before check-out", key);
    }
    fields[key] = parsed;
  }
  ctx.patch(id, fields);
  ctx.log("edited", id, "Changed " + util::toLowerAscii(label));
  return std::nullopt;
}

// ---------------------------------------------------------------- page.rename

bool isDailyNote(const VaultState& state, const Json& rec) {
  // A note is a daily one if it sits directly in the folder with the daily role. Without such a
  // folder nothing counts as daily.
  if (!util::hasFacet(rec, "body")) return false;
  RecordPtr daily = util::folderByRole(state, "daily");
  return daily && stringMember(rec["body"], "folder") == stringMember(*daily, "id");
}

// Replaces the first heading only if it is exactly the old title. For Trip, "# Trip" at the end of
// a line changes, but "# Trips" stays because the next character is an s. White space before the
// heading is kept, and a body that starts otherwise comes back as it was.
std::string renameHeading(const std::string& body, const std::string& oldTitle,
                          const std::string& newTitle) {
  std::size_t start = body.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return body;
  const std::string heading = "# " + oldTitle;
  if (body.compare(start, heading.size(), heading) != 0) return body;
  std::size_t after = start + heading.size();
  if (after < body.size() && body[after] != '\n' && body[after] != '\r') return body;
  return body.substr(0, start) + "# " + newTitle + body.substr(after);
}

// Renames a page together with what repeats its title: the aliases, the first heading of its text
// and the title of a bound folder. The rules are checked before the first patch, and a title that
// is the same returns nothing.
std::optional<Outcome> pageRename(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = ctx.must(id);
  if (!util::isPageLike(*rec)) throw OpError("invalid", "Only pages can be renamed");
  if (isDailyNote(*ctx.state, *rec)) throw OpError("locked", "Daily notes are named by their date.", "title");
  // A note may have a title of its own in its body facet. On an outside event that title can be
  // changed, as the event's title is left untouched; without it the rename would reach the event.
  const bool ownNoteTitle = !stringMember(member(*rec, "body"), "title").empty();
  if (util::isOutsideEvent(*rec) && !ownNoteTitle)
    throw OpError("forbidden", "Events are read-only. Edit them in Google Calendar.", "title");
  const std::string type = util::recType(*rec);
  std::string folder = stringMember(*rec, "folder");
  if (folder.empty()) folder = stringMember(member(*rec, "body"), "folder");
  const std::string oldTitle = type == "item" ? util::noteTitle(*rec) : stringMember(*rec, "title");
  const std::string newTitle = rules::titleRule(*ctx.state, type, argText(args, "title"), folder, id);
  if (newTitle == oldTitle) return std::nullopt;

  Json aliases = member(*rec, "aliases").is_array() ? (*rec)["aliases"] : Json::array();
  // Keeping the old title is the default: only an explicit false turns it off.
  bool addAlias = !(argValue(args, "addAlias") == Json(false));
  bool present = false;
  for (const auto& a : aliases)
    if (a == oldTitle) present = true;
  // No alias is added if the old title is among them already or if both titles share a titleKey.
  if (addAlias && !present && rules::titleKey(oldTitle) != rules::titleKey(newTitle))
    aliases.push_back(oldTitle);
  // After a rename the present title is not among the aliases. Renaming A to B stores alias A;
  // renaming back adds B and drops A.
  Json kept = Json::array();
  for (const auto& a : aliases)
    if (a != newTitle) kept.push_back(a);
  Json fields = Json::object();
  fields["aliases"] = kept;
  if (ownNoteTitle) {
    Json body = (*rec)["body"];
    body["title"] = newTitle;
    fields["body"] = body;
  } else {
    fields["title"] = newTitle;
  }
  ctx.patch(id, fields);
  if (type == "item" || type == "note" || type == "topic") {
    if (auto text = ctx.body(id)) ctx.setBody(id, renameHeading(*text, oldTitle, newTitle));
  }
  const std::vector<RecordPtr> folders = recordsOfType(*ctx.state, "folder");
  // folder.rename refuses a folder bound to an existing owner, so this is where its title follows
  // the owner's. The dir is not touched.
  for (const auto& f : folders)
    if (stringMember(*f, "bind") == id) ctx.patch(stringMember(*f, "id"), Json{{"title", newTitle}});
  ctx.log("renamed", id, "Renamed " + oldTitle + " to " + newTitle);
  Outcome o = Outcome::toast("Renamed to " + newTitle);
  o.nav = util::routeOf(*ctx.state, ctx.get(id).get());
  return o;
}

// ---------------------------------------------------------------- key.change

std::optional<Outcome> keyChange(ExecContext& ctx, const Json& args) {
  // Changes a handle or tag and then the mentions of it: page texts and task titles are rewritten,
  // while wiki pages are handed back in regenerate. The new key is checked for shape and for being
  // free before anything is written.
  const std::string id = argText(args, "id");
  RecordPtr rec = ctx.must(id);
  const std::string type = util::recType(*rec);
  if (type != "person" && type != "org" && type != "project" && type != "place")
    throw OpError("invalid", "Only people, organizations, projects and places have a handle or tag");
  const bool handle = type == "person" || type == "org";
  const std::string field = handle ? "handle" : "tag";
  const std::string sigil = handle ? "@" : "#";
  std::string wanted = argText(args, "key");
  // One leading sigil is accepted, of either kind, so "@acme" and "acme" ask for the same key.
  if (!wanted.empty() && (wanted[0] == '@' || wanted[0] == '#')) wanted.erase(0, 1);
  static const std::regex shape("^[a-z][a-z0-9-]*$");
  std::string key = util::slug(wanted);
  // The blank test looks at what was typed and the pattern at its slug, which has to start with a
  // letter: a slug such as 3d is refused.
  if (util::collapseSpaces(wanted).empty() || !std::regex_match(key, shape))
    throw OpError("invalid", "Use letters, digits and dashes", "key");
  // uniqueHandleOrTag returns a different key when this one is taken. Creation accepts that
  // substitute; here any difference is an error, since the user asked for this very key.
  if (rules::uniqueHandleOrTag(*ctx.state, field, key, id) != key)
    throw OpError("duplicate-title", sigil + key + " is taken", "key");
  const std::string old = stringMember(*rec, field);
  ctx.patch(id, Json{{field, key}});

  int changedTexts = 0;
  std::vector<std::string> regenerate;
  if (!old.empty() && old != key) {
    // The texts are copied out before the loop because ctx.setBody changes the collection they
    // come from.
    std::vector<std::pair<std::string, std::string>> bodies;
    for (const auto& [bid, text] : ctx.state->bodies()) bodies.emplace_back(bid, *text);
    for (const auto& [bid, text] : bodies) {
      std::string rewritten = rewriteToken(text, handle ? '@' : '#', old, key);
      if (rewritten == text) continue;
      RecordPtr owner = ctx.get(bid);
      // A wiki page is not edited in place: its id goes to regenerate and it isn't counted as
      // changed.
      if (owner && util::isWikiType(util::recType(*owner))) {
        regenerate.push_back(bid);
        continue;
      }
      ctx.setBody(bid, rewritten);
      ++changedTexts;
    }
    // Collected first for the same reason: the patches below change the records being walked.
    std::vector<RecordPtr> tasks;
    for (const auto& [rid, r] : ctx.state->recs())
      if (util::hasFacet(*r, "task")) tasks.push_back(r);
    for (const auto& task : tasks) {
      std::string t = stringMember(*task, "title");
      std::string rewritten = rewriteToken(t, handle ? '@' : '#', old, key);
      if (rewritten == t) continue;
      ctx.patch(stringMember(*task, "id"), Json{{"title", rewritten}});
      ++changedTexts;
    }
  }
  std::string text = "Changed " + sigil + old + " to " + sigil + key;
  ctx.log("rekeyed", id, text);
  // Added after the log line is written, so the count shows in the toast only. It counts texts and
  // titles, not single mentions: two mentions in one page are 1.
  if (changedTexts > 0)
    text += " in " + std::to_string(changedTexts) + (changedTexts == 1 ? " place" : " places");
  Outcome o = Outcome::toast(text);
  o.regenerate = regenerate;
  return o;
}

// ---------------------------------------------------------------- archive, restore

std::optional<Outcome> pageArchive(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = ctx.must(id);
  if (!util::isPageLike(*rec)) throw OpError("invalid", "Only pages can be archived");
  if (util::recType(*rec) == "person" && member(*rec, "isYou") == Json(true))
    throw OpError("forbidden", "This is you. It can't be archived.");
  const std::string name = title(ctx, *rec);
  if (!member(*rec, "archived").is_null()) return std::nullopt;
  ctx.patch(id, Json{{"archived", ctx.now()}});
  ctx.log("archived", id, "Archived " + name);
  return Outcome::toast("Archived " + name);
}

std::optional<Outcome> pageRestore(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = ctx.must(id);
  if (member(*rec, "archived").is_null()) return std::nullopt;
  const std::string name = title(ctx, *rec);
  ctx.patch(id, Json{{"archived", nullptr}});
  ctx.log("restored", id, "Restored " + name);
  return Outcome::toast("Restored " + name);
}

// ---------------------------------------------------------------- delete

// Moves a record filed in `from` into `to` (without stamping).
void refile(ExecContext& ctx, const Json& rec, const std::string& to) {
  const std::string id = stringMember(rec, "id");
  // The place of the folder reference depends on the record: parent for a folder, with a new dir
  // for its new neighbours, then the folder field, then the body facet. A record with none of
  // these is left alone.
  if (util::recType(rec) == "folder") {
    const std::string title = stringMember(rec, "title");
    ctx.patch(id,
              Json{{"parent", to},
                   {"dir", rules::uniqueDir(*ctx.state, to, stringMember(rec, "tree"),
                                            title.empty() ? stringMember(rec, "dir") : title, id)}},
              false);
  } else if (!stringMember(rec, "folder").empty()) {
    ctx.patch(id, Json{{"folder", to}}, false);
  } else if (util::hasFacet(rec, "body")) {
    Json body = rec["body"];
    body["folder"] = to;
    ctx.patch(id, Json{{"body", body}}, false);
  }
}

// Deletes anything but a folder. The refusals come first, then the bound folder is settled, and
// the record itself goes last. One with a task is kept and marked, as item.delete does.
std::optional<Outcome> deleteRecord(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = ctx.must(id);
  const std::string type = util::recType(*rec);
  if (type == "folder") throw OpError("invalid", "Use folder.delete for folders");
  if (auto reason = util::deletableReason(*ctx.state, *rec)) throw OpError("forbidden", *reason);
  if (auto reason = type == "invoice" ? invoices::invoiceDeleteBlock(*rec) : std::nullopt)
    throw OpError("forbidden", *reason);
  const std::string name = title(ctx, *rec);

  const std::vector<RecordPtr> folders = recordsOfType(*ctx.state, "folder");
  for (const auto& f : folders) {
    if (stringMember(*f, "bind") != id) continue;
    const Json bound = *f;
    const std::string boundId = stringMember(bound, "id");
    // With notes set to move, the folder's contents go up to its parent and the folder is removed.
    // Otherwise the folder stays with its contents and loses its bind, after which folderBlocks no
    // longer refuses changes to it on that ground.
    if (argText(args, "notes") == "move") {
      const std::string parent = stringMember(bound, "parent");
      // Gathered as copies before any is refiled, since refile patches the records this loop
      // walks.
      std::vector<Json> children;
      for (const auto& [rid, r] : ctx.state->recs()) {
        if (stringMember(*r, "parent") == boundId && util::recType(*r) == "folder")
          children.push_back(*r);
        else if (stringMember(*r, "folder") == boundId ||
                 (util::hasFacet(*r, "body") && stringMember((*r)["body"], "folder") == boundId))
          children.push_back(*r);
      }
      for (const auto& child : children) refile(ctx, child, parent);
      // Only after the contents have left, or they would name a removed folder.
      ctx.remove(boundId);
    } else {
      ctx.patch(boundId, Json{{"bind", util::undefinedValue()}});
    }
    break;
  }
  if (util::hasFacet(*rec, "task")) {
    Json task = (*rec)["task"];
    task["deleted"] = ctx.today();
    ctx.patch(id, Json{{"archived", ctx.now()}, {"task", task}});
  } else {
    ctx.remove(id);
  }
  ctx.log("deleted", id, "Deleted " + name);
  Outcome o = Outcome::toast("Deleted " + name);
  if (auto nav = rules::deleteNav(type, *rec)) o.nav = *nav;
  return o;
}

// ---------------------------------------------------------------- link, unlink

const Relation* relationOf(const std::string& type, const std::string& rel) {
  for (const auto& r : relations())
    if (r.from == type && r.field == rel) return &r;
  return nullptr;
}

std::string fieldLabel(const std::string& type, const std::string& field) {
  if (auto desc = fieldDef(type, field)) {
    std::string label = stringMember(*desc, "label");
    if (!label.empty()) return label;
  }
  return field;
}

// Adds the target to a list relation, or sets the single one in place of what was there. A link
// that exists already returns nothing, so asking again makes no duplicate and no log line.
std::optional<Outcome> linkRecords(ExecContext& ctx, const Json& args) {
  const std::string from = argText(args, "from");
  const std::string rel = argText(args, "rel");
  RecordPtr source = ctx.must(from);
  RecordPtr target = ctx.must(argText(args, "to"));
  const std::string type = util::recType(*source);
  const Relation* relation = relationOf(type, rel);
  // A dotted relation is refused because rel is used below as a plain member name of the record.
  if (!relation || rel.find('.') != std::string::npos)
    throw OpError("invalid", rel + " is not a relation of " + type, "rel");
  const std::string targetType = util::recType(*target);
  const std::string label = fieldLabel(type, rel);
  bool allowed = false;
  for (const auto& t : relation->to)
    if (t == targetType) allowed = true;
  if (!allowed)
    throw OpError("invalid", util::typeLabel(targetType) + " can't be linked as " + label, "rel");
  if (auto reason = lockedReason(source.get(), *ctx.state, rel, ctx.today()))
    throw OpError("locked", *reason, rel);
  const std::string targetId = stringMember(*target, "id");
  const Json& current = member(*source, rel);
  if (relation->list) {
    Json list = current.is_array() ? current : Json::array();
    for (const auto& v : list)
      if (v == targetId) return std::nullopt;
    list.push_back(targetId);
    ctx.patch(from, Json{{rel, list}});
  } else {
    if (current == targetId) return std::nullopt;
    ctx.patch(from, Json{{rel, targetId}});
  }
  ctx.log("linked", from, "Linked " + util::toLowerAscii(label) + " " + title(ctx, *target));
  return std::nullopt;
}

// Takes out one target, or all when to is null. A list is left as an array, empty if need be,
// while a single field is taken off the record.
std::optional<Outcome> unlinkRecords(ExecContext& ctx, const Json& args) {
  const std::string from = argText(args, "from");
  const std::string rel = argText(args, "rel");
  RecordPtr source = ctx.must(from);
  const std::string type = util::recType(*source);
  const Relation* relation = relationOf(type, rel);
  if (!relation || rel.find('.') != std::string::npos)
    throw OpError("invalid", rel + " is not a relation of " + type, "rel");
  if (auto reason = lockedReason(source.get(), *ctx.state, rel, ctx.today()))
    throw OpError("locked", *reason, rel);
  const Json& current = member(*source, rel);
  if (current.is_null()) return std::nullopt;
  const Json& to = argValue(args, "to");
  Json fields = Json::object();
  if (current.is_array()) {
    Json kept = Json::array();
    if (!to.is_null())
      for (const auto& v : current)
        if (v != to) kept.push_back(v);
    // Equal sizes mean nothing was taken out. With three targets and one match, kept has 2 and is
    // saved; with no match it has 3 and the call ends.
    if (kept.size() == current.size()) return std::nullopt;
    fields[rel] = kept;
  } else {
    if (!to.is_null() && current != to) return std::nullopt;
    fields[rel] = util::undefinedValue();
  }
  ctx.patch(from, fields);
  ctx.log("unlinked", from, "Removed " + util::toLowerAscii(fieldLabel(type, rel)));
  return std::nullopt;
}

// ---------------------------------------------------------------- body.set

std::optional<Outcome> bodySet(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = ctx.must(id);
  if (!util::isPageLike(*rec)) throw OpError("invalid", "Only pages have a body");
  const std::string text = argText(args, "body");
  // The limit counts UTF-16 units, 1024 times 1024 of them, not bytes.
  if (util::utf16Length(text) > 1048576) throw OpError("invalid", "A page is limited to 1 MB", "body");
  auto current = ctx.body(id);
  if (current && *current == text) return std::nullopt;
  // Empty text for a page without a body doesn't create one.
  if (!current && text.empty()) return std::nullopt;
  ctx.setBody(id, text);
  Json fields = Json::object();
  // Once agent/wiki writes the page, its seeded mark goes; other writers leave it in place.
  if (stringMember(ctx.env.actor, "who") == "agent/wiki" && member(*rec, "seeded") == Json(true))
    fields["seeded"] = util::undefinedValue();
  // Runs with empty fields too, with stamping on, unlike the patches in refile.
  ctx.patch(id, fields);
  ctx.log("edited", id, "Edited " + title(ctx, *rec));
  return std::nullopt;
}

}  // namespace

// The list before the handler names arguments with ids of new records. page.create has two, as the
// bound folder of a place or project gets its id from the caller.
void registerPageOps(Registry& r) {
  const std::vector<std::string> allIntake = {"web", "cli", "agent-intake", "import", "wiki-intake"};
  r.add({"page.create", "Create", Mode::Offline, true, false, allIntake, false, {"id", "boundFolderId"},
         pageCreate});
  r.add({"prop.set", "Edit", Mode::Offline, true, false, allIntake, false, {}, propSet});
  r.add({"page.rename", "Rename", Mode::Online, true, false, {"web", "cli", "agent-intake", "wiki-intake"},
         false, {}, pageRename});
  r.add({"key.change", "Change handle", Mode::Online, true, false, {"web", "cli"}, false, {}, keyChange});
  r.add({"page.archive", "Archive", Mode::Offline, true, false, {"web", "cli"}, false, {}, pageArchive});
  r.add({"page.restore", "Restore", Mode::Offline, true, false, {"web", "cli"}, false, {}, pageRestore});
  r.add({"delete", "Delete", Mode::Online, true, true, {"web", "cli"}, false, {}, deleteRecord});
  r.add({"link", "Link", Mode::Offline, true, false, allIntake, false, {}, linkRecords});
  r.add({"unlink", "Unlink", Mode::Offline, true, false, {"web", "cli", "agent-intake", "wiki-intake"},
         false, {}, unlinkRecords});
  r.add({"body.set", "Edit", Mode::Offline, true, false, {"web", "cli", "agent-intake", "wiki-intake"},
         false, {}, bodySet});
}

}  // namespace sarn::ops
