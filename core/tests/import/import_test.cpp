// Importing time entries: the readers, the mapping rules, the preview and the
// one-request write.
#include <gtest/gtest.h>

#include <map>

#include "../support/zone.h"
#include "../time/time_fixtures.h"
#include "import/csv_text.h"
#include "import/import_rules.h"
#include "records/op_error.h"
#include "time/views.h"

namespace sarn::imports {
namespace {

using timetest::project;
using timetest::timed;
using timetest::Vault;

// Every test runs in Central European time, so offsets across the October
// clock change are known.
class ImportTest : public ::testing::Test {
 protected:
  // As a fixture member the guard is constructed before each test body and destroyed after it, so
  // a test needs no zone setup of its own. Expected offsets are +02:00 until 25 October 2026 at
  // 01:00 UTC and +01:00 from then on.
  sarn::testing::ZoneGuard zone{"Europe/Ljubljana"};

  // Reads the text and maps it against the vault's current state without writing. The result
  // carries counts, listed errors and a "request" that a test can pass to time.import. A file
  // refused as a whole throws OpError out of this helper, so those cases go through refusal()
  // instead.
  static Json preview(const Vault& v, Format format, const std::string& text, bool createProjects = true) {
    return importPreview(v.state(), readFile(format, text), ImportOptions{createProjects});
  }
  // Returns the message a whole-file refusal carries, or an empty string when the file is
  // accepted. Each expected message in the tests is non-empty, so a file accepted by mistake shows
  // up as a mismatch.
  static std::string refusal(Format format, const std::string& text) {
    try {
      // The rows are dropped on purpose: what counts here is whether reading throws.
      readFile(format, text);
    } catch (const OpError& e) {
      return e.message;
    }
    return "";
  }
};

// Gives a project a slug, tag and title that can differ from each other, so a test can tell which
// of them an imported tag matched. The record's id still comes from the key: key "a" is found as
// "project:a".
Json project2(const std::string& key, const std::string& slug, const std::string& tag, const std::string& title,
              Json rate = nullptr) {
  Json p = project(key, rate, title);
  p["slug"] = slug;
  p["tag"] = tag;
  return p;
}

TEST_F(ImportTest, TimewarriorIntervalsKeepTheirMomentWithTheLocalOffset) {
  Vault v{};
  const std::string file =
      "[\n"
      "{\"id\":3,\"start\":\"20261019T070000Z\",\"end\":\"20261019T083000Z\",\"tags\":[\"review\",\"call\"],"
      "\"annotation\":\"Weekly review\"},\n"
      // Across the autumn clock change: 02:30 summer time to 02:30 winter time.
      "{\"id\":2,\"start\":\"20261025T003000Z\",\"end\":\"20261025T013000Z\"},\n"
      "{\"id\":1,\"start\":\"20260701T220000Z\",\"end\":\"20260701T230000Z\",\"tags\":[\"late\"]}\n"
      "]\n";
  // Project creation is off and the vault is empty, so "review", "call" and "late" have nothing to
  // match and must come through as plain tags.
  const Json p = preview(v, Format::Timewarrior, file, false);
  ASSERT_EQ(p["entries"], 3) << p.dump();
  const Json& e = p["request"]["entries"];
  // 07:00 UTC plus the two hours of summer time gives 09:00. The offset is stored with the time,
  // so the moment itself is unchanged.
  EXPECT_EQ(e[0]["start"], "2026-10-19T09:00:00+02:00");
  EXPECT_EQ(e[0]["end"], "2026-10-19T10:30:00+02:00");
  EXPECT_EQ(e[0]["desc"], "Weekly review");
  EXPECT_EQ(e[0]["tags"], Json::array({"review", "call"}));
  // 00:30 UTC falls before the change at 01:00 UTC and 01:30 UTC after it, so both ends read 02:30
  // on the clock. The offset alone keeps this one-hour entry from looking empty.
  EXPECT_EQ(e[1]["start"], "2026-10-25T02:30:00+02:00");
  EXPECT_EQ(e[1]["end"], "2026-10-25T02:30:00+01:00");
  EXPECT_EQ(e[1]["date"], "2026-10-25");
  // 22:00 UTC on 1 July is already 2 July here: the entry counts toward that day.
  EXPECT_EQ(e[2]["start"], "2026-07-02T00:00:00+02:00");
  // The date follows the local start, not the UTC one, which would give 1 July.
  EXPECT_EQ(e[2]["date"], "2026-07-02");
  EXPECT_EQ(p["summary"], "3 entries, 0 new projects, 0 already here (skipped), 0 with errors");
}

TEST_F(ImportTest, BadTimewarriorIntervalsAreListedWithTheirLines) {
  Vault v{};
  const std::string file =
      "[\n"
      "{\"start\":\"20261019T070000Z\",\"end\":\"20261019T080000Z\"},\n"
      "42,\n"
      "{\"start\":\"2026-10-19 07:00\",\"end\":\"20261019T080000Z\"},\n"
      "{\"start\":\"20261019T070000Z\"},\n"
      "{\"start\":\"20261019T070000Z\",\"end\":\"20261319T080000Z\"},\n"
      "{\"start\":\"20261019T070000Z\",\"end\":\"20261019T080000Z\",\"tags\":\"x\"},\n"
      "{\"start\":\"20261019T090000Z\",\"end\":\"20261019T080000Z\"},\n"
      "{\"start\":\"20261019T100000Z\",\"end\":\"20261019T110000Z\",\"annotation\":\"" +
      std::string(501, 'a') + "\"}\n]";
  const Json p = preview(v, Format::Timewarrior, file);
  EXPECT_EQ(p["entries"], 1);
  EXPECT_EQ(p["errors"], 7);
  const std::vector<std::pair<int, std::string>> expected = {
      {3, "Not an interval"},
      {4, "An interval needs a start like 20261019T070000Z"},
      {5, "Still running: stop it in Timewarrior and export again"},
      {6, "The end is not a time like 20261019T070000Z"},
      {7, "Tags are not a list of words"},
      {8, "The end has to be after the start"},
      {9, "Keep the description to one line"},
  };
  // This has to be an ASSERT: the loop indexes firstErrors by the expected size, and reading a
  // const JSON array past its end is undefined.
  ASSERT_EQ(p["firstErrors"].size(), expected.size()) << p.dump();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(p["firstErrors"][i]["line"], expected[i].first) << i;
    EXPECT_EQ(p["firstErrors"][i]["message"], expected[i].second) << i;
  }
}

TEST_F(ImportTest, WholeFilesThatCannotBeReadAreRefused) {
  // Shared by two cases: 600 opening brackets that are never closed, and plain prose. Both fail as
  // JSON, whereas valid JSON that is an object gets the shorter "list of intervals" message.
  const std::string kNotJson =
      "This is not a Timewarrior export: the file is not readable JSON. Choose what timew export writes "
      "(a JSON list of intervals) or a CSV file with start and end dates and times";
  // An image or a document, as read natively and as the web view decodes it.
  const std::string kNotAnExport = "This file is not a Timewarrior export or a CSV file";
  const std::vector<std::tuple<Format, std::string, std::string>> cases = {
      {Format::Timewarrior, "{\"start\":1}", "This is not a Timewarrior export: it should be a list of intervals"},
      {Format::Timewarrior, std::string(600, '['), kNotJson},
      {Format::Timewarrior, "The quick notes I kept", kNotJson},
      {Format::Csv, "", "The file is empty"},
      {Format::Csv, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), kNotAnExport},
      {Format::Timewarrior, std::string("\xEF\xBF\xBDPNG\r\n\x1a\n\0\0\0\rIHDR", 18), kNotAnExport},
      {Format::Csv, "%PDF-1.7\n%\xE2\xE3\n1 0 obj\x01", kNotAnExport},
      {Format::Csv, "Date,Description\n\"2026-10-19,x\n", "A quoted field on line 2 never ends"},
      {Format::Csv, "Description,Project\nx,y\n", "This CSV has no \u201cStart date\u201d column. Export with start "
                                                 "and end dates and times, or use a Timewarrior or Sarn Time file"},
  };
  // The text is printed on failure because several cases share a message and could not be told
  // apart by it.
  for (const auto& [format, text, message] : cases) EXPECT_EQ(refusal(format, text), message) << text;
}

