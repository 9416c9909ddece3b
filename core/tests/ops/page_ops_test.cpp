// page.create, prop.set, page.rename, key.change, archive and restore,
// delete, link and unlink, body.set.
#include <gtest/gtest.h>

#include "ops/rules.h"
#include "schemas/records.h"
#include "ops/support.h"
#include "ops_fixture.h"

namespace sarn::ops {
namespace {

using testing::item;
using testing::Vault;

// Arguments for page.create. The key names both the project and its bound folder: project("r", …)
// gives project:r and folder:b-r, the identifiers later checks look up. A key can therefore serve
// one project per vault.
Json project(const std::string& key, const std::string& title) {
  return {{"id", "project:" + key}, {"type", "project"}, {"title", title}, {"boundFolderId", "folder:b-" + key}};
}

TEST(PageCreate, Refusals) {
  Vault v;
  // This person is what the two duplicate-title rows clash with, which shows that titles are
  // compared across page types. " ACME " clashes too, so case and outer spaces don't count, yet
  // its hint keeps the typed capitals without the spaces.
  v.run("page.create", {{"id", "person:acme"}, {"type", "person"}, {"title", "Acme"}});
  struct Case {
    Json args;
    // An empty field or hint stands for an error that carries none, since the checks below use
    // value_or(""). Rows that test a project's title or rate still supply boundFolderId, so that
    // its absence can't be what is refused.
    std::string code, message, field, hint;
  } cases[] = {
      {{{"id", "widget:a"}, {"type", "widget"}, {"title", "A"}}, "invalid", "widget is not a page type", "type", ""},
      {{{"id", "topic:a"}, {"type", "project"}, {"title", "A"}}, "invalid", "Bad id", "id", ""},
      {{{"id", "note:a"}, {"type", "note"}, {"title", "A"}, {"folder", "folder:nope"}}, "invalid", "Folder not found.", "folder", ""},
      {{{"id", "note:a"}, {"type", "note"}, {"title", "A"}, {"folder", "folder:wiki-topics"}}, "invalid", "Notes stay in Notes.", "folder", ""},
      {{{"id", "topic:a"}, {"type", "topic"}, {"title", "A"}, {"folder", "folder:notes-ideas"}}, "invalid", "Wiki pages stay in the Wiki.", "folder", ""},
      {{{"id", "topic:a"}, {"type", "topic"}, {"title", "A"}, {"folder", "folder:wiki-people-organizations"}},
       "invalid", "Wiki pages go in Business, Places, Topics or your own folders.", "folder", ""},
      {{{"id", "person:a"}, {"type", "person"}, {"title", "A"}, {"folder", "folder:wiki-business"}},
       "invalid", "People live in People.", "folder", ""},
      {{{"id", "org:a"}, {"type", "org"}, {"title", "A"}, {"folder", "folder:wiki-people"}},
       "invalid", "Organizations live in People › Organizations.", "folder", ""},
      {{{"id", "project:a"}, {"type", "project"}, {"title", "A"}}, "invalid", "boundFolderId required", "boundFolderId", ""},
      {{{"id", "project:a"}, {"type", "project"}, {"title", "  "}, {"boundFolderId", "folder:x"}}, "invalid", "Name can't be empty", "title", ""},
      {{{"id", "project:a"}, {"type", "project"}, {"title", std::string(201, 'x')}, {"boundFolderId", "folder:x"}},
       "invalid", "Name is too long", "title", ""},
      {project("a", "Acme"), "duplicate-title", "A person called Acme exists", "title", "Acme · Projects"},
      {project("a", " ACME "), "duplicate-title", "A person called Acme exists", "title", "ACME · Projects"},
      {{{"id", "project:a"}, {"type", "project"}, {"title", "B"}, {"boundFolderId", "folder:x"}, {"props", {{"rate", "abc"}}}},
       "invalid", "Enter an amount like 1.234,56", "rate", ""},
  };
  for (const auto& c : cases) {
    OpError e = v.fail("page.create", c.args);
    EXPECT_EQ(e.code, c.code) << c.args.dump();
    EXPECT_EQ(e.message, c.message) << c.args.dump();
    EXPECT_EQ(e.field.value_or(""), c.field) << c.args.dump();
    EXPECT_EQ(e.hint.value_or(""), c.hint) << c.args.dump();
  }
  // The hint moves on when "{title} · {folder}" is taken too.
  v.run("page.create", project("b", "Acme · Projects"));
  // Each fail leaves the title free for the next attempt, but the project just created holds "Acme
  // · Projects", so the suggestion falls back to a number.
  EXPECT_EQ(v.fail("page.create", project("c", "Acme")).hint, "Acme 2");
}

TEST(PageCreate, ProjectsGetUniqueTagsSlugsBoundFoldersAndRotatingColours) {
  Vault v;
  ExecResult r = v.run("page.create", project("r", "Website redesign"));
  v.run("page.create", project("l", "Website launch"));
  Json a = v.rec("project:r"), b = v.rec("project:l");
  // The tag comes from the first word of the title, so the second Website project needs the suffix
  // -2. The slug uses the whole title, and the two already differ there.
  EXPECT_EQ(a["tag"], "website");
  EXPECT_EQ(b["tag"], "website-2");
  EXPECT_EQ(a["slug"], "website-redesign");
  EXPECT_EQ(b["slug"], "website-launch");
  EXPECT_EQ(a["status"], "Active");
  EXPECT_EQ(a["folder"], "folder:wiki-projects");
  EXPECT_EQ(a["color"], "blue");
  EXPECT_EQ(b["color"], "plum");
  // The folder was created along with the project under the identifier given as boundFolderId. Its
  // dir follows the project's title, while its slug matches the tail of its own identifier. The
  // bind field points back to the project.
  Json fa = v.rec("folder:b-r");
  EXPECT_EQ(fa["parent"], "folder:notes-projects");
  EXPECT_EQ(fa["dir"], "website-redesign");
  EXPECT_EQ(fa["bind"], "project:r");
  EXPECT_EQ(fa["slug"], "b-r");
  EXPECT_EQ(fa["tree"], "notes");
  EXPECT_EQ(v.rec("folder:b-l")["dir"], "website-launch");
  EXPECT_EQ(r.result["toast"]["text"], "Created project Website redesign");
  EXPECT_EQ(r.result["nav"], "#/projects/website-redesign");
  // A project starts without a body, whereas a new note gets its title as a heading.
  EXPECT_FALSE(v.body("project:r"));

  // A Done project's colour is not counted.
  v.run("prop.set", {{"id", "project:l"}, {"key", "status"}, {"value", "Done"}});
  v.run("page.create", project("x", "Garden"));
  // With project:l Done, the count is back to what it was when project:l itself was created, so
  // Garden is given plum as well.
  EXPECT_EQ(v.rec("project:x")["color"], "plum");
  // A project without a colour counts by the hash of its identifier.
  EXPECT_EQ(rules::fnv1a(""), 2166136261u);
  // One byte is one round: xor 0x61 into the offset basis, then multiply by 16777619 and keep 32
  // bits. Doing the two steps in the other order would give a different hash, and with it other
  // colours for projects that have none stored.
  EXPECT_EQ(rules::fnv1a("a"), 0xe40c292cu);
}

// A tag must start with a letter; names that start otherwise still make a
// project whose record the vault accepts.
TEST(PageCreate, ProjectNamesNotStartingWithALetterGetAValidTag) {
  struct Case {
    std::string title, tag;
  } cases[] = {
      {"2025 review", "project-2025"},
      {"3D print", "project-3d"},
      {"#1 client", "project-1"},
      {"-minus start", "minus"},
      {"2025 plan", "project-2025-2"},
      {"Élan studio", "elan"},
      {"!!!", "untitled"},
  };
  // The rows share this vault and their order matters: "2025 plan" gets project-2025-2 because
  // "2025 review" already holds project-2025. The type is put in front when the first word starts
  // with a digit; "-minus start" needs no prefix once its dash is gone, and "!!!" has nothing left
  // to use.
  Vault v;
  int n = 0;
  for (const auto& c : cases) {
    const std::string key = "p" + std::to_string(++n);
    v.run("page.create", project(key, c.title));
    Json rec = v.rec("project:" + key);
    EXPECT_EQ(rec["tag"], c.tag) << c.title;
    // validateRecord returns nothing for a record it accepts.
    EXPECT_EQ(validateRecord(rec), std::nullopt) << c.title;
  }
  // The seed supplies the rest of the document, and the live records and bodies replace its own.
  // This puts all the projects made above through the rules for a whole vault, beyond those for
  // single records.
  Json doc = seedVault();
  doc["recs"] = recordsToJson(*v.state);
  doc["bodies"] = bodiesToJson(*v.state);
  EXPECT_NO_THROW(validateVault(doc));
  v.run("page.create", {{"id", "place:h"}, {"type", "place"}, {"title", "42 Main Street"}, {"boundFolderId", "folder:ph"}});
  // The prefix follows the page's type, so a place gets place-42 where a project would get
  // project-42.
  EXPECT_EQ(v.rec("place:h")["tag"], "place-42");
}

TEST(PageCreate, WithoutAProjectsNotesFolderNoBoundFolderIsMade) {
  Vault v;
  // A change whose record is null takes the folder out of the vault, leaving new projects no
  // parent for a bound folder.
  v.state = applyChanges(v.state, {Change::rec("folder:notes-projects", Json(), Json())}, 0);
  // No boundFolderId is given and none is demanded here, while with the parent folder present the
  // same omission is refused.
  v.run("page.create", {{"id", "project:p"}, {"type", "project"}, {"title", "Solo"}});
  EXPECT_EQ(v.rec("project:p")["tag"], "solo");
  // The count is the seeded records, less the removed folder, plus the project. A bound folder
  // would make it 17.
  EXPECT_EQ(v.state->recs().size(), 16u);
}

TEST(PageCreate, NotesPeopleOrganisationsPlacesAndTopics) {
  Vault v;
  // The two spaces inside the title are collapsed into one, in the record and in the heading of
  // the body alike.
  ExecResult r = v.run("page.create", {{"id", "note:n"}, {"type", "note"}, {"title", "Trip  plan"}, {"date", "2026-10-20"}});
  Json n = v.rec("note:n");
  // A note is stored as an item whose body field holds its folder and date; the text is kept
  // apart, under v.body. No folder was given, so it goes to the inbox.
  EXPECT_EQ(n["type"], "item");
  EXPECT_EQ(n["title"], "Trip plan");
  EXPECT_EQ(n["body"], Json::parse(R"({"folder":"folder:notes-inbox","date":"2026-10-20"})"));
  EXPECT_EQ(*v.body("note:n"), "# Trip plan\n\n");
  EXPECT_EQ(r.result["nav"], "#/notes/trip-plan");
  EXPECT_EQ(r.result["toast"]["text"], "Created Trip plan");

  v.run("page.create", {{"id", "person:ana"}, {"type", "person"}, {"title", "Ana Novak"}});
  // A person's handle is the first name, so the second Ana gets ana-2.
  EXPECT_EQ(v.rec("person:ana")["handle"], "ana");
  EXPECT_EQ(v.rec("person:ana")["tags"], Json::array());
  v.run("page.create", {{"id", "person:ana2"}, {"type", "person"}, {"title", "Ana Kos"}});
  EXPECT_EQ(v.rec("person:ana2")["handle"], "ana-2");
  // An organization's handle is the whole name without its legal form: "Blue Sky LLC" gives
  // blue-sky, and "Kovač s.p." also loses its accent. "Inca Foods" guards against taking the first
  // letters of a name for the form Inc.
  struct Org {
    std::string title, handle;
  } orgs[] = {{"Acme d.o.o.", "acme"}, {"Kovač s.p.", "kovac"}, {"Blue Sky LLC", "blue-sky"}, {"Inca Foods", "inca-foods"}};
  int i = 0;
  for (const auto& o : orgs) {
    std::string id = "org:o" + std::to_string(++i);
    v.run("page.create", {{"id", id}, {"type", "org"}, {"title", o.title}});
    EXPECT_EQ(v.rec(id)["handle"], o.handle) << o.title;
  }
  v.run("page.create", {{"id", "place:h"}, {"type", "place"}, {"title", "Lake house"}, {"boundFolderId", "folder:ph"}});
  Json place = v.rec("place:h");
  EXPECT_EQ(place["tag"], "lake");
  EXPECT_EQ(place["kind"], "Other");
  EXPECT_EQ(place["color"], "gray");
  EXPECT_EQ(v.rec("folder:ph")["parent"], "folder:notes-places");
}

TEST(PropSet, ParsesByFieldKind) {
  Vault v;
  v.run("page.create", project("p", "Boat"));
  v.run("page.create", {{"id", "org:c"}, {"type", "org"}, {"title", "Client"}});
  // Amounts given as text use a comma for decimals and a dot for thousands, and are stored in
  // hundredths: "1.234,56 €" becomes 123456. A number is taken as hundredths already and rounded,
  // so 1999.6 becomes 2000. Empty text clears the rate, but blanks or a lone € are refused, so a
  // slip does not erase a stored value.
  struct Case {
    std::string key;
    Json value;
    Json stored;          // undefined: removed
    std::string message;  // when refused
    // Most refusals share this code, so rows name one just where it differs.
    std::string code = "invalid";
  } cases[] = {
      {"rate", "80,00", 8000, ""},
      {"rate", "1.234,56 €", 123456, ""},
      {"rate", 1999.6, 2000, ""},
      {"rate", "0.234", Json(), "Enter an amount like 1.234,56"},
      {"rate", "", util::undefinedValue(), ""},
      {"rate", "€", Json(), "Enter an amount like 1.234,56"},
      {"rate", "   ", Json(), "Enter an amount like 1.234,56"},
      {"rate", " € ", Json(), "Enter an amount like 1.234,56"},
      {"rate", "\u00a0", Json(), "Enter an amount like 1.234,56"},
      {"rate", "-80", Json(), "A rate can't be negative"},
      {"rate", -500, Json(), "A rate can't be negative"},
      {"status", "Paused", "Paused", ""},
      {"status", "Archived", Json(), "Choose one of Active, Paused, Done"},
      {"client", "org:c", "org:c", ""},
      {"client", "project:p", Json(), "Project can't be a Client"},
      {"client", "org:none", Json(), "Linked record not found"},
      {"repo", "git@x:boat", "git@x:boat", ""},
      {"tag", "boat2", Json(), "tag changes only through its own action", "forbidden"},
      {"title", "X", Json(), "title changes only through its own action", "forbidden"},
      {"weight", "3", Json(), "Unknown property weight"},
  };
  for (const auto& c : cases) {
    Json args = {{"id", "project:p"}, {"key", c.key}, {"value", c.value}};
    // An empty message marks a row that must succeed. In refused rows stored is a filler and is
    // not compared.
    if (!c.message.empty()) {
      OpError e = v.fail("prop.set", args);
      EXPECT_EQ(e.message, c.message) << c.key << " " << c.value.dump();
      EXPECT_EQ(e.code, c.code) << c.key;
      EXPECT_EQ(e.field, c.key);
      continue;
    }
    ExecResult r = v.run("prop.set", args);
    // Undefined means the key must be gone from the record, which is different from a key holding
    // null.
    if (util::isUndefined(c.stored))
      EXPECT_FALSE(v.rec("project:p").contains(c.key)) << c.key;
    else
      EXPECT_EQ(v.rec("project:p")[c.key], c.stored) << c.key << " " << c.value.dump();
  }
  ExecResult r = v.run("prop.set", {{"id", "project:p"}, {"key", "rate"}, {"value", "10"}});
  // The activity text uses the property's label, "hourly rate", and not its key.
  EXPECT_EQ(r.result["activity"][0]["text"], "Changed hourly rate");
}

TEST(PageRename, RenamesBoundFolderKeepsAliasAndRewritesTheHeading) {
  Vault v;
  v.run("page.create", project("p", "Boat"));
  ExecResult r = v.run("page.rename", {{"id", "project:p"}, {"title", "Sailboat"}});
  EXPECT_EQ(v.rec("project:p")["title"], "Sailboat");
  EXPECT_EQ(v.rec("project:p")["aliases"], Json::array({"Boat"}));
  // The bound folder takes the new title, but its dir keeps the name it was created with.
  EXPECT_EQ(v.rec("folder:b-p")["title"], "Sailboat");
  EXPECT_EQ(v.rec("folder:b-p")["dir"], "boat");
  EXPECT_EQ(r.result["toast"], Json::parse(R"({"text":"Renamed to Sailboat","undo":true})"));
  EXPECT_EQ(r.result["activity"][0]["text"], "Renamed Boat to Sailboat");
  // Back to the old name drops it from the aliases.
  v.run("page.rename", {{"id", "project:p"}, {"title", "Boat"}});
  // Boat is the title again and leaves the aliases, and Sailboat, the title just given up, takes
  // its place.
  EXPECT_EQ(v.rec("project:p")["aliases"], Json::array({"Sailboat"}));

  // The heading is indented on purpose: the rename must replace the title's text and leave the
  // leading spaces and the following lines as they are.
  v.run("page.create", {{"id", "note:n"}, {"type", "note"}, {"title", "Trip"}, {"body", "  # Trip\nday one"}});
  v.run("page.rename", {{"id", "note:n"}, {"title", "Journey"}, {"addAlias", false}});
  EXPECT_EQ(*v.body("note:n"), "  # Journey\nday one");
  EXPECT_EQ(v.rec("note:n")["aliases"], Json::array());
  EXPECT_EQ(v.fail("page.rename", {{"id", "folder:notes-ideas"}, {"title", "X"}}).message, "Only pages can be renamed");
  // Boat belongs to the project again since the rename back, so this check depends on the steps
  // above.
  EXPECT_EQ(v.fail("page.rename", {{"id", "note:n"}, {"title", "Boat"}}).code, "duplicate-title");
}

TEST(KeyChange, RewritesMentionsOutsideCode) {
  Vault v;
  v.run("page.create", {{"id", "person:ana"}, {"type", "person"}, {"title", "Ana Novak"}});
  // Each piece tests one boundary of a mention. "@Ana-" matches without regard to case and keeps
  // its trailing dash; "x@ana" follows a letter and is no mention; inline and fenced code are left
  // alone; "@anak" is a longer handle.
  v.run("page.create", {{"id", "note:n"}, {"type", "note"}, {"title", "Call"},
                        {"body", "Ask @Ana- and @ana.\nmail x@ana, `@ana` here\n```\n@ana\n```\n@anak stays"}});
  v.put(item("todo:t", "Ring @ana", {{"task", {{"status", "todo"}, {"done", nullptr}}}}));
  // The typed key is normalized first: the @ is dropped, capitals are lowered and the space
  // becomes a dash, giving ana-n.
  ExecResult r = v.run("key.change", {{"id", "person:ana"}, {"key", "@Ana N"}});
  EXPECT_EQ(v.rec("person:ana")["handle"], "ana-n");
  EXPECT_EQ(*v.body("note:n"), "Ask @ana-n- and @ana-n.\nmail x@ana, `@ana` here\n```\n@ana\n```\n@anak stays");
  EXPECT_EQ(v.rec("todo:t")["title"], "Ring @ana-n");
  EXPECT_EQ(r.result["toast"]["text"], "Changed @ana to @ana-n in 2 places");
  EXPECT_EQ(r.result["activity"][0]["text"], "Changed @ana to @ana-n");
  EXPECT_EQ(v.fail("key.change", {{"id", "person:ana"}, {"key", "me"}}).message, "@me is taken");
  EXPECT_EQ(v.fail("key.change", {{"id", "person:ana"}, {"key", "9lives"}}).message, "Use letters, digits and dashes");
  EXPECT_EQ(v.fail("key.change", {{"id", "note:n"}, {"key", "x"}}).message,
            "Only people, organizations, projects and places have a handle or tag");
  // Wiki page bodies are regenerated, not rewritten.
  v.run("page.create", project("p", "Boat"));
  v.run("agent.apply", {{"calls", Json::array({{{"op", "body.set"}, {"args", {{"id", "project:p"}, {"body", "#boat notes"}}}}})}},
        testing::actor("agent/wiki"));
  r = v.run("key.change", {{"id", "project:p"}, {"key", "#sail"}});
  // The page is handed back in regenerate for its text to be made anew, so the old #boat stays in
  // the body for now.
  EXPECT_EQ(r.result["regenerate"], Json::array({"project:p"}));
  EXPECT_EQ(*v.body("project:p"), "#boat notes");
}

TEST(ArchiveRestoreDelete, Basics) {
  Vault v;
  EXPECT_EQ(v.fail("page.archive", {{"id", "person:me"}}).message, "This is you. It can't be archived.");
  EXPECT_EQ(v.fail("delete", {{"id", "person:me"}}).message, "This is you. It can't be deleted.");
  EXPECT_EQ(v.fail("delete", {{"id", "folder:notes-ideas"}}).message, "Use folder.delete for folders");
  EXPECT_EQ(v.fail("delete", {{"id", "person:nobody"}}).message, "Record not found");
  v.run("page.create", project("p", "Boat"));
  ExecResult r = v.run("page.archive", {{"id", "project:p"}});
  EXPECT_EQ(v.rec("project:p")["archived"], v.at);
  EXPECT_EQ(r.result["toast"]["text"], "Archived Boat");
  // Archiving an archived page succeeds without changes, so repeating the request is harmless.
  EXPECT_TRUE(v.run("page.archive", {{"id", "project:p"}}).result["changes"].empty());
  r = v.run("page.restore", {{"id", "project:p"}});
  EXPECT_TRUE(v.rec("project:p")["archived"].is_null());
  EXPECT_EQ(r.result["toast"]["text"], "Restored Boat");

  // A todo is trashed, not removed.
  v.put(item("todo:t", "Call", {{"task", {{"status", "todo"}, {"done", nullptr}}}}));
  r = v.run("delete", {{"id", "todo:t"}});
  // The trash mark is twofold: the day goes into the task, and the time of the op into archived.
  EXPECT_EQ(v.rec("todo:t")["task"]["deleted"], "2026-10-20");
  EXPECT_EQ(v.rec("todo:t")["archived"], v.at);
  EXPECT_EQ(r.result["toast"]["text"], "Deleted Call");
}

TEST(ArchiveRestoreDelete, BoundFolderIsDissolvedOrKept) {
  // Each round needs its own vault, because the delete removes the project the other round starts
  // from.
  for (bool move : {true, false}) {
    Vault v;
    v.run("page.create", project("p", "Boat"));
    v.run("page.create", {{"id", "note:n"}, {"type", "note"}, {"title", "Hull"}, {"folder", "folder:b-p"}});
    Json args = {{"id", "project:p"}};
    // With "move" the folder goes and its notes pass to the folder above it. Without the argument
    // the folder and its notes stay, and it just loses the bind to the deleted project.
    if (move) args["notes"] = "move";
    ExecResult r = v.run("delete", args);
    EXPECT_TRUE(v.rec("project:p").is_null());
    EXPECT_EQ(r.result["nav"], "#/wiki");
    EXPECT_EQ(r.result["toast"]["text"], "Deleted Boat");
    if (move) {
      EXPECT_TRUE(v.rec("folder:b-p").is_null());
      EXPECT_EQ(v.rec("note:n")["body"]["folder"], "folder:notes-projects");
    } else {
      EXPECT_FALSE(v.rec("folder:b-p").contains("bind"));
      EXPECT_EQ(v.rec("note:n")["body"]["folder"], "folder:b-p");
    }
  }
}

TEST(LinkUnlinkBody, RelationsAndBodyLimits) {
  Vault v;
  v.run("page.create", {{"id", "org:a"}, {"type", "org"}, {"title", "Acme"}});
  v.run("page.create", project("p", "Boat"));
  ExecResult r = v.run("link", {{"from", "person:me"}, {"rel", "org"}, {"to", "org:a"}});
  EXPECT_EQ(v.rec("person:me")["org"], "org:a");
  EXPECT_EQ(r.result["activity"][0]["text"], "Linked organization Acme");
  // Linking what is already linked succeeds and changes nothing.
  EXPECT_TRUE(v.run("link", {{"from", "person:me"}, {"rel", "org"}, {"to", "org:a"}}).result["changes"].empty());
  EXPECT_EQ(v.fail("link", {{"from", "person:me"}, {"rel", "foo"}, {"to", "org:a"}}).message, "foo is not a relation of person");
  // The relation exists, but its target has the wrong type; the row before fails earlier, on the
  // relation's name.
  EXPECT_EQ(v.fail("link", {{"from", "person:me"}, {"rel", "org"}, {"to", "project:p"}}).message,
            "Project can't be linked as Organization");
  r = v.run("unlink", {{"from", "person:me"}, {"rel", "org"}});
  EXPECT_FALSE(v.rec("person:me").contains("org"));
  EXPECT_EQ(r.result["activity"][0]["text"], "Removed organization");

  v.run("page.create", {{"id", "note:n"}, {"type", "note"}, {"title", "Long"}});
  // 1048576 bytes is 1024 × 1024, exactly the limit, and is accepted. One byte more is refused
  // below.
  v.run("body.set", {{"id", "note:n"}, {"body", std::string(1048576, 'a')}});
  EXPECT_EQ(v.body("note:n")->size(), 1048576u);
  EXPECT_EQ(v.fail("body.set", {{"id", "note:n"}, {"body", std::string(1048577, 'a')}}).message, "A page is limited to 1 MB");
  EXPECT_EQ(v.fail("body.set", {{"id", "folder:notes-ideas"}, {"body", "x"}}).message, "Only pages have a body");
}

}  // namespace
}  // namespace sarn::ops
