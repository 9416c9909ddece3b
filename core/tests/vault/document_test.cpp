/*
 * Tests the vault document: the seed, the checks on a current document, the checks on a version 1
 * document and the migration from the old form to the new. The refusal tables work alike: each row
 * edits a fresh valid document and gives the exact message expected, with an empty string for a
 * pass. openVault picks the path by version and returns a document in the current form, with
 * migrated records placed after the seed records. Migrated times are local, so the tests that
 * compare them need a fixed time zone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "fixtures.h"
#include "support/zone.h"
#include "vault/document.h"
#include "vault/state.h"

namespace sarn {
namespace {

using namespace sarn::testing;

TEST(SeedVault, IsValidAndHoldsTheSixteenSeedRecords) {
  Json doc = seedVault();
  EXPECT_EQ(vaultError(doc), "");
  // An assertion that stops the test, because the lines below index up to record 15.
  ASSERT_EQ(doc["recs"].size(), 16u);
  EXPECT_EQ(doc["recs"][0]["id"], "folder:notes-daily");
  EXPECT_EQ(doc["recs"][11]["parent"], "folder:wiki-people");
  EXPECT_EQ(doc["recs"][14]["id"], "person:me");
  // The settings record comes last in the seed. The planning configuration row below edits it by
  // this index, and the migration tests expect their first record at index 16.
  const Json& settings = doc["recs"][15];
  EXPECT_EQ(settings["id"], "settings:main");
  EXPECT_EQ(settings["ddv"]["threshold"], 6000000);
  EXPECT_EQ(settings["categories"].size(), 5u);
  EXPECT_EQ(stringify(doc["meta"]),
            R"({"schemaVersion":4,"seedVersion":0,"rev":0,"origin":"baseline","writes":0})");
  for (const auto& r : doc["recs"]) {
    EXPECT_EQ(r["created"], "2026-10-19T00:00:00") << r["id"];
    EXPECT_EQ(r["createdBy"], "manual");
  }
  // Locked seed folders keep their roles; an unlocked one without a role has none.
  EXPECT_EQ(doc["recs"][7]["dir"], "Corrections");
  EXPECT_FALSE(doc["recs"][3].contains("role"));
  EXPECT_EQ(settingsOf(*stateFromDocument(doc))["paymentTerms"], 7);
}

// One row of the table: edit changes a fresh seed document in place, and message is compared with
// the whole error text.
struct VaultCase {
  const char* name;
  std::function<void(Json&)> edit;
  const char* message;  // "" when the document passes
};

void addRecord(Json& doc, Json rec) { doc["recs"].push_back(std::move(rec)); }

// Takes any JSON value, so that a row can also pass something that is not a list.
Json blockedItem(const std::string& key, Json blockedBy) {
  Json i = taskItem(key);
  i["task"]["blockedBy"] = std::move(blockedBy);
  return i;
}

// The groups follow the order of the checks, which matters because the first failing step gives
// the message. A new row should break one rule only, or an earlier step may answer for it.
const VaultCase kVaultCases[] = {
    // 1. top-level layout
    {"not an object", [](Json& d) { d = Json::array(); }, "Invalid Orra vault"},
    {"version 1", [](Json& d) { d["version"] = 1; }, "Invalid Orra vault"},
    {"schema version 3", [](Json& d) { d["meta"]["schemaVersion"] = 3; }, "Invalid Orra vault"},
    {"no meta", [](Json& d) { d.erase("meta"); }, "Invalid Orra vault"},
    {"prefs a list", [](Json& d) { d["prefs"] = Json::array(); }, "Invalid Orra vault"},
    {"activity missing", [](Json& d) { d.erase("activity"); }, "Invalid Orra vault"},
    {"20001 records", [](Json& d) { d["recs"] = Json(std::vector<Json>(20001, Json(nullptr))); },
     "Invalid Orra vault"},
    {"version written 2.0", [](Json& d) { d["version"] = 2.0; }, ""},
    // 2. records
    {"record not an object", [](Json& d) { addRecord(d, Json("x")); }, "Invalid record"},
    {"repeated id", [](Json& d) { addRecord(d, d["recs"][0]); }, "Invalid record"},
    {"slug missing", [](Json& d) { d["recs"][0].erase("slug"); }, "Invalid record"},
    {"id a number", [](Json& d) { d["recs"][0]["id"] = 5; }, "Invalid record"},
    {"unknown type",
     [](Json& d) { addRecord(d, baseRecord("widget:a", "widget")); }, "Invalid record: unknown type widget"},
    {"schema failure",
     [](Json& d) {
       // Only the status is changed, so it no longer agrees with the task's done field.
       Json i = taskItem("a");
       i["task"]["status"] = "done";
       addRecord(d, i);
     },
     "Invalid record: task.status: status done must match done"},
    // 3. bodies
    {"body for a missing record", [](Json& d) { d["bodies"].push_back(Json::array({"item:nobody", "x"})); },
     "Invalid body"},
    {"body pair of three",
     [](Json& d) { d["bodies"].push_back(Json::array({"person:me", "x", "y"})); }, "Invalid body"},
    {"body not text", [](Json& d) { d["bodies"].push_back(Json::array({"person:me", 5})); }, "Invalid body"},
    {"two bodies for one record",
     [](Json& d) {
       // Either pair would pass alone; the repeated record id is what gets refused.
       d["bodies"].push_back(Json::array({"person:me", "first"}));
       d["bodies"].push_back(Json::array({"person:me", "second"}));
     },
     "Invalid body"},
    {"bodies for two records", [](Json& d) {
       // The counterpart of the row above: two bodies pass once they belong to different records.
       d["bodies"].push_back(Json::array({"person:me", "mine"}));
       d["bodies"].push_back(Json::array({d["recs"][1]["id"], "theirs"}));
     },
     ""},
    {"body of 500000 characters",
     [](Json& d) { d["bodies"].push_back(Json::array({"person:me", std::string(500000, 'a')})); }, ""},
    {"body of 500001 characters",
     [](Json& d) { d["bodies"].push_back(Json::array({"person:me", std::string(500001, 'a')})); },
     "Invalid body"},
    // 4. planning
    {"prerequisite listed twice",
     [](Json& d) { addRecord(d, blockedItem("a", {"item:b", "item:b"})); }, "Invalid prerequisites"},
    {"prerequisites not a list", [](Json& d) { addRecord(d, blockedItem("a", "item:b")); },
     "Invalid prerequisites"},
    {"two tasks blocking each other",
     [](Json& d) {
       addRecord(d, blockedItem("a", {"item:b"}));
       addRecord(d, blockedItem("b", {"item:a"}));
     },
     "Task prerequisites cannot form a cycle"},
    {"a task blocking itself", [](Json& d) { addRecord(d, blockedItem("a", {"item:a"})); },
     "Task prerequisites cannot form a cycle"},
    {"a longer cycle behind a shared prerequisite",
     [](Json& d) {
       // The cycle runs a, b, c and back to a. The harmless d is listed first by both a and c, so
       // a search that stops at a finished prerequisite would miss the way round through b.
       addRecord(d, blockedItem("a", {"item:d", "item:b"}));
       addRecord(d, blockedItem("b", {"item:c"}));
       addRecord(d, blockedItem("c", {"item:d", "item:a"}));
       addRecord(d, blockedItem("d", Json::array()));
     },
     "Task prerequisites cannot form a cycle"},
    {"a diamond is no cycle",
     [](Json& d) {
       addRecord(d, blockedItem("a", {"item:b", "item:c"}));
       addRecord(d, blockedItem("b", {"item:d"}));
       addRecord(d, blockedItem("c", {"item:d", "todo:elsewhere"}));
       addRecord(d, blockedItem("d", Json::array()));
     },
     ""},
    {"task tags repeated in another case",
     [](Json& d) {
       Json i = taskItem("a");
       // Tags are compared without regard to case or outer spaces, so "home " counts as "Home"
       // again.
       i["task"]["tags"] = {"Home", "home "};
       addRecord(d, i);
     },
     "Each tag should appear once"},
    {"task estimate of 0",
     [](Json& d) {
       Json i = taskItem("a");
       i["task"]["estimate"] = 0;
       addRecord(d, i);
     },
     "task.estimate: Must be at least 1"},
    {"extended repeat rule with interval 0",
     [](Json& d) {
       Json i = taskItem("a");
       // A rule written as JSON behind the prefix has its fields checked, and an interval of 0
       // fails; the plain word in the next row is let through.
       i["task"]["repeat"] = R"(velto:{"unit":"week","interval":0,"basis":"schedule"})";
       addRecord(d, i);
     },
     "Invalid repeat rule"},
    {"unknown repeat word is left alone",
     [](Json& d) {
       Json i = taskItem("a");
       i["task"]["repeat"] = "fortnightly";
       addRecord(d, i);
     },
     ""},
    {"planning configuration with a repeated area",
     [](Json& d) {
       // The two areas differ in name, so it is the id alone that must be unique.
       d["recs"][15]["veltoTodo"] = Json::parse(R"({"areas":[{"id":"home","name":"Home"},{"id":"home","name":"Again"}]})");
     },
     "Duplicate area ID"},
    // 5. time entries
    {"two running timers",
     [](Json& d) {
       Json a = timeEntry("a"), b = timeEntry("b");
       // A null end marks an entry as still running.
       a["end"] = nullptr;
       b["end"] = nullptr;
       addRecord(d, a);
       addRecord(d, b);
     },
     "Only one timer can run"},
    {"entry of a missing project",
     [](Json& d) {
       Json e = timeEntry("a");
       // The id is well formed, but no record in the document has it.
       e["project"] = "project:gone";
       addRecord(d, e);
     },
     "Missing time project"},
    {"entries with their project", [](Json& d) {
       Json e = timeEntry("a");
       e["project"] = "project:p";
       e["billable"] = true;
       // The entry goes in ahead of its project, so the check has to look through all the records
       // and not just the earlier ones.
       addRecord(d, e);
       addRecord(d, project("p"));
     }, ""},
    // The first failing step decides.
    {"bad record before bad body",
     [](Json& d) {
       // The body is added first and is wrong too, yet the record's message wins: the order of the
       // checks counts, not the order of the edits.
       d["bodies"].push_back(Json::array({"item:nobody", "x"}));
       addRecord(d, baseRecord("widget:a", "widget"));
     },
     "Invalid record: unknown type widget"},
};

TEST(ValidateVault, EachStepRefusesWithItsMessage) {
  for (const auto& c : kVaultCases) {
    // Starting from a new seed for each row keeps one edit from reaching the next.
    Json doc = edited(seedVault(), c.edit);
    EXPECT_EQ(vaultError(doc), c.message) << c.name;
  }
}

TEST(ValidateVault, ReturnsTheDocumentItself) {
  Json doc = seedVault();
  // Compares addresses, not contents: the caller gets a reference to its own document and no copy,
  // so the document must outlive the result.
  EXPECT_EQ(&validateVault(doc), &doc);
}

// ---- legacy documents ------------------------------------------------------

Json legacyItem(const std::string& id, const std::string& title) {
  // All the fields are present, with empty strings where nothing is set, because a missing field
  // is refused even where an empty one passes, as with the folder.
  return Json{{"id", id},     {"done", false}, {"title", title}, {"body", ""},
              {"date", ""},   {"end", ""},     {"folder", ""},   {"updated", "2026-01-15T10:30:00.000Z"}};
}

Json legacyDoc(std::vector<Json> items) {
  return Json{{"version", 1}, {"items", Json(std::move(items))}};
}

// Turns the outcome into text for the tables: the message of a refusal, or an empty string for a
// pass. Only VaultError is caught, so an exception of another kind fails the test instead of
// counting as a refusal.
std::string legacyError(const Json& doc, const char* kind) {
  try {
    validateLegacyVault(doc, kind);
    return "";
  } catch (const VaultError& e) {
    return e.what();
  }
}

TEST(ValidateLegacyVault, RefusesWithItsMessages) {
  struct Case {
    const char* name;
    const char* kind;
    std::function<void(Json&)> edit;  // on a document of one item
    const char* message;
  };
  // The return type must be spelled out. Without it the lambda would return a copy, and the edits
  // in the rows would be lost without an error. The rows capture this lambda by reference, which
  // works because they run before the function ends.
  auto item = [](Json& d) -> Json& { return d["items"][0]; };
  const Case cases[] = {
      {"valid", "time", [](Json&) {}, ""},
      {"version 2", "time", [](Json& d) { d["version"] = 2; }, "Invalid vault"},
      {"items not a list", "time", [](Json& d) { d["items"] = Json::object(); }, "Invalid vault"},
      {"10001 items", "time", [](Json& d) { d["items"] = Json(std::vector<Json>(10001, Json(nullptr))); },
       "Invalid vault"},
      {"empty id", "time", [&](Json& d) { item(d)["id"] = ""; }, "Invalid item"},
      {"repeated id", "time", [&](Json& d) { d["items"].push_back(item(d)); }, "Invalid item"},
      {"done missing", "time", [&](Json& d) { item(d).erase("done"); }, "Invalid item"},
      {"folder missing", "time", [&](Json& d) { item(d).erase("folder"); }, "Invalid field"},
      {"title of 1001 characters", "time", [&](Json& d) { item(d)["title"] = std::string(1001, 't'); },
       "Invalid field"},
      {"body of 500001 characters", "notes", [&](Json& d) { item(d)["body"] = std::string(500001, 'b'); },
       "Invalid field"},
      {"blank title", "time", [&](Json& d) { item(d)["title"] = " \t"; }, "Invalid item"},
      {"updated not a time", "time", [&](Json& d) { item(d)["updated"] = "yesterday"; }, "Invalid item"},
      {"updated a date", "time", [&](Json& d) { item(d)["updated"] = "2026-01-15"; }, ""},
      {"todo day not real", "todo", [&](Json& d) { item(d)["date"] = "2026-02-30"; }, "Invalid day"},
      {"todo without a day", "todo", [](Json&) {}, ""},
      {"calendar time without milliseconds", "calendar",
       [&](Json& d) {
         // Only the start lacks milliseconds; the end is complete and later, so the format alone
         // causes the refusal.
         item(d)["date"] = "2026-01-15T10:00:00Z";
         item(d)["end"] = "2026-01-15T11:00:00.000Z";
       },
       "Invalid event time"},
      {"calendar end before start", "calendar",
       [&](Json& d) {
         // Start and end are equal, and that is enough to be refused: the end must be strictly
         // later.
         item(d)["date"] = "2026-01-15T10:00:00.000Z";
         item(d)["end"] = "2026-01-15T10:00:00.000Z";
       },
       "Invalid event time"},
      {"calendar event", "calendar",
       [&](Json& d) {
         item(d)["date"] = "2026-01-15T10:00:00.000Z";
         item(d)["end"] = "2026-01-15T11:00:00.000Z";
       },
       ""},
  };
  for (const auto& c : cases) {
    Json doc = edited(legacyDoc({legacyItem("a1", "Buy milk")}), c.edit);
    EXPECT_EQ(legacyError(doc, c.kind), c.message) << c.name;
  }
}

// Migration reads UTC stamps on the local wall clock: run it in a fixed zone.
class Migration : public ::testing::Test {
 protected:
  // A POSIX zone rule, in which "-1" means one hour ahead of UTC. Summer time, two hours ahead,
  // runs from the last Sunday in March to the last Sunday in October. As a fixture member the
  // guard is in place before each test body starts.
  sarn::testing::ZoneGuard zone_{"CET-1CEST,M3.5.0,M10.5.0/3"};
};

TEST_F(Migration, TimeProductKeepsBareItems) {
  Json doc = openVault(legacyDoc({legacyItem("a1", "Buy milk"), legacyItem("a2", "***")}), "time");
  ASSERT_EQ(doc["recs"].size(), 18u);
  EXPECT_EQ(doc["version"], 2);
  // The single legacy stamp fills both created and updated: 10:30 UTC in January becomes 11:30 on
  // the local clock. The slug is the title in slug form followed by the legacy id.
  EXPECT_EQ(stringify(doc["recs"][16]),
            R"({"id":"item:a1","type":"item","slug":"buy-milk-a1","title":"Buy milk","aliases":[],)"
            R"("archived":null,"created":"2026-01-15T11:30:00","createdBy":"manual",)"
            R"("updated":"2026-01-15T11:30:00","updatedBy":"manual"})");
  // The title "***" has nothing a slug can use, so "untitled" stands in for it.
  EXPECT_EQ(doc["recs"][17]["slug"], "untitled-a2");
  EXPECT_TRUE(doc["bodies"].empty());
}

TEST_F(Migration, TodosBecomeTasksWithTheirNotes) {
  Json done = legacyItem("t1", "Pay rent");
  done["done"] = true;
  done["date"] = "2026-02-01";
  done["body"] = "IBAN in the mail";
  done["updated"] = "2026-07-01T08:00:00Z";  // summer time: two hours ahead
  Json open = legacyItem("t2", "Call Ana");
  Json doc = openVault(legacyDoc({done, open}), "todo");
  const Json& first = doc["recs"][16];
  // The old format has only a done flag, so the time of the last update serves as the time of
  // completion.
  EXPECT_EQ(stringify(first["task"]), R"({"status":"done","done":"2026-07-01T10:00:00","day":"2026-02-01"})");
  EXPECT_EQ(first["body"]["folder"], "folder:notes-inbox");
  EXPECT_EQ(stringify(doc["bodies"]), R"([["item:t1","IBAN in the mail"]])");
  // The empty legacy date leaves the day key out instead of storing an empty string.
  EXPECT_EQ(stringify(doc["recs"][17]["task"]), R"({"status":"todo","done":null})");
  EXPECT_FALSE(doc["recs"][17].contains("body"));
}

TEST_F(Migration, CalendarEventsMoveToTheLocalClock) {
  Json event = legacyItem("e1", "Dentist");
  event["date"] = "2026-01-15T10:00:40.000Z";
  event["end"] = "2026-07-15T11:00:00.000Z";
  event["body"] = "Bring the card";
  Json doc = openVault(legacyDoc({event}), "calendar");
  // The offset is worked out for each stamp, not once per event: the January start gains one hour
  // and the July end gains two. The 40 seconds of the start are dropped, and the notes become the
  // description of the event.
  EXPECT_EQ(stringify(doc["recs"][16]["time"]),
            R"({"start":"2026-01-15T11:00:00","end":"2026-07-15T13:00:00","allDay":false,)"
            R"("source":"orra","calendar":"Personal","description":"Bring the card"})");
}

TEST_F(Migration, NotesLandInTheirFolders) {
  auto note = [](const char* id, const char* folder) {
    Json n = legacyItem(id, std::string("Note ") + id);
    n["folder"] = folder;
    n["body"] = std::string("text ") + id;
    return n;
  };
  Json doc = openVault(legacyDoc({note("n1", ""), note("n2", "Ideas"), note("n3", "Inbox"), note("n4", "Recipes"),
                                  note("n5", "Recipes"), note("n6", "Čaj & kava")}),
                       "notes");
  std::vector<std::string> folders;
  // Starts after the 16 seed records, so the list holds just what the migration added. New folders
  // are marked "new" to set them apart from the notes.
  for (size_t i = 16; i < doc["recs"].size(); ++i) {
    const Json& r = doc["recs"][i];
    folders.push_back(r["type"] == "folder" ? "new " + r["id"].get<std::string>() + " " + r["dir"].get<std::string>()
                                            : r["body"]["folder"].get<std::string>());
  }
  // An empty folder name and "Inbox" both lead to the inbox, and "Ideas" finds its seed folder. An
  // unknown name gets a new folder, named after the first note that needs it and placed just
  // before that note: n4 creates "Recipes" and n5 reuses it.
  EXPECT_EQ(folders, (std::vector<std::string>{
                         "folder:notes-inbox", "folder:notes-ideas", "folder:notes-inbox",
                         "new folder:import-n4 recipes", "folder:import-n4", "folder:import-n4",
                         "new folder:import-n6 caj-kava", "folder:import-n6"}));
  // One body for each of the six notes; the two new folders have none.
  EXPECT_EQ(doc["bodies"].size(), 6u);
  EXPECT_EQ(doc["bodies"][0], Json::array({"item:n1", "text n1"}));
}

TEST(OpenVault, DispatchesOnTheVersion) {
  Json doc = seedVault();
  // A document in the current version comes back with equal contents, whatever the kind passed
  // beside it.
  EXPECT_EQ(openVault(doc, "time"), doc);
  EXPECT_EQ(&checkDocument(doc, "time"), &doc);
  Json legacy = legacyDoc({legacyItem("a1", "Buy milk")});
  EXPECT_EQ(&checkDocument(legacy, "time"), &legacy);  // checked, not migrated
  EXPECT_THROW(openVault(Json{{"version", 3}}, "time"), VaultError);
  try {
    // A document without a version is refused with the legacy message, not the one for current
    // documents.
    openVault(Json{{"items", Json::array()}}, "time");
    FAIL();
  } catch (const VaultError& e) {
    EXPECT_STREQ(e.what(), "Invalid vault");
  }
  // A legacy identifier that cannot name a record is refused after migration.
  try {
    // The id is not empty, so the legacy checks let it through; the record checks then refuse the
    // id built from it.
    openVault(legacyDoc({legacyItem("has space", "Buy milk")}), "time");
    FAIL();
  } catch (const VaultError& e) {
    // With a start position of 0, rfind can match only at the beginning, so this tests the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(std::string(e.what()).rfind("Invalid record: id: ", 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace sarn