// Covers tag matching twice over the same file: first with the default rule, where a tag counts as
// a project if it names an existing one, then with an explicit list of project tags that replaces
// that rule.
TEST_F(ImportTest, TagsNamingAProjectFileTheEntryAndTheRestStayTags) {
  Vault v{project2("a", "acme-website", "acme", "Acme Website"), project2("b", "blog", "writing", "Blog")};
  const std::string file =
      "[\n"
      "{\"start\":\"20261019T070000Z\",\"end\":\"20261019T080000Z\",\"tags\":[\"ACME\",\"meeting\"]},\n"
      "{\"start\":\"20261019T080000Z\",\"end\":\"20261019T090000Z\",\"tags\":[\"acme-website\"]},\n"
      "{\"start\":\"20261019T090000Z\",\"end\":\"20261019T100000Z\",\"tags\":[\"Blog\"]},\n"
      "{\"start\":\"20261019T100000Z\",\"end\":\"20261019T110000Z\",\"tags\":[\"Garden  shed\",\"diy\"]},\n"
      "{\"start\":\"20261019T110000Z\",\"end\":\"20261019T120000Z\",\"tags\":[\"diy\"]}\n"
      "]";
  Json p = preview(v, Format::Timewarrior, file);
  const Json& e = p["request"]["entries"];
  EXPECT_EQ(e[0]["project"], "project:a");  // by tag, any case; the other tag stays
  EXPECT_EQ(e[0]["tags"], Json::array({"meeting"}));
  EXPECT_EQ(e[1]["project"], "project:a");  // by slug
  EXPECT_EQ(e[2]["project"], "project:b");  // by title
  // A tag no project has stays a tag, and no project is made.
  EXPECT_FALSE(e[3].contains("project"));
  // An entry refers to a project in one of two ways: "project" holds an existing id, "newProject"
  // a position in the list of projects to create. Both have to be absent for an entry without a
  // project.
  EXPECT_FALSE(e[3].contains("newProject"));
  EXPECT_EQ(e[3]["tags"], Json::array({"Garden  shed", "diy"}));
  EXPECT_EQ(p["newProjects"], 0);
  // Tags are listed by falling count, then in byte order, which puts capitals before lower case:
  // "diy" occurs twice and leads, then "ACME" to "meeting" with one each. "project" says whether
  // the tag is used as a project, "existing" gives the title of the one it matched.
  EXPECT_EQ(p["tags"], Json::parse(R"([
    {"tag": "diy", "count": 2, "project": false, "existing": null},
    {"tag": "ACME", "count": 1, "project": true, "existing": "Acme Website"},
    {"tag": "Blog", "count": 1, "project": true, "existing": "Blog"},
    {"tag": "Garden  shed", "count": 1, "project": false, "existing": null},
    {"tag": "acme-website", "count": 1, "project": true, "existing": "Acme Website"},
    {"tag": "meeting", "count": 1, "project": false, "existing": null}])"));

  // The person's choice: a tag chosen as a project becomes a new one; one left
  // out stays a tag even where it names a project.
  ImportOptions chosen;
  // "ACME" still resolves to the existing project. "acme-website" is left out, so the second entry
  // loses the project it had by default.
  chosen.projectTags = std::vector<std::string>{"Garden  shed", "ACME"};
  // Assigning to p replaces the JSON that e refers into, so the entries are looked up again as c
  // and e must not be used past this point.
  p = importPreview(v.state(), readFile(Format::Timewarrior, file), chosen);
  const Json& c = p["request"]["entries"];
  EXPECT_EQ(c[0]["project"], "project:a");
  EXPECT_FALSE(c[1].contains("project"));
  EXPECT_EQ(c[1]["tags"], Json::array({"acme-website"}));
  // Index 0 is the first project the request creates, here "Garden shed".
  EXPECT_EQ(c[3]["newProject"], 0);
  EXPECT_EQ(c[3]["tags"], Json::array({"diy"}));
  // The project's title has its double space collapsed to one, while the tag itself keeps the
  // spelling of the file, as the last check of this test shows.
  EXPECT_EQ(p["projects"], Json::array({"Garden shed"}));

  // Without new projects the chosen name stays a tag and is still named.
  chosen.createProjects = false;
  p = importPreview(v.state(), readFile(Format::Timewarrior, file), chosen);
  EXPECT_EQ(p["newProjects"], 0);
  // The name is reported in its cleaned form, and the entry is still imported, with the tag kept
  // as written.
  EXPECT_EQ(p["unmatched"], Json::array({"Garden shed"}));
  EXPECT_EQ(p["request"]["entries"][3]["tags"], Json::array({"Garden  shed", "diy"}));
}

