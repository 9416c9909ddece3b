/*
 * Works out, without changing the state, what would move if a folder were deleted, and words the
 * confirmation to match. One pass over the records collects the direct contents; pages then get a
 * destination through a chain of fallbacks, while child folders go to the parent or the tree's top
 * level. The text is built last because it depends on both the counts and the chosen destination.
 */
#include "ops/folder_delete.h"

#include <algorithm>

#include "ops/support.h"

namespace sarn::ops {

using util::member;
using util::stringMember;

namespace {
std::string titleOf(const Json& folder) {
  std::string t = stringMember(folder, "title");
  return t.empty() ? stringMember(folder, "dir") : t;
}
}  // namespace

FolderDeletePlan planFolderDelete(const VaultState& state, const std::string& folderId) {
  FolderDeletePlan plan;
  const Json* folder = state.record(folderId);
  // An unknown id yields an empty plan, with an empty confirmation too.
  if (!folder) return plan;
  const std::string tree = stringMember(*folder, "tree");
  const std::string parent = stringMember(*folder, "parent");
  for (const auto& [id, rec] : state.recs()) {
    if (util::recType(*rec) == "folder") {
      // Only direct children count; deeper descendants stay attached to their own folders.
      if (stringMember(*rec, "parent") == folderId) plan.folders.push_back(id);
    } else if (stringMember(*rec, "folder") == folderId ||
               (util::hasFacet(*rec, "body") && stringMember((*rec)["body"], "folder") == folderId)) {
      plan.pages.push_back(id);
    }
  }
  // The page destination: the parent, else the tree's landing folder, else the
  // first unlocked root folder of the tree by title.
  RecordPtr destination = parent.empty() ? nullptr : util::recordPtr(state, parent);
  if (!destination) {
    RecordPtr landing = util::folderByRole(state, tree == "wiki" ? "topics" : "inbox");
    // The landing folder can be the one being deleted, so it is ruled out here and the search goes
    // on to the roots.
    if (landing && stringMember(*landing, "id") != folderId) destination = landing;
  }
  if (!destination) {
    std::vector<RecordPtr> roots;
    for (const auto& f : recordsOfType(state, "folder"))
      if (stringMember(*f, "tree") == tree && member(*f, "parent").is_null() &&
          member(*f, "locked") != Json(true) && stringMember(*f, "id") != folderId)
        roots.push_back(f);
    // Titles compare byte by byte, so uppercase ASCII sorts before lowercase.
    std::stable_sort(roots.begin(), roots.end(), [](const RecordPtr& a, const RecordPtr& b) {
      return titleOf(*a) < titleOf(*b);
    });
    if (!roots.empty()) destination = roots.front();
  }
  if (destination) plan.destination = stringMember(*destination, "id");

  const std::string title = titleOf(*folder);
  const std::string treeWord = tree == "wiki" ? "Wiki" : "Notes";
  const std::string p = tree == "wiki" ? "page" : "note";
  const std::size_t np = plan.pages.size(), nf = plan.folders.size();
  if (np == 0 && nf == 0) {
    plan.confirmation = "Delete " + title + "?";
    return plan;
  }
  const std::string pagesText = np == 1 ? "1 " + p : std::to_string(np) + " " + p + "s";
  const std::string foldersText = nf == 1 ? "1 folder" : std::to_string(nf) + " folders";
  RecordPtr parentFolder = parent.empty() ? nullptr : util::recordPtr(state, parent);
  // F is where the folders go, D where the pages go; without a parent record, F is just the tree
  // word.
  const std::string F = parentFolder ? titleOf(*parentFolder) : treeWord;
  std::string D = treeWord;
  if (destination) {
    if (parentFolder && stringMember(*destination, "id") == parent)
      D = titleOf(*destination);
    else
      D = treeWord + " › " + titleOf(*destination);
  }
  // One destination suffices when only one kind moves or both go to the same place: "Its 2 notes
  // and 1 folder move to Work." Otherwise each is named: "Its 2 notes move to Notes › Inbox and
  // its 1 folder to Notes."
  if (np == 0 || nf == 0 || D == F) {
    std::string what = np && nf ? pagesText + " and " + foldersText : np ? pagesText : foldersText;
    std::string where = np ? D : F;
    std::string verb = np + nf > 1 ? "move" : "moves";
    plan.confirmation = "Delete " + title + "? Its " + what + " " + verb + " to " + where + ".";
  } else {
    std::string verb = np > 1 ? "move" : "moves";
    plan.confirmation =
        "Delete " + title + "? Its " + pagesText + " " + verb + " to " + D + " and its " + foldersText +
        " to " + F + ".";
  }
  return plan;
}

}  // namespace sarn::ops
