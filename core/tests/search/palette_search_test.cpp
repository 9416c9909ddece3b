// What the command palette finds: projects, invoices and entries, and how an
// entry without a description is labelled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/palette_search.h"
#include "../time/time_fixtures.h"

namespace sarn::search {
namespace {

using namespace sarn::timetest;

// Checks which records paletteSearch finds in a state, their order, their labels, details and
// routes, and how long the list may grow. The helpers make invoices and alter records, vault
// gathers them into the state used by the first two tests, and kindsAndIds turns hits into strings
// so that matches and order are compared at once. The last test builds a larger state of its own
// to go past the limits. An invoice without a number gets no year either.
Json invoice(const std::string& key, const std::string& status, Json number, const std::string& issued,
             const std::string& project = "project:acme") {
  return stamped(Json::object({{"id", "invoice:" + key}, {"type", "invoice"}, {"slug", key},
                               {"title", nullptr}, {"project", project}, {"status", status},
                               {"number", number}, {"year", number.is_null() ? Json() : Json(2027)},
                               {"issueDate", issued}, {"lines", Json::array()}}));
}

Json tagged(Json entry, std::vector<std::string> tags) {
  entry["tags"] = tags;
  return entry;
}

// The time set here is what keeps acme-old out of the hits for "acme", although its title matches.
Json archived(Json record) {
  record["archived"] = "2026-12-01T00:00:00";
  return record;
}

// A small vault: two live projects and an archived one, three invoices of
// Acme, and entries with and without descriptions.
StatePtr vault() {
  // e2 to e5 have empty descriptions and cover the label's cases: project and tags, a tag alone, a
  // project alone, neither. e4 and e5 share a day, so their order rests on a tie, where the later
  // record comes first.
  return stateOf({project("acme", nullptr, "Acme website"), project("acorn", nullptr, "Acorn shop"),
                  archived(project("acme-old", nullptr, "Acme archive")),
                  invoice("a1", "issued", 1, "2027-01-02"), invoice("a2", "issued", 2, "2027-01-03"),
                  invoice("d1", "draft", nullptr, "2027-01-04"),
                  duration("e1", "2027-01-01", 30, "Acme kickoff", "project:acme"),
                  tagged(duration("e2", "2027-01-02", 30, "", "project:acme"), {"design", "call"}),
                  tagged(duration("e3", "2027-01-03", 30, ""), {"admin"}),
                  duration("e4", "2027-01-04", 30, "", "project:acme"),
                  duration("e5", "2027-01-04", 30, "")});
}

std::vector<std::string> kindsAndIds(const Json& hits) {
  std::vector<std::string> out;
  for (const auto& h : hits) out.push_back(h["kind"].get<std::string>() + " " + h["id"].get<std::string>());
  return out;
}

// "acme" finds e1 by its description, but not e2, e4 or the invoices, which only belong to the
// project with that title. "invoice 2" must not reach a1, though its label, Invoice 1/2027, also
// contains a 2.
TEST(PaletteSearch, FindsProjectsInvoicesAndEntriesInThatOrder) {
  struct Case {
    const char* query;
    std::vector<std::string> found;
  } cases[] = {
      {"acme",
       {"project project:acme", "entry timeentry:e1"}},  // the archived project stays out
      {"1/2027", {"invoice invoice:a1"}},
      {"invoice 2", {"invoice invoice:a2"}},
      {"INVOICE", {"invoice invoice:d1", "invoice invoice:a2", "invoice invoice:a1"}},  // newest first
      {"draft", {"invoice invoice:d1"}},
      {"ac", {"project project:acme", "project project:acorn", "entry timeentry:e1"}},
      {"design", {"entry timeentry:e2"}},  // by a tag
      {"", {"entry timeentry:e5", "entry timeentry:e4", "entry timeentry:e3", "entry timeentry:e2",
            "entry timeentry:e1"}},  // the empty text: entries alone, newest first
      {"nothing like it", {}},
  };
  auto state = vault();
  for (const auto& c : cases) EXPECT_EQ(kindsAndIds(paletteSearch(*state, c.query)), c.found) << c.query;
}

TEST(PaletteSearch, LabelsAndDetails) {
  auto state = vault();
  const Json invoices = paletteSearch(*state, "invoice");
  // The draft has the latest issue date and so comes first. The whole object is compared, so an
  // extra field would fail too. A draft's route has a draft/ step that an issued invoice's lacks.
  EXPECT_EQ(invoices[0], Json::object({{"kind", "invoice"}, {"id", "invoice:d1"}, {"label", "Draft invoice"},
                                       {"detail", "Acme website \u00b7 2027-01-04"},
                                       {"route", "#/invoices/draft/d1"}}));
  EXPECT_EQ(invoices[2]["label"], "Invoice 1/2027");
  EXPECT_EQ(invoices[2]["route"], "#/invoices/a1");
  EXPECT_EQ(paletteSearch(*state, "acorn")[0],
            Json::object({{"kind", "project"}, {"id", "project:acorn"}, {"label", "Acorn shop"}, {"detail", ""}}));

  // An entry without a description shows its project and tags.
  std::vector<std::string> labels;
  // Newest first, the labels belong to e5, e4, e3, e2 and e1.
  for (const auto& h : paletteSearch(*state, "")) labels.push_back(h["label"].get<std::string>());
  EXPECT_EQ(labels, (std::vector<std::string>{"Untitled entry", "Acme website", "admin",
                                              "Acme website \u00b7 design, call", "Acme kickoff"}));
  // Index 4 is e1: its description is the label, and the detail gives the day without the project.
  EXPECT_EQ(paletteSearch(*state, "")[4]["detail"], "2027-01-01");
}

TEST(PaletteSearch, ListsTheNewestThirtyEntriesAndAtMostTenOfTheOthers) {
  std::vector<Json> records;
  // 12 projects and 35 entries all match "studio", more than either limit lets through.
  for (int i = 0; i < 12; ++i) records.push_back(project("p" + std::to_string(i), nullptr, "Studio " + std::to_string(i)));
  for (int i = 0; i < 35; ++i) records.push_back(duration("e" + std::to_string(i), "2027-01-01", 5, "Studio call"));
  auto state = stateOf(records);
  const Json hits = paletteSearch(*state, "studio");
  // Stops the test on a wrong size, since the indexes below rely on it.
  ASSERT_EQ(hits.size(), kPaletteOthers + kPaletteEntries);
  // Projects keep the order they were added in, so the tenth is p9. Sorted by title, Studio 10 and
  // Studio 11 would come before Studio 2 and the tenth would be p7.
  EXPECT_EQ(hits[kPaletteOthers - 1]["id"], "project:p9");
  EXPECT_EQ(hits[kPaletteOthers]["id"], "timeentry:e34");
  // All entries share one day, so the last added leads: e34 down to e5 makes 30.
  EXPECT_EQ(hits.back()["id"], "timeentry:e5");
}

}  // namespace
}  // namespace sarn::search