// Timewarrior sorts an interval's tags, so the project tag is often not the
// first: "admin", "billable" and "client" all sort before "project-07".
TEST_F(ImportTest, TagsThatSortBeforeTheProjectTagDoNotBecomeTheProject) {
  // The project has a rate of 9000, so in the case without a billable tag there is a rate that can
  // decide.
  Vault v{project2("p7", "project-07", "project-07", "Project 07", 9000)};
  const std::string file =
      "[\n"
      "{\"start\":\"20261019T070000Z\",\"end\":\"20261019T080000Z\",\"tags\":[\"admin\",\"billable\",\"client\",\"project-07\"]},\n"
      "{\"start\":\"20261019T080000Z\",\"end\":\"20261019T090000Z\",\"tags\":[\"client\",\"project-07\"]},\n"
      "{\"start\":\"20261019T090000Z\",\"end\":\"20261019T100000Z\",\"tags\":[\"billable\",\"client\"]},\n"
      "{\"start\":\"20261019T100000Z\",\"end\":\"20261019T110000Z\",\"tags\":[\"admin\",\"project-08\"]}\n"
      "]";
  // One run of the four-interval file under a given choice of tags. The entries list holds just
  // the intervals that survive, in file order, so a refused interval shifts the later ones up.
  struct Case {
    const char* name;
    // No value means the default, where tags naming an existing project are used; a list means
    // exactly the tags in it.
    std::optional<std::vector<std::string>> projectTags;
    // No value lets the import find the billable tag itself, which is "billable" for this file. An
    // empty string turns the feature off.
    std::optional<std::string> billableTag;
    // Per entry: its project ("" none, "new:N" the Nth new one), billable ("-" unsaid), tags.
    std::vector<std::tuple<std::string, std::string, Json>> entries;
    // Intervals refused. With the defaults the third interval is billable but has no project, so
    // four intervals give three entries and one error.
    std::size_t errors;
    // Intervals carrying more than one tag that counts as a project, where one had to be picked.
    std::size_t multiProject;
  };
  // In the last case the first two intervals hold "project-07", which exists and so wins. The
  // fourth has "admin" (used twice in the file) and "project-08" (used once), so the rarer
  // "project-08" becomes the project and "admin" stays a tag. Those three intervals had a choice
  // to make, hence the 3; the third has just "client".
  const std::vector<Case> cases = {
      {"by default: the tag naming a project, and billable by its tag",
       std::nullopt,
       std::nullopt,
       {{"project:p7", "yes", Json::array({"admin", "client"})},
        {"project:p7", "no", Json::array({"client"})},
        {"", "no", Json::array({"admin", "project-08"})}},
       1,  // billable without a project
       0},
      {"no billable tag: it stays a tag and the rate decides",
       std::nullopt,
       std::string(),
       {{"project:p7", "-", Json::array({"admin", "billable", "client"})},
        {"project:p7", "-", Json::array({"client"})},
        {"", "-", Json::array({"billable", "client"})},
        {"", "-", Json::array({"admin", "project-08"})}},
       0,
       0},
      {"two project tags: the one naming a project wins, then the rarer",
       std::vector<std::string>{"client", "project-07", "project-08", "admin"},
       std::string("billable"),
       {{"project:p7", "yes", Json::array({"admin", "client"})},
        {"project:p7", "no", Json::array({"client"})},
        {"new:0", "yes", Json::array()},
        {"new:1", "no", Json::array({"admin"})}},
       0,
       3},
  };
  for (const auto& c : cases) {
    ImportOptions options;
    options.projectTags = c.projectTags;
    options.billableTag = c.billableTag;
    const Json p = importPreview(v.state(), readFile(Format::Timewarrior, file), options);
    EXPECT_EQ(p["errors"], c.errors) << c.name << p.dump();
    EXPECT_EQ(p["multiProject"], c.multiProject) << c.name;
    const Json& e = p["request"]["entries"];
    // Stops this test before the loop could read past the end of the expected entries.
    ASSERT_EQ(e.size(), c.entries.size()) << c.name << p.dump();
    for (std::size_t i = 0; i < e.size(); ++i) {
      const auto& [project, billable, tags] = c.entries[i];
      std::string got = e[i].contains("project") ? e[i]["project"].get<std::string>() : "";
      // Folds both kinds of reference into one string, so a single comparison covers existing, new
      // and no project.
      if (e[i].contains("newProject")) got = "new:" + std::to_string(e[i]["newProject"].get<int>());
      EXPECT_EQ(got, project) << c.name << " " << i;
      // A missing flag differs from false: it leaves the decision to the project's rate, so it
      // gets its own mark.
      EXPECT_EQ(e[i].contains("billable") ? (e[i]["billable"].get<bool>() ? "yes" : "no") : "-", billable)
          << c.name << " " << i;
      EXPECT_EQ(e[i]["tags"], tags) << c.name << " " << i;
    }
  }
  ImportOptions chosen;
  chosen.projectTags = std::vector<std::string>{"client", "project-07", "project-08", "admin"};
  const Json p = importPreview(v.state(), readFile(Format::Timewarrior, file), chosen);
  // New projects are numbered in order of first use in the file: "client" at the third interval,
  // "project-08" at the fourth. This is the order that "new:0" and "new:1" above rely on.
  EXPECT_EQ(p["projects"], Json::array({"client", "project-08"}));
  EXPECT_EQ(p["billableTag"], "billable");
  const Json byDefault = preview(v, Format::Timewarrior, file);
  EXPECT_EQ(byDefault["firstErrors"][0]["message"], "Billable time needs a project: choose which tags are projects");
}

