// Folders and filing, items and their facets, and the composite ops
// (settings.set, manual.apply, agent.apply, view.bulk).
#include <gtest/gtest.h>

#include "ops/folder_delete.h"
#include "ops_fixture.h"

namespace sarn::ops {
namespace {

using testing::actor;
using testing::item;
using testing::Vault;

// Checks the ops on folders, pages, items, links and settings by running requests against a seeded
// vault and reading back records, toasts, activity texts and refusals. Each test builds its own
// vault, and steps within one vault build on each other, so a later expectation can rest on an
// earlier rename or create. Refusals go through the fixture's fail, which also checks that the
// state was left alone. The helper here builds folder.create arguments in the notes tree and
// leaves out the parent key when it is null, which makes a top-level folder.
Json folder(const std::string& id, const std::string& title, const Json& parent = Json()) {
  Json a = {{"id", id}, {"tree", "notes"}, {"title", title}};
  if (!parent.is_null()) a["parent"] = parent;
  return a;
}

// All rows share one vault and run in order. The two folders made first are what the duplicate,
// self-move and "Already here." rows rely on, so reordering or dropping them changes which refusal
// comes back.
TEST(FolderOps, CreateRenameMoveRefusals) {
  Vault v;
  v.run("folder.create", folder("folder:trips", "Trips"));
  v.run("folder.create", folder("folder:rome", "Rome", "folder:trips"));
  struct Case {
    // An empty message marks a row that must succeed. Only the rename of folder:rome to "rome"
    // does, and it shows that a folder doesn't clash with its own title when just the case
    // changes.
    std::string op;
    Json args;
    std::string code, message;
  } cases[] = {
      {"folder.create", {{"id", "folder:x"}, {"tree", "misc"}, {"title", "X"}}, "invalid", "Pick Notes or Wiki"},
      {"folder.create", folder("note:x", "X"), "invalid", "Bad folder id"},
      {"folder.create", folder("folder:x", "X", "folder:wiki-topics"), "invalid", "Folders stay in Notes."},
      {"folder.create", folder("folder:x", "Topics"), "duplicate-title", "A folder called Topics exists here."},
      {"folder.create", folder("folder:x", "a/b"), "invalid", "Folder names can't contain /."},
      {"folder.create", folder("folder:x", "  "), "invalid", "Name can't be empty."},
      {"folder.create", folder("folder:trips", "Other"), "invalid", "folder:trips already exists"},
      {"folder.rename", {{"id", "folder:notes-inbox"}, {"title", "In"}}, "locked", "Captures land here."},
      {"folder.rename", {{"id", "folder:nope"}, {"title", "In"}}, "not-found", "folder not found"},
      {"folder.rename", {{"id", "folder:rome"}, {"title", "rome"}}, "", ""},
      {"folder.move", {{"id", "folder:trips"}}, "locked", "Folders live inside Notes or Wiki."},
      {"folder.move", {{"id", "folder:trips"}, {"parent", "folder:none"}}, "locked", "Target folder not found."},
      {"folder.move", {{"id", "folder:trips"}, {"parent", "folder:wiki-business"}}, "locked", "Folders stay in Notes."},
      {"folder.move", {{"id", "folder:trips"}, {"parent", "folder:rome"}}, "locked", "A folder can't move into itself."},
      {"folder.move", {{"id", "folder:rome"}, {"parent", "folder:trips"}}, "invalid", "Already here."},
  };
  for (const auto& c : cases) {
    if (c.message.empty()) {
      v.run(c.op, c.args);
      continue;
    }
    // The refusal is matched on code as well as text, because the same code covers many causes:
    // "locked" stands for a missing target, the wrong tree and a move into the folder's own child.
    OpError e = v.fail(c.op, c.args);
    EXPECT_EQ(e.code, c.code) << c.args.dump();
    EXPECT_EQ(e.message, c.message) << c.args.dump();
  }
  // Proves that the one accepted row took effect. The moves below then use the lower-case title in
  // their texts.
  EXPECT_EQ(v.rec("folder:rome")["title"], "rome");
  EXPECT_EQ(v.rec("folder:rome")["dir"], "rome");
  ExecResult r = v.run("folder.move", {{"id", "folder:rome"}, {"parent", "folder:notes-ideas"}});
  EXPECT_EQ(v.rec("folder:rome")["parent"], "folder:notes-ideas");
  // The toast leaves out the word "folder", while the activity line below includes it.
  EXPECT_EQ(r.result["toast"]["text"], "Moved rome to Ideas");
  EXPECT_EQ(r.result["activity"][0]["text"], "Moved folder rome to Ideas");
  // Moving the child out leaves the former parent's directory name as it was.
  EXPECT_EQ(v.rec("folder:trips")["dir"], "trips");
}

// Creating a project with a boundFolderId also makes that folder and ties it to the project. From
// then on rename, move and delete on the folder are refused with a text that names the owner, here
// Boat, and says how the change has to be made.
TEST(FolderOps, BoundFoldersBelongToTheirRecord) {
  Vault v;
  v.run("page.create", {{"id", "project:p"}, {"type", "project"}, {"title", "Boat"}, {"boundFolderId", "folder:bp"}});
  EXPECT_EQ(v.fail("folder.rename", {{"id", "folder:bp"}, {"title", "X"}}).message,
            "Belongs to Boat. Rename the project instead.");
  EXPECT_EQ(v.fail("folder.move", {{"id", "folder:bp"}, {"parent", "folder:notes-ideas"}}).message,
            "Belongs to Boat. It moves with it.");
  OpError e = v.fail("folder.delete", {{"id", "folder:bp"}});
  EXPECT_EQ(e.code, "locked");
  EXPECT_EQ(e.message, "Belongs to Boat. Delete the project instead.");
}

// Contents go to the parent of the deleted folder if it has one. A top-level folder has none, so
// its notes go to the Inbox, since a note needs a folder, and its subfolders go to the top level
// with a null parent.
TEST(FolderOps, DeleteMovesContentsAndExplainsWhere) {
  struct Case {
    // The counts drive both the wording and the setup. With 2 notes, 1 folder and nested set,
    // everything shares one destination, so the text reads "Its 2 notes and 1 folder move to
    // Ideas." With 1 note and 2 folders at the top level the destinations differ, and the sentence
    // names both. A count of zero is left out, and a count of one takes the singular.
    int notes, folders;
    bool nested;
    std::string confirmation, log;
  } cases[] = {
      {0, 0, false, "Delete Trips?", "Deleted folder Trips"},
      {1, 0, false, "Delete Trips? Its 1 note moves to Notes › Inbox.", "Delete Trips. Its 1 note moves to Notes › Inbox."},
      {2, 1, true, "Delete Trips? Its 2 notes and 1 folder move to Ideas.", "Delete Trips. Its 2 notes and 1 folder move to Ideas."},
      {1, 2, false, "Delete Trips? Its 1 note moves to Notes › Inbox and its 2 folders to Notes.",
       "Delete Trips. Its 1 note moves to Notes › Inbox and its 2 folders to Notes."},
      {0, 1, false, "Delete Trips? Its 1 folder moves to Notes.", "Delete Trips. Its 1 folder moves to Notes."},
  };
  // Every row gets a fresh vault, because the rows reuse folder:trips, note:n0 and folder:c0.
  for (const auto& c : cases) {
    Vault v;
    v.run("folder.create", folder("folder:trips", "Trips", c.nested ? Json("folder:notes-ideas") : Json()));
    for (int i = 0; i < c.notes; ++i)
      v.run("page.create", {{"id", "note:n" + std::to_string(i)}, {"type", "note"}, {"title", "N" + std::to_string(i)},
                            {"folder", "folder:trips"}});
    for (int i = 0; i < c.folders; ++i)
      v.run("folder.create", folder("folder:c" + std::to_string(i), "C" + std::to_string(i), "folder:trips"));
    // The plan has to be read before the delete runs, while the folder and its contents are still
    // there to be counted.
    EXPECT_EQ(planFolderDelete(*v.state, "folder:trips").confirmation, c.confirmation);
    ExecResult r = v.run("folder.delete", {{"id", "folder:trips"}});
    EXPECT_TRUE(v.rec("folder:trips").is_null());
    // The activity entry says where the contents went, while the toast is the same short text for
    // every row.
    EXPECT_EQ(r.result["activity"][0]["text"], c.log);
    EXPECT_EQ(r.result["toast"]["text"], "Deleted folder Trips");
    std::string dest = c.nested ? "folder:notes-ideas" : "folder:notes-inbox";
    for (int i = 0; i < c.notes; ++i) EXPECT_EQ(v.rec("note:n" + std::to_string(i))["body"]["folder"], dest);
    // A null Json is the expected parent of a subfolder that has moved to the top level.
    for (int i = 0; i < c.folders; ++i)
      EXPECT_EQ(v.rec("folder:c" + std::to_string(i))["parent"], c.nested ? Json("folder:notes-ideas") : Json());
    // Navigation goes to the folder that took the contents, or to the Notes root when there was no
    // parent, even though the notes themselves went to the Inbox.
    EXPECT_EQ(r.result["nav"], c.nested ? "#/notes/f/notes-ideas" : "#/notes");
  }
}

// Several pages move in one request and share one toast with the count. An empty list is refused
// rather than treated as a move of nothing, and a note can't leave the notes tree.
TEST(FolderOps, PageMove) {
  Vault v;
  v.run("page.create", {{"id", "note:a"}, {"type", "note"}, {"title", "A"}});
  v.run("page.create", {{"id", "note:b"}, {"type", "note"}, {"title", "B"}});
  ExecResult r = v.run("page.move", {{"folder", "folder:notes-ideas"}, {"ids", Json::array({"note:a", "note:b"})}});
  EXPECT_EQ(v.rec("note:a")["body"]["folder"], "folder:notes-ideas");
  // The stamp is the request's time, which the fixture holds fixed.
  EXPECT_EQ(v.rec("note:a")["updated"], "2026-10-20T10:00:00");
  EXPECT_EQ(r.result["toast"]["text"], "Moved 2 pages to Ideas");
  EXPECT_EQ(v.fail("page.move", {{"folder", "folder:notes-ideas"}, {"ids", Json::array()}}).message, "Nothing to move");
  OpError e = v.fail("page.move", {{"folder", "folder:wiki-topics"}, {"ids", Json::array({"note:a"})}});
  EXPECT_EQ(e.code, "locked");
  EXPECT_EQ(e.message, "Notes stay in Notes.");
  EXPECT_EQ(v.fail("page.move", {{"folder", "folder:notes-ideas"}, {"ids", Json::array({"settings:main"})}}).message,
            "Only pages and folders move between folders");
}

TEST(ItemOps, CreateRenameFacetsAndDelete) {
  Vault v;
  ExecResult r = v.run("item.create", {{"id", "todo:t"}, {"title", " Call  Ana "},
                                       {"facets", {{"task", {{"status", "todo"}, {"done", nullptr}}}}}});
  EXPECT_EQ(v.rec("todo:t")["title"], "Call Ana");
  EXPECT_EQ(v.rec("todo:t")["slug"], "t");
  EXPECT_EQ(r.result["toast"]["text"], "Created Call Ana");
  EXPECT_EQ(v.fail("item.create", {{"id", "folder:x"}, {"title", "X"}}).message, "Bad id");
  EXPECT_EQ(v.fail("item.create", {{"id", "todo:x"}, {"title", ""}}).message, "Name can't be empty");
  // An item has to carry at least one facet, so a bare title isn't enough. The same rule explains
  // why removing the last facet further down deletes the record.
  EXPECT_EQ(v.fail("item.create", {{"id", "todo:x"}, {"title", "X"}}).message,
            "todo:x needs a body, task, time or reminder; remove it with item.delete");
  EXPECT_EQ(v.fail("item.rename", {{"id", "person:me"}, {"title", "X"}}).message, "Me isn't a todo, event or note");

  v.run("item.rename", {{"id", "todo:t"}, {"title", "Call Bor"}});
  EXPECT_EQ(v.rec("todo:t")["title"], "Call Bor");
  // The facet's value holds only the folder. The text travels in the separate body argument and is
  // kept beside the record, which is why it is read with v.body.
  r = v.run("item.addFacet", {{"id", "todo:t"}, {"facet", "body"}, {"value", {{"folder", "folder:notes-inbox"}}}, {"body", "hi"}});
  EXPECT_EQ(*v.body("todo:t"), "hi");
  EXPECT_EQ(r.result["activity"][0]["text"], "Added a note");
  // The existing facet is what gets reported, although the folder "x" isn't a folder id either.
  EXPECT_EQ(v.fail("item.addFacet", {{"id", "todo:t"}, {"facet", "body"}, {"value", {{"folder", "x"}}}}).message,
            "It already has a body");
  EXPECT_EQ(v.fail("item.addFacet", {{"id", "todo:t"}, {"facet", "colour"}}).message, "colour is not a facet");
  r = v.run("item.removeFacet", {{"id", "todo:t"}, {"facet", "body"}});
  // Removing the facet drops the stored text too. The item itself survives because its task facet
  // is still there.
  EXPECT_FALSE(v.body("todo:t"));
  EXPECT_EQ(r.result["activity"][0]["text"], "Removed the note Call Bor");
  // Removing the last living facet removes the item.
  r = v.run("item.removeFacet", {{"id", "todo:t"}, {"facet", "task"}});
  // With the body already gone, task was the last facet, so the whole record goes and the toast
  // speaks of a deletion.
  EXPECT_TRUE(v.rec("todo:t").is_null());
  EXPECT_EQ(r.result["toast"]["text"], "Deleted Call Bor");

  // The event is put straight into the state, without running an op. Its source of "google" is
  // what makes the delete and the rename below fail.
  v.put(item("event:g", "Sync", {{"time", {{"start", "2026-10-21T09:00"}, {"end", "2026-10-21T10:00"},
                                           {"allDay", false}, {"source", "google"}}}}));
  EXPECT_EQ(v.fail("item.delete", {{"id", "event:g"}}).message, "Events from Google Calendar are changed there.");
  EXPECT_EQ(v.fail("item.rename", {{"id", "event:g"}, {"title", "X"}}).code, "forbidden");
}

TEST(ItemOps, LinkSetContextAndLinks) {
  Vault v;
  v.run("page.create", {{"id", "project:p"}, {"type", "project"}, {"title", "Boat"}, {"boundFolderId", "folder:bp"}});
  v.run("page.create", {{"id", "place:h"}, {"type", "place"}, {"title", "House"}, {"boundFolderId", "folder:bh"}});
  v.put(item("todo:t", "Paint", {{"task", {{"status", "todo"}, {"done", nullptr}}}}));
  v.run("link.set", {{"id", "todo:t"}, {"context", "project:p"}});
  EXPECT_EQ(v.rec("todo:t")["links"], Json::parse(R"({"project":"project:p"})"));
  // An item has one context at a time: setting the place takes the project link away, as the
  // comparison of the whole links object shows.
  v.run("link.set", {{"id", "todo:t"}, {"context", "place:h"}});
  EXPECT_EQ(v.rec("todo:t")["links"], Json::parse(R"({"place":"place:h"})"));
  // The same person given twice is stored once.
  v.run("link.set", {{"id", "todo:t"}, {"links", {{"people", Json::array({"person:me", "person:me"})}}}});
  EXPECT_EQ(v.rec("todo:t")["links"]["people"], Json::array({"person:me"}));
  // Null clears a link. Once the last one is gone the links key itself is removed, so an item
  // without links has no empty object left behind.
  v.run("link.set", {{"id", "todo:t"}, {"context", nullptr}, {"links", {{"people", nullptr}}}});
  EXPECT_FALSE(v.rec("todo:t").contains("links"));
  // The rows cover the wrong kind of target, a missing target, an unknown link name and a bad
  // time. A time of 5 is refused because the link is to a project and not a recording; a time of
  // -1 is refused for its range, even with no about link given.
  struct Case {
    Json args;
    std::string message;
  } cases[] = {
      {{{"id", "todo:t"}, {"context", "person:me"}}, "A context is a project or a place"},
      {{{"id", "todo:t"}, {"context", "project:none"}}, "Linked record not found"},
      {{{"id", "todo:t"}, {"links", {{"colour", "x"}}}}, "colour is not a link"},
      {{{"id", "todo:t"}, {"links", {{"project", 5}}}}, "project is not a time"},
      {{{"id", "todo:t"}, {"links", {{"people", "project:p"}}}}, "That can't be the people"},
      {{{"id", "todo:t"}, {"links", {{"about", "mail:bad"}}}}, "Linked record not found"},
      {{{"id", "todo:t"}, {"links", {{"about", "project:p"}, {"aboutAt", 5}}}}, "A time only goes with a recording"},
      {{{"id", "todo:t"}, {"links", {{"aboutAt", -1}}}}, "Bad time in the recording"},
  };
  for (const auto& c : cases) EXPECT_EQ(v.fail("link.set", c.args).message, c.message) << c.args.dump();
  // A mail id of this form is accepted though the test makes no record for it, whereas "mail:bad"
  // above was refused as not found.
  v.run("link.set", {{"id", "todo:t"}, {"links", {{"about", "mail:t_abcdefghijklmnop"}}}});
  EXPECT_EQ(v.rec("todo:t")["links"]["about"], "mail:t_abcdefghijklmnop");
}

// Goes through the ops that take a path, a list of changes or a list of calls. The note written by
// manual.apply is edited by the agent and finally deleted in bulk, so these sections have to stay
// in this order.
TEST(CompositeOps, SettingsManualAgentAndBulk) {
  Vault v;
  // A dotted path reaches into a nested object and changes just that key; the check on the owner
  // below shows that its sibling keeps its value.
  v.run("settings.set", {{"path", "business.name"}, {"value", "Sarn"}});
  // Payment terms are whole numbers, so 14.4 is stored as 14.
  v.run("settings.set", {{"path", "paymentTerms"}, {"value", 14.4}});
  // Names are trimmed before duplicates are dropped. " Design " and "Design" therefore become one
  // entry, and the order of first appearance is kept.
  ExecResult r = v.run("settings.set", {{"path", "categories"}, {"value", Json::array({" Design ", "Rent", "Design"})}});
  Json s = v.rec("settings:main");
  EXPECT_EQ(s["business"]["name"], "Sarn");
  EXPECT_EQ(s["business"]["owner"], "");
  EXPECT_EQ(s["paymentTerms"], 14);
  EXPECT_EQ(s["categories"], Json::array({"Design", "Rent"}));
  EXPECT_EQ(r.result["activity"][0]["text"], "Changed categories");
  EXPECT_EQ(r.result["activity"][0]["verb"], "settings");
  OpError e = v.fail("settings.set", {{"path", "theme"}, {"value", "dark"}});
  EXPECT_EQ(e.message, "Unknown setting theme");
  // The field names the faulty argument, path, and not the unknown setting.
  EXPECT_EQ(e.field, "path");
  // A negative number gets the same text as something that isn't a number.
  EXPECT_EQ(v.fail("settings.set", {{"path", "ddv.threshold"}, {"value", -1}}).message, "Enter a number");
  EXPECT_EQ(v.fail("settings.set", {{"path", "categories"}, {"value", Json::array({" "})}}).message, "Categories are names");

  // manual.apply restores records exactly as given.
  Json n = item("note:x", "Outside", {{"body", {{"folder", "folder:notes-inbox"}}}});
  r = v.run("manual.apply", {{"changes", Json::array({{{"kind", "rec"}, {"id", "note:x"}, {"after", n}},
                                                      {{"kind", "body"}, {"id", "note:x"}, {"after", "text"}}})}},
            actor("manual"));
  // The whole record is compared, stamps included. They still read 2026-10-19 as the item helper
  // set them, so the op didn't put the request's time over them.
  EXPECT_EQ(v.rec("note:x"), n);
  EXPECT_FALSE(r.result["undoable"].get<bool>());

  // agent.apply checks the actor and the agent's roles.
  EXPECT_EQ(v.fail("agent.apply", {{"calls", Json::array({{{"op", "body.set"}}})}}).message,
            "Only the agent intake applies agent submissions");
  // The right actor gets past the check above, and then the empty list is what is refused.
  EXPECT_EQ(v.fail("agent.apply", {{"calls", Json::array()}}, actor("agent/claude")).message, "Nothing to apply");
  EXPECT_EQ(v.fail("agent.apply", {{"calls", Json::array({{{"op", "delete"}, {"args", {{"id", "note:x"}}}}})}},
                   actor("agent/claude")).message,
            "Agents can't run delete");
  // The same agent that may not run delete may run body.set. The summary of 250 letters becomes
  // the toast, cut to 200.
  r = v.run("agent.apply", {{"calls", Json::array({{{"op", "body.set"}, {"args", {{"id", "note:x"}, {"body", "new"}}}}})},
                            {"summary", std::string(250, 's')}},
            actor("agent/claude"));
  EXPECT_EQ(r.result["toast"]["text"].get<std::string>().size(), 200u);

  // view.bulk runs allowed steps as one request.
  v.run("page.create", {{"id", "note:a"}, {"type", "note"}, {"title", "A"}});
  EXPECT_EQ(v.fail("view.bulk", {{"steps", Json::array()}}).message, "Nothing selected");
  // A step is checked for its id before anything is run.
  EXPECT_EQ(v.fail("view.bulk", {{"steps", Json::array({{{"op", "page.create"}, {"args", {{"type", "note"}}}}})}}).message,
            "page.create needs id");
  // With an id present the step gets past the previous check and is now forbidden as a kind of
  // create that can't run in bulk. Its lack of a title isn't what is reported.
  e = v.fail("view.bulk", {{"steps", Json::array({{{"op", "page.create"},
                                                   {"args", {{"id", "note:q"}, {"boundFolderId", "folder:q"}}}}})}});
  EXPECT_EQ(e.code, "forbidden");
  EXPECT_EQ(e.message, "Create can't run on several at once");
  // Delete is kept out of view.bulk and is accepted by the separate op used below.
  EXPECT_EQ(v.fail("view.bulk", {{"steps", Json::array({{{"op", "delete"}, {"args", {{"id", "note:a"}}}}})}}).message,
            "Use view.bulkOnline");
  // Both notes go in one request, which yields one toast and one undo.
  r = v.run("view.bulkOnline", {{"steps", Json::array({{{"op", "delete"}, {"args", {{"id", "note:a"}}}},
                                                        {{"op", "delete"}, {"args", {{"id", "note:x"}}}}})},
                                {"label", "Delete\u0007 two notes that were never needed at all, really"}});
  EXPECT_TRUE(v.rec("note:a").is_null());
  EXPECT_TRUE(v.rec("note:x").is_null());
  // The control character is gone and the label is cut to 39 characters plus the ellipsis, 40 in
  // all.
  EXPECT_EQ(r.result["toast"]["text"], "Delete two notes that were never needed…");
  EXPECT_TRUE(r.result["toast"]["undo"].get<bool>());
}

}  // namespace
}  // namespace sarn::ops
