// Folders and filing: folder.create, folder.rename, folder.move,
// folder.delete, page.move.
#include <algorithm>

#include "ops/args.h"
#include "ops/engine.h"
#include "ops/folder_delete.h"
#include "ops/rules.h"
#include "ops/support.h"

namespace sarn::ops {

using util::member;
using util::stringMember;

namespace {

std::string treeName(const std::string& tree) { return tree == "wiki" ? "Wiki" : "Notes"; }

// Looks up the record the folder is bound to. typeLabel is written only when that record is found;
// a bind that finds nothing returns an empty title, which folderBlocks takes as no owner.
std::string boundOwnerTitle(const ExecContext& ctx, const Json& folder, std::string& typeLabel) {
  RecordPtr owner = ctx.get(stringMember(folder, "bind"));
  if (!owner) return "";
  typeLabel = util::toLowerAscii(util::typeLabel(util::recType(*owner)));
  return util::displayTitle(*ctx.state, owner.get(), ctx.today());
}

// Locked and bound folders refuse renames, moves and deletes.
void folderBlocks(const ExecContext& ctx, const Json& folder, const std::string& action,
                  const std::string& field) {
  if (auto locked = util::lockedRoleMessage(folder)) throw OpError("locked", *locked, field);
  if (!stringMember(folder, "bind").empty()) {
    std::string label;
    std::string owner = boundOwnerTitle(ctx, folder, label);
    // With no owner title to name, the binding blocks nothing: a folder whose owner can't be found
    // can be renamed and moved like a free one.
    if (owner.empty()) return;
    if (action == "rename")
      throw OpError("locked", "Belongs to " + owner + ". Rename the " + label + " instead.", field);
    if (action == "delete")
      throw OpError("locked", "Belongs to " + owner + ". Delete the " + label + " instead.", field);
    throw OpError("locked", "Belongs to " + owner + ". It moves with it.", field);
  }
}

std::string folderTitle(const Json& folder) {
  std::string t = stringMember(folder, "title");
  return t.empty() ? stringMember(folder, "dir") : t;
}

// Makes a folder under an id the caller supplies. The checks and the name rule run before
// ctx.create, so a refused request changes nothing.
std::optional<Outcome> folderCreate(ExecContext& ctx, const Json& args) {
  const std::string tree = argText(args, "tree");
  if (tree != "notes" && tree != "wiki") throw OpError("invalid", "Pick Notes or Wiki", "tree");
  const std::string id = argText(args, "id");
  if (!util::isIdentifier(id) || util::typeOfId(id) != "folder")
    throw OpError("invalid", "Bad folder id", "id");
  const std::string parent = argText(args, "parent");
  // An empty parent means the top of the tree and skips this check. Otherwise the parent has to be
  // a folder of the same tree; a notes folder can't be made under a wiki one.
  if (!parent.empty()) {
    RecordPtr p = ctx.get(parent);
    if (!p || util::recType(*p) != "folder" || stringMember(*p, "tree") != tree)
      throw OpError("invalid", "Folders stay in " + treeName(tree) + ".", "parent");
  }
  // The last argument is the id of the folder being named. It is empty here because the folder has
  // no record yet; folderRename passes its own id.
  const std::string title = rules::folderNameRule(*ctx.state, parent, argText(args, "title"), "");
  Json rec = Json::object();
  rec["id"] = id;
  rec["type"] = "folder";
  rec["slug"] = util::keyOf(id);
  rec["title"] = title;
  rec["tree"] = tree;
  // A top-level folder stores null as its parent, not an empty string; folderDelete writes the
  // same form when it lifts children to the top.
  rec["parent"] = parent.empty() ? Json() : Json(parent);
  rec["dir"] = rules::uniqueDir(*ctx.state, parent, tree, title, "");
  rec["locked"] = false;
  ctx.create(rec);
  ctx.log("created", id, "Created folder " + title);
  Outcome o = Outcome::toast("Created folder " + title);
  o.nav = util::routeOf(*ctx.state, ctx.get(id).get());
  return o;
}

// Changes the title alone: dir stays as it was, whereas moveFolder works out a new one. An
// unchanged title returns nothing, with no patch and no log line.
std::optional<Outcome> folderRename(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr folder = ctx.must(id, "folder");
  folderBlocks(ctx, *folder, "rename", "title");
  const std::string parent = stringMember(*folder, "parent");
  const std::string title = rules::folderNameRule(*ctx.state, parent, argText(args, "title"), id);
  const std::string old = stringMember(*folder, "title");
  if (title == old) return std::nullopt;
  ctx.patch(id, Json{{"title", title}});
  ctx.log("renamed", id, "Renamed folder " + old + " to " + title);
  return Outcome::toast("Renamed to " + title);
}

// Checks a folder move; returns the target folder.
RecordPtr checkFolderMove(ExecContext& ctx, const Json& folder, const std::string& parent) {
  folderBlocks(ctx, folder, "move", "parent");
  if (parent.empty()) throw OpError("locked", "Folders live inside Notes or Wiki.", "parent");
  RecordPtr target = ctx.get(parent);
  if (!target || util::recType(*target) != "folder")
    throw OpError("locked", "Target folder not found.", "parent");
  const std::string tree = stringMember(folder, "tree");
  if (stringMember(*target, "tree") != tree)
    throw OpError("locked", "Folders stay in " + treeName(tree) + ".", "parent");
  const std::string id = stringMember(folder, "id");
  // Refuses a target that lies inside the moved folder, which would make the parent chain a loop.
  // With B inside A, moving A into B finds A in the chain of B and stops.
  for (const auto& f : util::folderChain(*ctx.state, parent))
    if (stringMember(*f, "id") == id) throw OpError("locked", "A folder can't move into itself.", "parent");
  if (stringMember(folder, "parent") == parent) throw OpError("invalid", "Already here.", "parent");
  // Called for its check on the title under the new parent; the name it returns is not used, as a
  // move keeps the title.
  rules::folderNameRule(*ctx.state, parent, stringMember(folder, "title"), id);
  return target;
}

// Expects checkFolderMove to have passed. Parent and dir go in one patch, because dir is made
// unique under the parent and the old one may be taken there.
void moveFolder(ExecContext& ctx, const Json& folder, const std::string& parent) {
  const std::string id = stringMember(folder, "id");
  ctx.patch(id, Json{{"parent", parent},
                     {"dir", rules::uniqueDir(*ctx.state, parent, stringMember(folder, "tree"),
                                              folderTitle(folder), id)}});
}

std::optional<Outcome> folderMove(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr folder = ctx.must(id, "folder");
  const std::string parent = argText(args, "parent");
  RecordPtr target = checkFolderMove(ctx, *folder, parent);
  moveFolder(ctx, *folder, parent);
  const std::string title = folderTitle(*folder), to = folderTitle(*target);
  ctx.log("moved", id, "Moved folder " + title + " to " + to);
  return Outcome::toast("Moved " + title + " to " + to);
}

std::optional<Outcome> folderDelete(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr folder = ctx.must(id, "folder");
  if (auto reason = util::deletableReason(*ctx.state, *folder)) throw OpError("locked", *reason);
  FolderDeletePlan plan = planFolderDelete(*ctx.state, id);
  // Pages need a destination, child folders don't: those go to the deleted folder's parent, which
  // may be the top of the tree.
  if (!plan.pages.empty() && plan.destination.empty())
    throw OpError("invalid", "No folder to move the pages to");
  const std::string parent = stringMember(*folder, "parent");
  for (const auto& childId : plan.folders) {
    RecordPtr child = ctx.get(childId);
    ctx.patch(childId,
              Json{{"parent", parent.empty() ? Json() : Json(parent)},
                   {"dir", rules::uniqueDir(*ctx.state, parent, stringMember(*child, "tree"),
                                            folderTitle(*child), childId)}});
  }
  for (const auto& pageId : plan.pages) {
    RecordPtr page = ctx.get(pageId);
    // A page names its folder either in its own field or inside its body facet. The patch has to
    // go to the one in use; for the facet the whole body is copied first so that its other members
    // are kept.
    if (!stringMember(*page, "folder").empty()) {
      ctx.patch(pageId, Json{{"folder", plan.destination}});
    } else {
      Json body = (*page)["body"];
      body["folder"] = plan.destination;
      ctx.patch(pageId, Json{{"body", body}});
    }
  }
  // Comes last of the changes, after child folders and pages have left, so that none of those in
  // the plan still names the removed folder.
  ctx.remove(id);
  const std::string title = folderTitle(*folder);
  std::string line = plan.confirmation;
  // Turns the confirmation question into a log statement. For a folder titled Plans, mark is 7 + 5
  // = 12, the place of the question mark in "Delete Plans?", which becomes a full stop. Looking at
  // that one place leaves a question mark inside the title alone.
  const std::size_t mark = std::string("Delete ").size() + title.size();
  if (plan.pages.empty() && plan.folders.empty())
    line = "Deleted folder " + title;
  else if (mark < line.size() && line[mark] == '?')
    line[mark] = '.';
  ctx.log("deleted", id, line);
  Outcome o = Outcome::toast("Deleted folder " + title);
  RecordPtr parentFolder = parent.empty() ? nullptr : ctx.get(parent);
  o.nav = parentFolder ? util::routeOf(*ctx.state, parentFolder.get())
                       : "#/" + stringMember(*folder, "tree");
  return o;
}

std::optional<Outcome> pageMove(ExecContext& ctx, const Json& args) {
  const std::string folderId = argText(args, "folder");
  RecordPtr target = ctx.must(folderId, "folder");
  const Json& ids = argValue(args, "ids");
  if (!ids.is_array() || ids.empty()) throw OpError("invalid", "Nothing to move", "ids");
  const std::string to = folderTitle(*target);
  std::vector<std::string> moved;
  for (const auto& idValue : ids) {
    const std::string id = idValue.is_string() ? idValue.get<std::string>() : "";
    RecordPtr rec = ctx.must(id);
    const std::string type = util::recType(*rec);
    if (type == "folder") {
      // A folder already in the target throws "Already here." from this check, while a page
      // already there is skipped below.
      checkFolderMove(ctx, *rec, folderId);
      moveFolder(ctx, *rec, folderId);
    } else {
      // A record with a body facet counts as a note whatever its type, both for the placement rule
      // and for where its folder is kept.
      bool note = util::hasFacet(*rec, "body");
      if (!util::isPage(*rec) && !note)
        throw OpError("invalid", "Only pages and folders move between folders", "ids");
      if (auto problem = rules::placementProblem(*ctx.state, note ? "note" : type, folderId))
        throw OpError("locked", *problem, "folder");
      if (note) {
        if (stringMember((*rec)["body"], "folder") == folderId) continue;
        Json body = (*rec)["body"];
        body["folder"] = folderId;
        // The false patches without stamping the record; moveFolder leaves that flag at its
        // default.
        ctx.patch(id, Json{{"body", body}}, false);
      } else {
        if (stringMember(*rec, "folder") == folderId) continue;
        ctx.patch(id, Json{{"folder", folderId}}, false);
      }
    }
    std::string title = type == "folder" ? folderTitle(*rec)
                                         : util::displayTitle(*ctx.state, rec.get(), ctx.today());
    ctx.log("moved", id, "Moved " + title + " to " + to);
    moved.push_back(title);
  }
  if (moved.empty()) return std::nullopt;
  std::string text = moved.size() == 1 ? "Moved " + moved[0]
                                       : "Moved " + std::to_string(moved.size()) + " pages";
  return Outcome::toast(text + " to " + to);
}

}  // namespace

// The list before the handler names the arguments that carry ids of new records; only
// folder.create makes one.
void registerFolderOps(Registry& r) {
  r.add({"folder.create", "New folder", Mode::Offline, true, false, {"web", "cli", "agent-intake"}, false,
         {"id"}, folderCreate});
  r.add({"folder.rename", "Rename", Mode::Online, true, false, {"web", "cli"}, false, {}, folderRename});
  r.add({"folder.move", "Move", Mode::Online, true, false, {"web", "cli"}, false, {}, folderMove});
  r.add({"folder.delete", "Delete folder", Mode::Online, true, false, {"web", "cli"}, false, {},
         folderDelete});
  r.add({"page.move", "Move", Mode::Online, true, false, {"web", "cli", "agent-intake"}, false, {},
         pageMove});
}

}  // namespace sarn::ops