// A project name that would be refused on creation is caught in the preview, on the line that uses
// it, so it does not sink the whole write later. The other row goes through.
TEST_F(ImportTest, AProjectThisVaultCannotCreateRefusesItsLines) {
  Vault v{};
  const std::string file =
      "Start date,Start time,End time,Project\n"
      "2026-10-19,09:00,10:00," + std::string(201, 'x') + "\n"
      "2026-10-19,10:00,11:00,Garden\n";
  const Json p = preview(v, Format::Csv, file);
  EXPECT_EQ(p["entries"], 1);
  EXPECT_EQ(p["errors"], 1);
  ASSERT_EQ(p["firstErrors"].size(), 1u);
  EXPECT_EQ(p["firstErrors"][0]["line"], 2);
  EXPECT_EQ(p["firstErrors"][0]["message"], "Name is too long");
  // The refused name is not offered as a new project, so the request does not try to create it.
  EXPECT_EQ(p["projects"], Json::array({"Garden"}));
}

// An entry is recognised by its moment rather than its written offset: 09:00+02:00 in the vault
// equals 07:00 UTC in the file. The description counts as well, so "Other" at the same time is new
// once, and its repeat in the file is skipped.
TEST_F(ImportTest, EntriesAlreadyHereAreSkippedSoASecondImportAddsNothing) {
  Vault v{timed("x", "2026-10-19T09:00:00+02:00", "2026-10-19T10:00:00+02:00", "Review")};
  const std::string file =
      "[\n"
      // The same session written in UTC, and once more in the same file.
      "{\"start\":\"20261019T070000Z\",\"end\":\"20261019T080000Z\",\"annotation\":\"Review\"},\n"
      "{\"start\":\"20261019T070000Z\",\"end\":\"20261019T080000Z\",\"annotation\":\"Other\"},\n"
      "{\"start\":\"20261019T070000Z\",\"end\":\"20261019T080000Z\",\"annotation\":\"Other\"}\n"
      "]";
  Json p = preview(v, Format::Timewarrior, file);
  EXPECT_EQ(p["summary"], "1 entries, 0 new projects, 2 already here (skipped), 0 with errors");
  // Writes the one new entry; after that all three lines of the same file must be found in the
  // vault.
  v.run("time.import", p["request"]);
  p = preview(v, Format::Timewarrior, file);
  EXPECT_EQ(p["entries"], 0);
  EXPECT_EQ(p["skipped"], 3);
}

