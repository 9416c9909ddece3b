// time.tag.rename: renaming and merging a tag across the entries, entries on
// an invoice left as they are, undo, and the tag text's checks.
#include <gtest/gtest.h>

#include "time/time_fixtures.h"

namespace sarn::reports {
namespace {

using namespace sarn::timetest;

// Runs time.tag.rename on small vaults and checks the toast text, the tags left on the entries and
// whether the change can be undone. tagged and invoiceRecord shape the records, a Vault is built
// from them, the op runs, and tagsOf reads the stored tags back. A rename changes the vault it
// runs on, so each table case builds a new one.
Json tagged(Json e, std::vector<std::string> tags) {
  e["tags"] = tags;
  return e;
}

// The id is fixed, so an entry is put on this invoice by setting its "invoice" field to
// "invoice:i".
Json invoiceRecord(const std::string& status) {
  return stamped(Json::object({{"id", "invoice:i"}, {"type", "invoice"}, {"slug", "i"}, {"title", nullptr},
                               {"status", status}, {"number", 4}, {"year", 2026},
                               {"issueDate", "2026-10-20"}, {"dueDate", "2026-11-03"},
                               {"lines", Json::array({{{"desc", "Work"}, {"sub", ""}, {"qty", 1}, {"unit", "h"},
                                                       {"price", 5000}}})},
                               {"category", "services"}, {"billTo", nullptr}, {"printedParty", nullptr},
                               {"payments", Json::array()}, {"reminded", nullptr}}));
}

// Takes the bare key given to duration() and adds the "timeentry:" prefix. The record is
// dereferenced without a check, so the entry must be in the vault.
Json tagsOf(const Vault& v, const std::string& key) { return (*v.rec("timeentry:" + key))["tags"]; }

TEST(TagRename, RenamesAndMergesLeavingInvoicedEntriesAsTheyAre) {
  Json billed = tagged(duration("billed", "2026-10-19", 30, "Billed", "project:a"), {"wrok"});
  // This link is what makes the op skip the entry: it holds wrok like the others, but must keep it
  // and be counted apart in the toast.
  billed["invoice"] = "invoice:i";
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    // Entries left out of this list are not compared.
    std::vector<std::pair<const char*, Json>> tags;  // entry → tags after
    const char* toast;
  } cases[] = {
      {"rename", "wrok", "review", {{"one", {"review", "ui"}}, {"both", {"review", "work"}}, {"billed", {"wrok"}},
                                     {"other", {"ui"}}},
       "Renamed wrok to review on 2 entries. 1 entry on an invoice was left as it is"},
      {"merge: no entry holds a tag twice, the merged tag where the old one stood", "wrok", "work",
       {{"one", {"work", "ui"}}, {"both", {"work"}}, {"billed", {"wrok"}}, {"other", {"ui"}}},
       "Merged wrok into work on 2 entries. 1 entry on an invoice was left as it is"},
      {"the new name is trimmed", "ui", "  design ", {{"one", {"wrok", "design"}}, {"other", {"design"}}},
       "Renamed ui to design on 2 entries"},
      {"a change of case is a rename", "ui", "UI", {{"one", {"wrok", "UI"}}}, "Renamed ui to UI on 2 entries"},
  };
  for (const auto& c : cases) {
    // wrok stands on one, both and billed, hence 2 renamed and 1 left. ui stands on one and other,
    // neither on an invoice, so those toasts have no second sentence.
    Vault v({project("a", 5000), invoiceRecord("issued"),
             tagged(duration("one", "2026-10-19", 30, "x"), {"wrok", "ui"}),
             tagged(duration("both", "2026-10-20", 30, "x"), {"wrok", "work"}), billed,
             tagged(duration("other", "2026-10-21", 30, "x"), {"ui"})});
    const Json result = v.run("time.tag.rename", args({{"from", c.from}, {"to", c.to}}));
    EXPECT_EQ(result["toast"]["text"], c.toast) << c.name;
    for (const auto& [key, tags] : c.tags) EXPECT_EQ(tagsOf(v, key), tags) << c.name << " " << key;
  }
}

TEST(TagRename, OneUndoRestoresEveryEntryOfAMerge) {
  // both holds work before wrok here, the reverse of the test above, so the merge only drops wrok
  // from it. other already has work alone and must not count as a change, which gives 2 changes
  // for 3 entries.
  Vault v({tagged(duration("one", "2026-10-19", 30, "x"), {"wrok", "ui"}),
           tagged(duration("both", "2026-10-20", 30, "x"), {"work", "wrok"}),
           tagged(duration("other", "2026-10-21", 30, "x"), {"work"})});
  const Json before = Json::array({tagsOf(v, "one"), tagsOf(v, "both"), tagsOf(v, "other")});
  const Json result = v.run("time.tag.rename", args({{"from", "wrok"}, {"to", "work"}}));
  EXPECT_TRUE(result["undoable"].get<bool>());
  EXPECT_EQ(result["changes"].size(), 2u);
  EXPECT_EQ(tagsOf(v, "both"), Json::array({"work"}));
  // undo takes the result of the run, so one call has to bring back both entries, with their tags
  // in the old order.
  v.undo(result);
  EXPECT_EQ(Json::array({tagsOf(v, "one"), tagsOf(v, "both"), tagsOf(v, "other")}), before);
}

// A missing "to" is answered like a blank one, and 81 characters is the first length refused.
TEST(TagRename, RefusesBadTagsAndUnknownOnes) {
  struct Case {
    Json args;
    const char* code;
    const char* field;
    const char* message;
  } cases[] = {
      {{{"from", "ui"}, {"to", "  "}}, "invalid", "to", "Name the tag"},
      {{{"from", "ui"}}, "invalid", "to", "Name the tag"},
      {{{"from", "ui"}, {"to", "a, b"}}, "invalid", "to", "Keep a tag to one line without commas"},
      {{{"from", "ui"}, {"to", "a\nb"}}, "invalid", "to", "Keep a tag to one line without commas"},
      {{{"from", "ui"}, {"to", std::string(81, 'x')}}, "invalid", "to", "Keep a tag to 80 characters"},
      {{{"from", ""}, {"to", "x"}}, "invalid", "from", "Name the tag to rename"},
      {{{"from", "ui"}, {"to", "ui"}}, "invalid", "to", "The tag already has that name"},
      {{{"from", "nope"}, {"to", "x"}}, "not-found", "from", "No entry has the tag nope"},
  };
  for (const auto& c : cases) {
    Vault v({tagged(duration("one", "2026-10-19", 30, "x"), {"ui"})});
    const OpError e = failure(v, "time.tag.rename", c.args);
    EXPECT_EQ(e.code, c.code) << c.args.dump();
    // An error without a field reads as "" here, which matches no expected name, so the case fails
    // as a plain mismatch.
    EXPECT_EQ(e.field.value_or(""), c.field) << c.args.dump();
    EXPECT_EQ(e.message, c.message) << c.args.dump();
    // A refusal must leave the entry's tags untouched.
    EXPECT_EQ(tagsOf(v, "one"), Json::array({"ui"}));
  }
  // 80 characters are a tag.
  Vault v({tagged(duration("one", "2026-10-19", 30, "x"), {"ui"})});
  v.run("time.tag.rename", args({{"from", "ui"}, {"to", std::string(80, 'x')}}));
  EXPECT_EQ(tagsOf(v, "one"), Json::array({std::string(80, 'x')}));
}

// A tag held only by invoiced entries is still a known tag: the op succeeds with 0 entries renamed
// instead of answering not-found, and with nothing changed there is nothing to undo.
TEST(TagRename, OnlyInvoicedEntriesHoldTheTag) {
  Json billed = tagged(duration("billed", "2026-10-19", 30, "Billed", "project:a"), {"wrok"});
  billed["invoice"] = "invoice:i";
  Vault v({project("a", 5000), invoiceRecord("issued"), billed});
  const Json result = v.run("time.tag.rename", args({{"from", "wrok"}, {"to", "work"}}));
  EXPECT_EQ(result["toast"]["text"], "Renamed wrok to work on 0 entries. 1 entry on an invoice was left as it is");
  EXPECT_FALSE(result["undoable"].get<bool>());
  EXPECT_EQ(tagsOf(v, "billed"), Json::array({"wrok"}));
}

}  // namespace
}  // namespace sarn::reports