// Compares the same file with and without closed years in a nearly full vault. With 19990 entries
// present, 14 more are too many, but the 2 from 2026 still fit when the 12 from 2019 go to a
// volume.
TEST_F(ImportTest, EntriesOfClosedYearsNeedNoLiveRoomAndThePreviewSaysWhereEachYearGoes) {
  std::vector<Json> filler;
  for (int i = 0; i < 19990; ++i)
    filler.push_back(timed("f" + std::to_string(i), "2026-10-19T09:00:00+02:00", "2026-10-19T09:01:00+02:00",
                           "Filler " + std::to_string(i)));
  // Built directly as a state instead of through operations, since the test needs no more than
  // something to preview against.
  const StatePtr state = timetest::stateOf(filler);
  std::string file = "[\n";
  // Twelve entries on 1 to 12 March 2019. Days below 10 need a leading zero: i = 8 gives "09", i =
  // 9 gives "10".
  for (int i = 0; i < 12; ++i)
    file += "{\"start\":\"201903" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) +
            "T080000Z\",\"end\":\"201903" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) +
            "T090000Z\",\"annotation\":\"Old\"},\n";
  file += "{\"start\":\"20261020T070000Z\",\"end\":\"20261020T080000Z\",\"annotation\":\"New\"},\n";
  file += "{\"start\":\"20261021T070000Z\",\"end\":\"20261021T080000Z\",\"annotation\":\"New\"}\n]";

  ImportOptions allLive;
  ImportOptions closed;
  // Years before 2025 count as closed, so 2019 goes to a volume and 2026 stays live.
  closed.closedBefore = 2025;
  const Json live = importPreview(*state, readFile(Format::Timewarrior, file), allLive);
  const Json sealed = importPreview(*state, readFile(Format::Timewarrior, file), closed);
  EXPECT_TRUE(live["blocked"].is_string());
  // "blocked" is left out altogether when the import can go ahead, so a caller has to test for the
  // key.
  EXPECT_FALSE(sealed.contains("blocked"));
  EXPECT_EQ(sealed["years"], Json::parse(R"([{"year":2019,"entries":12,"volume":true},
                                              {"year":2026,"entries":2,"volume":false}])"));
  EXPECT_EQ(live["years"][0]["volume"], false);
}

// The check can be run in steps, and neither the slice size nor the way the rows arrive may change
// its outcome. The file mixes new, skipped and refused intervals, so counts, error order and
// duplicate detection must carry over from one step to the next.
TEST_F(ImportTest, ACheckInSlicesGivesTheSamePreview) {
  const std::vector<Json> records = {project("acme"),
                                     timed("x", "2026-10-19T09:00:00+02:00", "2026-10-19T10:00:00+02:00", "Review")};
  Vault v{records[0], records[1]};
  const std::string file =
      "[\n"
      "{\"start\":\"20261019T070000Z\",\"end\":\"20261019T080000Z\",\"annotation\":\"Review\"},\n"
      "{\"start\":\"20261019T080000Z\",\"end\":\"20261019T090000Z\",\"tags\":[\"acme\"]},\n"
      "42,\n"
      "{\"start\":\"20261019T090000Z\",\"end\":\"20261019T100000Z\",\"tags\":[\"Garden\"]},\n"
      "{\"start\":\"20261019T100000Z\",\"end\":\"20261019T093000Z\"},\n"
      "{\"start\":\"20261019T090000Z\",\"end\":\"20261019T100000Z\",\"tags\":[\"garden\"]},\n"
      "{\"start\":\"20261019T110000Z\",\"end\":\"20261019T120000Z\",\"annotation\":\"Later\"},\n"
      "{\"start\":\"20261019T120000Z\"}\n"
      "]";
  const Json whole = preview(v, Format::Timewarrior, file);
  // New are the "acme", "Garden" and "Later" intervals. Skipped are "Review", already in the
  // vault, and "garden", which repeats "Garden" in another case. Errors are 42, the end before its
  // start and the interval without an end.
  ASSERT_EQ(whole["summary"], "3 entries, 0 new projects, 2 already here (skipped), 3 with errors") << whole.dump();

  // Rows the reader made first, or the file's intervals read as they are checked.
  for (const bool readFirst : {true, false})
    for (const std::size_t slice : {1u, 2u, 4u, 100u}) {
      // Each combination gets a fresh state from the same records, so no run can lean on an
      // earlier one.
      const StatePtr state = stateFromDocument(timetest::vaultOf(records));
      ImportCheck check = readFirst ? ImportCheck(state, readFile(Format::Timewarrior, file), ImportOptions{})
                                    : ImportCheck(state, Format::Timewarrior, file, ImportOptions{});
      // The reader refuses 42 and the interval without an end, which leaves 6 of 8 rows. The end
      // before its start passes the reader and is refused by the mapping rules, so it counts in
      // both totals.
      const std::size_t total = readFirst ? 6 : 8;  // the reader refuses two intervals itself
      ASSERT_EQ(check.total(), total);
      std::vector<std::size_t> seen;
      while (!check.done()) seen.push_back(check.step(slice));
      // step() returns the running total of items handled, not the size of the slice, so the last
      // value equals the total even when the slice is larger than what is left.
      EXPECT_EQ(seen.back(), total);
      // Division rounded up: 6 rows in slices of 4 take (6 + 3) / 4 = 2 steps, and a slice of 100
      // takes one.
      EXPECT_EQ(seen.size(), (total + slice - 1) / slice) << slice;
      EXPECT_EQ(check.preview(), whole) << slice << " " << readFirst;
    }
}

TEST_F(ImportTest, TheWriteIsOneRequestAndOneUndoRemovesItAll) {
  Vault v{project("acme")};
  const std::string file =
      "Start date,Start time,End date,End time,Description,Project,Tags,Billable,User\n"
      "2026-10-19,09:00:00,2026-10-19,10:00:00,Design,acme,\"ui, web\",Yes,kim\n"
      "2026-10-19,11:00 PM,,1:00 AM,Night shift,Garden,,No,kim\n";
  const Json p = preview(v, Format::Csv, file);
  // A column the reader does not know is reported but does not stop the import.
  EXPECT_EQ(p["unrecognised"], Json::array({"User"}));
  ASSERT_EQ(p["entries"], 2) << p.dump();
  const Json result = v.run("time.import", p["request"]);
  EXPECT_EQ(result["toast"]["text"], "Imported 2 entries");
  EXPECT_EQ(result["activity"].size(), 2u);  // the project's creation and the import
  const auto entries = recordsOfType(v.state(), "timeentry");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ((*entries[0])["project"], "project:acme");
  EXPECT_EQ((*entries[0])["tags"], Json::array({"ui", "web"}));
  EXPECT_EQ((*entries[0])["billable"], true);
  EXPECT_EQ((*entries[1])["start"], "2026-10-19T23:00:00+02:00");
  // The end date is blank and 1:00 AM is earlier than 11:00 PM, so the end moves to the next day.
  EXPECT_EQ((*entries[1])["end"], "2026-10-20T01:00:00+02:00");
  // A copy of the id, needed to look the project up again after the undo.
  const std::string garden = (*entries[1])["project"];
  EXPECT_EQ((*v.rec(garden))["title"], "Garden");

  v.undo(result);
  EXPECT_TRUE(recordsOfType(v.state(), "timeentry").empty());
  // The project made by the import goes with the entries, so undo leaves nothing behind.
  EXPECT_EQ(v.rec(garden), nullptr);
}

TEST_F(ImportTest, EntriesBillableAtTheirProjectsRateAreCountedAndMayComeInAsNotBillable) {
  Vault v{project("acme", 9000, "Acme"), project("home", nullptr, "Home")};
  const std::string file =
      "Start date,Start time,End date,End time,Description,Project,Billable\n"
      "2026-10-19,09:00,2026-10-19,10:00,By rate,acme,\n"       // billable: the project has a rate
      "2026-10-19,10:00,2026-10-19,11:00,Said so,acme,Yes\n"    // the file's own flag
      "2026-10-19,11:00,2026-10-19,12:00,Said not,acme,No\n"
      "2026-10-19,12:00,2026-10-19,13:00,No rate,home,\n"
      "2026-10-19,13:00,2026-10-19,14:00,Also by rate,acme,\n";
  const Json p = preview(v, Format::Csv, file);
  ASSERT_EQ(p["entries"], 5) << p.dump();
  // Counts the rows whose Billable field is blank and whose project has a rate: "By rate" and
  // "Also by rate". "Said so" is billable by its own flag, and "home" has no rate.
  EXPECT_EQ(p["billableByRate"], 2);

  Json request = p["request"];
  // Turns off billing by rate for the whole request, while a Yes in the file still holds, as the
  // map below shows for "Said so".
  request["notBillable"] = true;
  v.run("time.import", request);
  // Keyed by description, so the check does not depend on the order in which records come back.
  std::map<std::string, bool> billable;
  for (const auto& e : recordsOfType(v.state(), "timeentry"))
    billable[(*e)["desc"].get<std::string>()] = (*e)["billable"].get<bool>();
  EXPECT_EQ(billable, (std::map<std::string, bool>{
                          {"By rate", false}, {"Said so", true}, {"Said not", false}, {"No rate", false},
                          {"Also by rate", false}}));
}

// Exports, imports into an empty vault and exports again; the two texts must be equal byte for
// byte, which checks writer and reader against each other.
TEST_F(ImportTest, OurOwnCsvRoundTripsExactly) {
  using namespace sarn::time;
  Vault source{project("acme", 9000, "Acme Website"), project("home", nullptr, "Home")};
  // The description needs quoting for its quotes and comma. The session spans the clock change:
  // 01:30+02:00 to 02:15+01:00 is 105 minutes, though the clock suggests 45, so losing an offset
  // would alter the second export.
  source.run("time.add", Json{{"id", "a"},
                              {"fields",
                               {{"desc", "say \"hi\", =SUM(A1)"},
                                {"start", "2026-10-25T01:30:00+02:00"},
                                {"end", "2026-10-25T02:15:00+01:00"},
                                {"project", "project:acme"},
                                {"tags", {"call", "client"}}}}});
  // An entry with just a date and minutes, so its start and end have to stay blank on the way
  // back. The leading dash, which a spreadsheet may take for a formula, must also return
  // unchanged.
  source.run("time.add", Json{{"id", "b"}, {"fields", {{"desc", "-dash"}, {"date", "2026-10-20"}, {"minutes", 45}}}});
  source.run("time.add", Json{{"id", "c"},
                              {"fields",
                               {{"desc", "Weeding"},
                                {"date", "2026-10-21"},
                                {"minutes", 30},
                                {"project", "project:home"},
                                {"billable", false}}}});
  // The range from year 1 to 9999 takes in all the entries of this test, so none is missing from
  // the comparison.
  auto exportAll = [](const VaultState& s) {
    return entriesCsv(reportFor(s, "0001-01-01", "9999-12-31", 0, "", "").rows, s, 0);
  };
  const std::string first = exportAll(source.state());

  Vault target{};
  const Json p = importPreview(target.state(), readFile(Format::Csv, first), ImportOptions{});
  ASSERT_EQ(p["entries"], 3) << p.dump();
  // The target has no projects, so both are created from the titles in the file.
  EXPECT_EQ(p["projects"], Json::array({"Acme Website", "Home"}));
  target.run("time.import", p["request"]);
  EXPECT_EQ(exportAll(target.state()), first);
}

TEST_F(ImportTest, OurOwnCsvRowsThatAreNotEntries) {
  Vault v{};
  const std::string file =
      "Date,Description,Project,Tags,Billable,Minutes,Start,End\r\n"
      "\"2026-10-19\",\"x\",\"\",\"\",\"Yes\",\"60\",\"\",\"\"\r\n"
      "\"2026-10-19\",\"x\",\"\",\"\",\"Maybe\",\"60\",\"\",\"\"\r\n"
      "\"2026-10-19\",\"x\",\"\",\"\",\"No\",\"1441\",\"\",\"\"\r\n"
      "\"2026-10-19\",\"x\",\"\",\"\",\"No\",\"1.5\",\"\",\"\"\r\n"
      "\"2026-10-19\",\"x\",\"\",\"\",\"No\",\"60\",\"2026-10-19T09:00:00+02:00\",\"\"\r\n"
      "\"2026-10-19\",\"x\"\r\n"
      "\"2026-13-01\",\"x\",\"\",\"\",\"No\",\"60\",\"\",\"\"\r\n"
      "\"2026-10-19\",\"multi\nline\",\"\",\"\",\"No\",\"60\",\"\",\"\"\r\n"
      "\"2026-10-19\",\"ok\",\"\",\"\",\"No\",\"60\",\"\",\"\"\r\n";
  const Json p = preview(v, Format::Csv, file, false);
  // The kind follows from the header row, since the caller passes the same Format::Csv for both
  // layouts.
  EXPECT_EQ(p["kind"], "sarn-csv");
  EXPECT_EQ(p["entries"], 1);
  const std::vector<std::pair<int, std::string>> expected = {
      {2, "Billable time needs a project"},
      {3, "Billable is Yes or No"},
      {4, "That is more than 24 hours a day"},
      {5, "Minutes must be a whole number"},
      {6, "Still running: stop the timer and export again"},
      {7, "Expected 8 fields, found 2"},
      {8, "Bad date"},
      {9, "Keep the description to one line"},
  };
  ASSERT_EQ(p["firstErrors"].size(), expected.size()) << p.dump();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(p["firstErrors"][i]["line"], expected[i].first) << i;
    EXPECT_EQ(p["firstErrors"][i]["message"], expected[i].second) << i;
  }
}

// Dates may be written 2026-10-19 or 19.10.2026, but not with slashes, and a time like 9am is
// refused. The headers here are capitalised differently from the other tests and must still be
// recognised.
TEST_F(ImportTest, TrackerCsvRowsThatAreNotEntries) {
  Vault v{};
  const std::string file =
      "Start Date,Start Time,End Date,End Time,Description,Billable\n"
      "10/19/2026,09:00,,10:00,x,\n"
      "2026-10-19,9am,,10:00,x,\n"
      "2026-10-19,09:00,,,x,\n"
      "2026-10-19,09:00,,10:00,x,perhaps\n"
      "19.10.2026,09:00,2026-10-19,08:00,x,\n"
      "19.10.2026,09:00:30,,10:00,ok,no\n";
  const Json p = preview(v, Format::Csv, file);
  EXPECT_EQ(p["kind"], "tracker-csv");
  EXPECT_EQ(p["entries"], 1);
  EXPECT_EQ(p["request"]["entries"][0]["start"], "2026-10-19T09:00:30+02:00");
  // The last message depends on the explicit end date: 08:00 on the same day is before 09:00. With
  // that date blank, an earlier end time would mean the next day.
  const std::vector<std::string> expected = {
      "Write the start date as YYYY-MM-DD", "Write the start time as HH:MM or HH:MM:SS",
      "Still running: stop the timer and export again", "Billable is Yes or No",
      "The end has to be after the start"};
  ASSERT_EQ(p["firstErrors"].size(), expected.size()) << p.dump();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(p["firstErrors"][i]["line"], i + 2) << i;
    EXPECT_EQ(p["firstErrors"][i]["message"], expected[i]) << i;
  }
}

TEST(CsvText, QuotedFieldsKeepCommasQuotesAndLineBreaks) {
  // The byte order mark is a separate literal because the "a" after it is a hex digit and would be
  // read as part of the last escape. The input also mixes both kinds of line ending.
  const auto records = splitCsv("\xEF\xBB\xBF" "a,b\r\n\"x, \"\"y\"\"\",\"two\nlines\"\n\nlast,\n");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].fields, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(records[1].fields, (std::vector<std::string>{"x, \"y\"", "two\nlines"}));
  EXPECT_EQ(records[2].line, 5u);
  // A comma at the end of a line means one more, empty field.
  EXPECT_EQ(records[2].fields, (std::vector<std::string>{"last", ""}));
}

TEST_F(ImportTest, TheImportOpRefusesWhatItCannotWrite) {
  Vault v{};
  auto message = [&](const Json& args) {
    try {
      v.run("time.import", args);
    } catch (const OpError& e) {
      return e.message;
    }
    // Spelled as a std::string because the return type is deduced, and all returns of the lambda
    // must agree on it. Empty means the operation was accepted.
    return std::string();
  };
  EXPECT_EQ(message(Json{{"entries", Json::array()}}), "Nothing to import");
  // newProject 0 points at the first project to create, but the request lists none, so the index
  // has nothing to refer to.
  EXPECT_EQ(message(Json{{"entries", {{{"desc", "x"}, {"date", "2026-10-19"}, {"minutes", 10}, {"newProject", 0}}}}}),
            "An entry names a project the import does not create");
  // Anything the preview did not catch is refused by time.add's rules, and nothing is written.
  EXPECT_EQ(message(Json{{"entries",
                          {{{"desc", "ok"}, {"date", "2026-10-19"}, {"minutes", 10}},
                           {{"desc", "x"}, {"date", "2026-10-19"}, {"minutes", 0}}}}}),
            "Log more than 0 minutes");
  // The last request began with a valid entry, and even that one is absent: a refusal applies to
  // the whole request.
  EXPECT_TRUE(recordsOfType(v.state(), "timeentry").empty());
}

}  // namespace
}  // namespace sarn::imports
